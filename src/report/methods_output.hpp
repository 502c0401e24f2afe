#pragma once

// The comparison of the summation methods (the option --methods) laid out:
// as text after the report, as members of the JSON document, and as a
// panel of the plot. The numbers come from numerics/summation_comparison;
// here they are only put into words, digits and shapes, by our own code,
// so every target gives the same text (the timings aside).

#include "numerics/summation_comparison.hpp"

#include <optional>
#include <string>

namespace sshsum {

// The comparison as text: lines of at most 100 columns, each ended by
// `line_end`: what was compared and how, one table of the results in
// storage order and one of the spread over the orders (a row per method,
// ranked), then three lines in words: the correctly rounded sum, the
// methods that gave the same bits in every order, and what the cheapest of
// them costs against recursive.
std::string methods_text(const MethodComparison &c, const char *line_end);

// Two members of the JSON document, with their indent and without a
// trailing comma: "methods_setting" (the orders, the seed, the unit of the
// errors, the correctly rounded sum, the mode, fixed_point's range) and
// "methods" (an object per method, ranked: numbers as JSON numbers, every
// absent figure null).
std::string methods_json(const MethodComparison &c);

// The panel of the plot: the error of each method's result in every order,
// a strip of points per method on a symmetric logarithmic ulp axis, its
// top left corner at (0, top), `width` wide; `height` gets its height.
std::string methods_svg(const MethodComparison &c, double top, double width,
                        double &height);

// The pieces of the tables above, for every table of summation results
// (sshsum-mpi's too); the columns and counts are in report/text_lines.hpp.
namespace methods_layout {
// An error in ulps to three significant digits, "none" when absent.
std::string ulps_text(const std::optional<UlpError> &e);
// A method's result: its shortest round-trip decimal, "nan" for every NaN
// (whose sign and payload differ between processors), "out of range"
// when absent; and its hexadecimal form ("" when absent).
std::string result_text(const std::optional<double> &r);
std::string result_hex(const std::optional<double> &r);
// The same as JSON: a number, or null when absent or not finite.
std::string json_number_or_null(const std::optional<double> &x);
std::string json_ulps(const std::optional<UlpError> &e);
} // namespace methods_layout

} // namespace sshsum
