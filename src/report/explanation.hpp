#pragma once

// The explanation of a run (the options --explain, --json and --plot): the
// exact sums of both readings, each result's error against the exact sum
// of the values it summed, the condition number and the a-priori error
// bounds, the values that the second reading converted differently, the
// floating-point environment, and the growth of the error along each
// visiting order. Computed after the run from both matrices and the
// results; nothing here is on the path of a run without the options.
//
// Every number is computed exactly (numerics/exact_sum.hpp) or with
// IEEE binary64 operations whose inputs and outputs are normal numbers, and
// printed by our own code, so every target gives the same text.

#include "numerics/dataset_array.hpp"
#include "numerics/summation_comparison.hpp"
#include "report/sum_results.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sshsum {

// What the run knows beyond its two matrices and its results.
struct RunFacts {
  unsigned processor_level = 0;
  bool flush_to_zero = false;      // in force for the binary64 analysis
  bool denormals_are_zero = false; // likewise
  // The tokens of the second reading in storage order (empty strings where
  // an element took no number); empty when unknown.
  std::vector<std::string> second_tokens;
};

struct ResultExplanation {
  std::string label; // the report's label, e.g. "sum_row_reverse"
  std::string value; // shortest decimal that reads back to it
  std::string hex;   // C99 hexadecimal form
  std::optional<std::string> error; // result - exact, 3 significant digits
  std::optional<std::string> ulps;  // error / ulp, a JSON number
  bool correctly_rounded = false;   // the result is the rounded exact sum
  std::string bound;                // the a-priori bound, 3 digits
  std::string bound_rule;           // e.g. "gamma(1921) * sum|x|, u = 2^-53"
  bool second_reading = false;
};

struct ReadingDifference {
  int record = 0;   // 1..64
  int position = 0; // 1..120
  std::string token;
  std::string first_hex, second_hex; // bit patterns, 16 hex digits
  std::string ulps;                  // second - first in ulps of the first
};

struct PlotSeries {
  std::string label;
  bool binary128 = false;
  // After every 120 values visited: the error of the running result
  // against the exact sum of the values visited so far (NaN where there is
  // none).
  std::vector<double> errors;
};

struct Explanation {
  std::optional<std::string> exact_first, exact_second; // decimal
  std::string no_exact_first, no_exact_second;          // why not
  std::string rounded_first, rounded_second;            // shortest (hex)
  std::string magnitude_first;                          // sum|x|
  std::optional<std::string> condition;                 // sum|x|/|sum x|
  std::string condition_note; // why there is none, when none
  std::string ulp;            // the unit of the ulps, "2^k (decimal)"
  std::vector<ResultExplanation> results; // the report's 11 sums
  int difference_count = 0;
  std::vector<ReadingDifference> differences;   // all of them
  std::optional<std::string> exact_difference;  // exact2 - exact1
  std::optional<std::string> report_difference; // sum_row_10 - sum_row
  unsigned processor_level = 0;
  bool flush_to_zero = false, denormals_are_zero = false;
  int subnormals_first = 0, subnormals_second = 0;
  // The binary64 results that gradual underflow (no flush-to-zero, no
  // denormals-are-zero) would change: "label: with -> without".
  std::vector<std::string> gradual_underflow_changes;
  std::vector<PlotSeries> series;
};

Explanation explain_run(const DatasetArray &first, const DatasetArray &second,
                        const SumResults &results, const RunFacts &facts);

// The explanation as text: lines of at most 100 columns, each ended by
// `line_end`.
std::string explanation_text(const Explanation &e, const char *line_end);

// A JSON string: the bytes of `text`, with quotes, backslashes, controls
// and bytes beyond ASCII escaped (a token is bytes of the file, not
// necessarily UTF-8; each byte stands for the character of its value).
std::string json_string(std::string_view text);

// The JSON document of a run (RFC 8259, ASCII, LF line ends);
// `more_members` (members of the top object, indented, without a trailing
// comma) go last.
std::string explanation_json(const Explanation &e,
                             const std::vector<std::string> &report_lines,
                             const std::string &more_members = "");

// The plot of the error growth as an SVG 1.1 document; with `methods`, the
// comparison of the summation methods as a second panel below it.
std::string explanation_svg(const Explanation &e,
                            const MethodComparison *methods = nullptr);

} // namespace sshsum
