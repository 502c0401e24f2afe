#pragma once

#include "numerics/sum_results.hpp"

#include <string>
#include <vector>

namespace sshsum {

// The report's two blocks: lines 1-3 and lines 4-23.
enum class ReportBlock { extremes, sums };

// Writes the records of one block to one sink (a unit number: the console
// unit or unit 1), one system write per record.
void write_report_block(int sink, ReportBlock block, const SumResults &r);

// The 23 lines of the report, without their terminators (for the JSON
// document of a run).
std::vector<std::string> report_lines(const SumResults &r);

} // namespace sshsum
