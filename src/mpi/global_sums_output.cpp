#include "mpi/global_sums_output.hpp"

#include "numerics/summation_comparison.hpp"
#include "report/explanation.hpp"
#include "report/explanation_numbers.hpp"
#include "report/methods_output.hpp"
#include "report/text_lines.hpp"

#include <algorithm>
#include <cmath>

namespace sshsum {
namespace {

using namespace methods_layout;

std::string grid_text(std::size_t rows, std::size_t columns) {
  return count_text(rows) + " x " + count_text(columns);
}

std::string milliseconds(double seconds) {
  return fixed_text(seconds * 1e3, 3);
}

std::string mebibytes(std::uint64_t bytes) {
  return fixed_text(static_cast<double>(bytes) / 1048576.0, 1);
}

const GlobalSum &plain_sum(const GlobalRun &run) {
  return run.sums.sums[static_cast<std::size_t>(SummationMethod::recursive)];
}

} // namespace

std::string global_sums_text(const GlobalRun &run) {
  const MethodComparison reference = comparison_reference(run.sums.exact);
  std::string out;
  const auto line = [&out](const std::string &text) { out += text + "\n"; };
  line("The global sum of " + run.field + ": " +
       grid_text(run.rows, run.columns) + " values on " +
       count_text(static_cast<std::size_t>(run.processes)) +
       (run.processes == 1 ? " process" : " processes") + ", a " +
       std::to_string(run.grid.rows) + " x " +
       std::to_string(run.grid.columns) + " grid of blocks.");
  line(count_text(run.values) +
       " values summed; left out: " + count_text(run.fill_values) +
       " fill values, " + count_text(run.nans) + " NaNs.");
  line("Computed with rounding to nearest and gradual underflow.");
  line(reference.ulp_exponent
           ? "Errors are in ulps of the correctly rounded sum: 1 ulp = 2^" +
                 std::to_string(*reference.ulp_exponent) + "."
           : std::string("Errors are not measured: the exact sum is zero, "
                         "not finite or beyond the binary64 range."));
  line("");
  line("method         parts combined by             result                 "
       "  hex                       error (ulps)  processes");
  for (const GlobalSum &s : run.sums.sums)
    line(padded(method_name(s.method), 15) + padded(s.reduction, 30) +
         padded(result_text(s.result), 25) + padded(result_hex(s.result), 26) +
         padded(s.result && std::isfinite(*s.result)
                    ? ulps_text(error_in_ulps(*s.result, reference))
                    : "none",
                14) +
         std::to_string(run.processes));
  line("");
  line("The correctly rounded sum is " +
       result_text(reference.correctly_rounded) + " (" +
       result_hex(reference.correctly_rounded) + ").");
  if (!run.timings)
    return out;
  line("");
  line("Timings: the slowest process, median of " +
       std::to_string(run.repeats) + " runs of each sum (milliseconds).");
  line("method         global sum  own part  against MPI_SUM");
  const double plain = plain_sum(run).seconds;
  for (const GlobalSum &s : run.sums.sums)
    line(padded(method_name(s.method), 15) +
         right_aligned(milliseconds(s.seconds), 10) +
         right_aligned(milliseconds(s.local_seconds), 10) +
         right_aligned(plain > 0.0 ? fixed_text(s.seconds / plain, 2) : "-",
                       17));
  line("read: " + milliseconds(run.read_seconds) + " ms (the slowest process)");
  const auto largest = [](const std::vector<std::uint64_t> &v) {
    return v.empty() ? std::uint64_t{0} : *std::max_element(v.begin(), v.end());
  };
  line("peak memory: " + mebibytes(largest(run.peak_bytes)) +
       " MiB (the largest process), of which " +
       mebibytes(largest(run.start_bytes)) +
       " MiB before the field; largest block: " +
       mebibytes(largest(run.block_bytes)) + " MiB");
  return out;
}

std::string global_sums_json(const GlobalRun &run) {
  const MethodComparison reference = comparison_reference(run.sums.exact);
  std::string out = "{\n";
  out += "  \"program\": \"sshsum-mpi\",\n";
  out += "  \"field\": " + json_string(run.field) + ",\n";
  out += "  \"rows\": " + std::to_string(run.rows) +
         ", \"columns\": " + std::to_string(run.columns) +
         ", \"processes\": " + std::to_string(run.processes) +
         ", \"process_grid\": [" + std::to_string(run.grid.rows) + ", " +
         std::to_string(run.grid.columns) + "],\n";
  out += "  \"values\": " + std::to_string(run.values) +
         ", \"fill_values\": " + std::to_string(run.fill_values) +
         ", \"nans\": " + std::to_string(run.nans) + ",\n";
  out += "  \"rounding\": \"to nearest\", \"gradual_underflow\": true,\n";
  out += "  \"ulp_exponent\": " +
         (reference.ulp_exponent ? std::to_string(*reference.ulp_exponent)
                                 : std::string("null")) +
         ", \"correctly_rounded\": " +
         json_number_or_null(reference.correctly_rounded) +
         ", \"correctly_rounded_hex\": \"" +
         result_hex(reference.correctly_rounded) + "\",\n";
  out += "  \"methods\": [\n";
  for (std::size_t k = 0; k < run.sums.sums.size(); ++k) {
    const GlobalSum &s = run.sums.sums[k];
    const std::optional<UlpError> error =
        s.result && std::isfinite(*s.result)
            ? error_in_ulps(*s.result, reference)
            : std::nullopt;
    out += "    {\"method\": \"" + std::string(method_name(s.method)) +
           "\", \"reduction\": \"" + s.reduction +
           "\", \"result\": " + json_number_or_null(s.result) + ", \"hex\": " +
           (s.result ? "\"" + result_hex(s.result) + "\"" : "null") +
           ", \"out_of_range\": " + (s.result ? "false" : "true") +
           ", \"error_ulps\": " + json_ulps(error) +
           ", \"error_ulps_exact\": " +
           (error ? "\"" + error->text + "\"" : std::string("null")) +
           ", \"processes\": " + std::to_string(run.processes);
    if (run.timings)
      out += ", \"seconds\": " + scientific_text(s.seconds, 4) +
             ", \"own_part_seconds\": " + scientific_text(s.local_seconds, 4);
    out += std::string("}") + (k + 1 < run.sums.sums.size() ? ",\n" : "\n");
  }
  out += "  ]";
  if (run.timings) {
    const auto list = [](const std::vector<std::uint64_t> &v) {
      std::string text = "[";
      for (std::size_t k = 0; k < v.size(); ++k)
        text += (k ? ", " : "") + std::to_string(v[k]);
      return text + "]";
    };
    out += ",\n  \"timings\": {\"repeats\": " + std::to_string(run.repeats) +
           ", \"read_seconds\": " + scientific_text(run.read_seconds, 4) +
           ", \"start_bytes\": " + list(run.start_bytes) +
           ", \"peak_bytes\": " + list(run.peak_bytes) +
           ", \"block_bytes\": " + list(run.block_bytes) + "}";
  }
  out += "\n}\n";
  return out;
}

} // namespace sshsum
