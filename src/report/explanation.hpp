#pragma once

// The explanation of a run (the options --explain, --json and --plot) laid
// out: as text after the report, as one JSON document, and as an SVG plot.
// The numbers come from numerics/run_analysis; here they are put into
// words, digits and shapes by our own code, so every target gives the same
// text.

#include "numerics/run_analysis.hpp"
#include "numerics/summation_comparison.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace sshsum {

// The explanation as text: lines of at most 100 columns, each ended by
// `line_end`. First the answer: the correctly rounded sum, the report's
// results ranked by their error with what each one is, what the values as
// read are and the edge cases in words; then the exact sums in full, each
// result with its error and bounds, the second reading, and the
// floating-point environment.
std::string explanation_text(const RunAnalysis &a, const char *line_end);

// A JSON string: the bytes of `text`, with quotes, backslashes, controls
// and bytes beyond ASCII escaped (a token is bytes of the file, not
// necessarily UTF-8; each byte stands for the character of its value).
std::string json_string(std::string_view text);

// The JSON document of a run (RFC 8259, ASCII, LF line ends; every number
// within the binary64 range, every member of one type or null);
// `more_members` (members of the top object, indented, without a trailing
// comma) go last.
std::string explanation_json(const RunAnalysis &a,
                             const std::vector<std::string> &report_lines,
                             const std::string &more_members = "");

// The plot of the error growth as an SVG 1.1 document; with `methods`, the
// comparison of the summation methods as a second panel below it.
std::string explanation_svg(const RunAnalysis &a,
                            const MethodComparison *methods = nullptr);

} // namespace sshsum
