/*
 * Renders one MethodComparison in three forms: a plain-text report, a pair of JSON members and an
 * SVG group. All three walk the same ranked c.methods list, where index k is shown as rank k+1,
 * and take the order count from order_names. The helpers in methods_layout turn optional results
 * and ulp errors into text for each format, writing "out of range", "none", an empty string or
 * null for an absent value. The text report closes with which methods gave identical bits in every
 * order and how the cheapest of them compares in cost with recursive. methods_svg returns its
 * markup and reports the space it used through its height out parameter.
 */
#include "report/methods_output.hpp"

#include "numerics/summation_fixed_point.hpp"
#include "report/explanation_numbers.hpp"
#include "report/plot_axis.hpp"
#include "report/text_lines.hpp"

#include <algorithm>
#include <cmath>

namespace sshsum {
namespace methods_layout {

// An absent error reads "none" in the text table, where json_ulps writes null for the same case.
std::string ulps_text(const std::optional<UlpError> &e) {
  return e ? number_text(e->text) : "none";
}

// A NaN is "nan" whatever its sign and payload, which differ between
// processors.
std::string result_text(const std::optional<double> &r) {
  if (!r)
    return "out of range";
  return std::isnan(*r) ? "nan" : shortest_text(*r);
}

// An out-of-range result yields an empty string, so its hex column in the text table is left as
// blank padding.
std::string result_hex(const std::optional<double> &r) {
  if (!r)
    return "";
  return std::isnan(*r) ? "nan" : hex_text(*r);
}

// NaN and the infinities become null along with an absent value, since JSON has no literal for
// them.
std::string json_number_or_null(const std::optional<double> &x) {
  return x && std::isfinite(*x) ? shortest_text(*x) : "null";
}

std::string json_ulps(const std::optional<UlpError> &e) {
  return e ? number_text(e->text) : "null";
}

} // namespace methods_layout

using namespace methods_layout;

namespace {

// Small costs keep more precision: 3.456 is printed with two decimals and 12.34 with one.
std::string cost_text(double nanoseconds) {
  return fixed_text(nanoseconds, nanoseconds < 10.0 ? 2 : 1);
}

// The methods that gave the same bits in every order, in ranked order.
std::vector<const MethodSpread *> reproducible(const MethodComparison &c) {
  std::vector<const MethodSpread *> out;
  for (const MethodSpread &m : c.methods)
    if (m.same_bits)
      out.push_back(&m);
  return out;
}

// Returns nullptr when the method is not among the compared ones, and methods_text checks for that
// before dividing by its cost.
const MethodSpread *spread_of(const MethodComparison &c,
                              SummationMethod method) {
  for (const MethodSpread &m : c.methods)
    if (m.method == method)
      return &m;
  return nullptr;
}

// Requires c.ulp_exponent to hold a value; methods_text calls it only in the branch that has
// tested it.
std::string ulp_unit(const MethodComparison &c) {
  return "2^" + std::to_string(*c.ulp_exponent);
}

} // namespace

// line_end is handed to Lines, which puts it at the end of every line, so the caller picks the
// line ending.
std::string methods_text(const MethodComparison &c, const char *line_end) {
  Lines out{line_end, {}};
  const std::string orders = count_text(c.order_names.size());
  out.add("Summation methods compared");
  out.add("");
  out.add_paragraph(
      "The " + count_text(c.value_count) + " values read first, in " + orders +
      " orders: storage order and reversed, column by column and reversed, "
      "the sign split, the report's four-way interleaved visit, " +
      count_text(static_cast<std::size_t>(c.random_orders)) +
      " random orders (seed " + std::to_string(c.seed) +
      ") and 2 to 1,024 contiguous blocks merged as processes would. "
      "Computed with rounding to nearest and gradual underflow (no "
      "flush-to-zero, no denormals-are-zero), whatever the report's sums "
      "used. fixed_point takes values of magnitude below 2^" +
      std::to_string(kFixedPointRangeExponent) + ", to multiples of 2^" +
      std::to_string(-kFixedPointResolutionExponent) + ", and sums below 2^" +
      std::to_string(kFixedPointSumRangeExponent) +
      ". The cost is the median of the timed sums in this run, per value.");
  // Without an ulp exponent, every error column below prints "none", so this sentence explains
  // why.
  out.add_paragraph(
      c.ulp_exponent
          ? "Errors are in ulps of the correctly rounded sum: 1 ulp = " +
                ulp_unit(c) + "."
          : std::string("Errors are not measured: the exact sum is zero, not "
                        "finite or beyond the binary64 range."));
  out.add("");
  out.add("rank  method         result in storage order  hex                "
          "       error (ulps)");
  // Both tables list the methods in the same order, so a rank number identifies the same method in
  // each.
  for (std::size_t k = 0; k < c.methods.size(); ++k) {
    const MethodSpread &m = c.methods[k];
    out.add(right_aligned(std::to_string(k + 1), 4) + "  " +
            padded(method_name(m.method), 15) +
            padded(result_text(m.storage), 25) +
            padded(result_hex(m.storage), 26) + ulps_text(m.storage_error));
  }
  out.add("");
  out.add("over the " + orders +
          " orders:   distinct  least error  greatest error  same bits  "
          "ns per value");
  for (std::size_t k = 0; k < c.methods.size(); ++k) {
    const MethodSpread &m = c.methods[k];
    out.add(right_aligned(std::to_string(k + 1), 4) + "  " +
            padded(method_name(m.method), 15) +
            right_aligned(std::to_string(m.distinct), 10) +
            right_aligned(ulps_text(m.least_error), 13) +
            right_aligned(ulps_text(m.greatest_error), 16) + "  " +
            padded(m.same_bits ? "yes" : "no", 9) +
            right_aligned(cost_text(m.nanoseconds_per_value), 14));
  }
  out.add("");
  out.add_paragraph("The correctly rounded sum is " +
                    result_text(c.correctly_rounded) + " (" +
                    result_hex(c.correctly_rounded) + ").");
  // correctly_rounded is a plain double here and is wrapped into an optional for result_text
  // above, so that call never takes the "out of range" branch.
  if (!std::isfinite(c.correctly_rounded)) {
    out.add_paragraph("The values hold a NaN or an infinity, or their sum is "
                      "beyond the binary64 range: no method has a finite sum "
                      "to reproduce on this data.");
    return out.text;
  }
  // Reached only with a finite reference sum; the finding is then built from the methods flagged
  // same_bits.
  const std::vector<const MethodSpread *> same = reproducible(c);
  if (same.empty()) {
    out.add_paragraph("No method gave the same bits in all " + orders +
                      " orders on this data.");
    return out.text;
  }
  std::string names;
  // Starts at the best-ranked reproducible method, and because the comparison is strict, a tie in
  // cost keeps the better-ranked one.
  const MethodSpread *cheapest = same.front();
  for (const MethodSpread *m : same) {
    names += (names.empty() ? "" : ", ") + std::string(method_name(m->method));
    if (m->nanoseconds_per_value < cheapest->nanoseconds_per_value)
      cheapest = m;
  }
  out.add_paragraph("The same bits in all " + orders +
                    " orders on this data: " + names + ".");
  const MethodSpread *plain = spread_of(c, SummationMethod::recursive);
  // The ratio divides by recursive's cost, so the sentence is dropped when recursive is absent or
  // timed at zero. For example, 4.0 ns against 1.0 ns prints "4.0 times".
  if (plain && plain->nanoseconds_per_value > 0.0)
    out.add_paragraph(
        "The cheapest of them, " + std::string(method_name(cheapest->method)) +
        ", costs " +
        fixed_text(
            cheapest->nanoseconds_per_value / plain->nanoseconds_per_value, 1) +
        " times as much as recursive per value (timed in this run).");
  return out.text;
}

// Emits two object members with no surrounding braces and no comma after the closing bracket, so
// the caller must supply the enclosing object and any separators.
std::string methods_json(const MethodComparison &c) {
  std::string out =
      "  \"methods_setting\": {\"orders\": " +
      std::to_string(c.order_names.size()) +
      ", \"random_orders\": " + std::to_string(c.random_orders) +
      ", \"seed\": " + std::to_string(c.seed) +
      ", \"values\": " + std::to_string(c.value_count) +
      ", \"ulp_exponent\": " +
      (c.ulp_exponent ? std::to_string(*c.ulp_exponent) : "null") +
      ", \"correctly_rounded\": " + json_number_or_null(c.correctly_rounded) +
      ", \"correctly_rounded_hex\": \"" + result_hex(c.correctly_rounded) +
      "\", \"rounding\": \"to nearest\", \"gradual_underflow\": "
      "true, \"fixed_point_range_exponent\": " +
      std::to_string(kFixedPointRangeExponent) +
      ", \"fixed_point_resolution_exponent\": " +
      std::to_string(-kFixedPointResolutionExponent) +
      ", \"fixed_point_sum_range_exponent\": " +
      std::to_string(kFixedPointSumRangeExponent) + "},\n";
  out += "  \"methods\": [\n";
  for (std::size_t k = 0; k < c.methods.size(); ++k) {
    const MethodSpread &m = c.methods[k];
    // The last entry ends with a bare newline and every other one with a comma. "hex" is a quoted
    // string or null, and "out_of_range" is true exactly when the storage-order result is absent.
    out += "    {\"rank\": " + std::to_string(k + 1) + ", \"method\": \"" +
           method_name(m.method) +
           "\", \"result\": " + json_number_or_null(m.storage) + ", \"hex\": " +
           (m.storage ? "\"" + result_hex(m.storage) + "\"" : "null") +
           ", \"out_of_range\": " + (m.storage ? "false" : "true") +
           ", \"error_ulps\": " + json_ulps(m.storage_error) +
           ", \"orders\": " + std::to_string(m.results.size()) +
           ", \"distinct\": " + std::to_string(m.distinct) +
           ", \"orders_without_result\": " + std::to_string(m.no_result) +
           ", \"least_error_ulps\": " + json_ulps(m.least_error) +
           ", \"greatest_error_ulps\": " + json_ulps(m.greatest_error) +
           ", \"same_bits\": " + (m.same_bits ? "true" : "false") +
           ", \"nanoseconds_per_value\": " +
           fixed_text(m.nanoseconds_per_value, 2) + "}" +
           (k + 1 < c.methods.size() ? ",\n" : "\n");
  }
  out += "  ]";
  return out;
}

namespace {

std::string fixed2(double v) { return fixed_text(v, 2); }

} // namespace

std::string methods_svg(const MethodComparison &c, double top, double width,
                        double &height) {
  // Method names sit right-aligned to the left of x = 160, and each method gets a 30-unit row.
  constexpr double left = 160, right_margin = 40, row = 30;
  const double right = width - right_margin;
  const double axis_top = top + 50;
  const double axis_bottom =
      axis_top + row * static_cast<double>(c.methods.size());
  // Height covers a 50-unit title band, the rows and 60 units for tick labels and the axis
  // caption. With 5 methods that is 50 + 150 + 60 = 260.
  height = axis_bottom - top + 60;
  // The scale: to the decade at or above the largest finite error.
  double largest = 0.0;
  // Only finite least and greatest errors count; with none, largest stays 0.
  for (const MethodSpread &m : c.methods)
    for (const std::optional<UlpError> *e : {&m.least_error, &m.greatest_error})
      if (*e && std::isfinite((*e)->approximate))
        largest = std::max(largest, std::fabs((*e)->approximate));
  const int decades = axis_decades(largest);
  const double middle = (left + right) / 2, half = (right - left) / 2;
  // Errors go through axis_position on the same scale as the ticks, where tick k sits
  // half*k/decades from the middle.
  const auto x_of = [&](double e) {
    return middle + half * axis_position(e) / decades;
  };

  std::string out = "<g font-family=\"sans-serif\" font-size=\"12\">\n";
  out += "<text x=\"" + fixed2(left) + "\" y=\"" + fixed2(top + 30) +
         "\" font-size=\"16\">Each method's results over the " +
         std::to_string(c.order_names.size()) +
         " orders: error in ulps of the correctly rounded sum</text>\n";
  out += "<rect x=\"" + fixed2(left) + "\" y=\"" + fixed2(axis_top) +
         "\" width=\"" + fixed2(right - left) + "\" height=\"" +
         fixed2(axis_bottom - axis_top) +
         "\" fill=\"none\" stroke=\"black\"/>\n";
  // Ticks at 0, +-1, +-10, ... ulps; at most about six a side.
  const int step = decades <= 6 ? 1 : (decades + 5) / 6;
  for (int k = -decades; k <= decades; k += step) {
    const double x = middle + half * k / decades;
    out += "<line x1=\"" + fixed2(x) + "\" y1=\"" + fixed2(axis_top) +
           "\" x2=\"" + fixed2(x) + "\" y2=\"" + fixed2(axis_bottom) +
           "\" stroke=\"#dddddd\"/>\n";
    out += "<text x=\"" + fixed2(x) + "\" y=\"" + fixed2(axis_bottom + 16) +
           "\" text-anchor=\"middle\">" + tick_label(k) + "</text>\n";
  }
  out += "<text x=\"" + fixed2(middle) + "\" y=\"" + fixed2(axis_bottom + 40) +
         "\" text-anchor=\"middle\">error (ulps, symmetric logarithmic "
         "scale)</text>\n";
  // Without an ulp exponent, this message is centred inside the empty box in place of points.
  if (!c.ulp_exponent)
    out += "<text x=\"" + fixed2(middle) + "\" y=\"" +
           fixed2((axis_top + axis_bottom) / 2) +
           "\" text-anchor=\"middle\">no errors: the exact sum is zero, not "
           "finite or out of range</text>\n";
  for (std::size_t k = 0; k < c.methods.size(); ++k) {
    const MethodSpread &m = c.methods[k];
    const double y = axis_top + row * (static_cast<double>(k) + 0.5);
    out += "<text x=\"" + fixed2(left - 8) + "\" y=\"" + fixed2(y + 4) +
           "\" text-anchor=\"end\">" + method_name(m.method) + "</text>\n";
    // Names are drawn for every row even when there are no errors to plot.
    if (!c.ulp_exponent)
      continue;
    // One point per distinct finite result.
    std::vector<double> seen;
    // Duplicates are found by exact double equality with a linear search. Since -0.0 == 0.0, both
    // of those results give a single point.
    for (const std::optional<double> &r : m.results) {
      if (!r || !std::isfinite(*r) ||
          std::find(seen.begin(), seen.end(), *r) != seen.end())
        continue;
      seen.push_back(*r);
    }
    for (const double r : seen) {
      // Reached only when c.ulp_exponent is set and r is finite, which is what the optional
      // returned by error_in_ulps is dereferenced under.
      const double e = error_in_ulps(r, c)->approximate;
      out += "<circle cx=\"" + fixed2(x_of(e)) + "\" cy=\"" + fixed2(y) +
             "\" r=\"3\" fill=\"#1f77b4\" fill-opacity=\"0.5\"/>\n";
    }
  }
  out += "</g>\n";
  return out;
}

} // namespace sshsum
