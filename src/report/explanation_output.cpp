// The explanation of a run as text, as a JSON document and as an SVG plot.

#include "report/explanation.hpp"

#include "report/explanation_numbers.hpp"
#include "report/methods_output.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace sshsum {
namespace {

constexpr std::size_t kColumns = 100;
constexpr int kListedDifferences = 50;

// Lines of text, each ended by the platform's line end.
struct Lines {
  const char *end;
  std::string text;
  void add(std::string_view line) {
    text += line;
    text += end;
  }
  // A long number over as many lines as it needs, after `indent` blanks.
  void add_number(std::size_t indent, const std::string &number) {
    const std::size_t width = kColumns - indent;
    for (std::size_t at = 0; at < number.size(); at += width)
      add(std::string(indent, ' ') + number.substr(at, width));
  }
};

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width)
    text.append(width - text.size(), ' ');
  return text;
}

std::string on_off(bool on) { return on ? "on" : "off"; }

std::string shown_token(const std::string &token) {
  if (token.empty())
    return "?";
  return token.size() <= 24 ? token : token.substr(0, 21) + "...";
}

void add_result(Lines &out, const ResultExplanation &r) {
  out.add(r.label + (r.second_reading ? " (second reading)" : ""));
  out.add("  value  " + r.value);
  out.add("         " + r.hex);
  if (r.error) {
    const bool binary128 = r.bound_rule.find("2^-113") != std::string::npos;
    out.add("  error  " + *r.error + " = " + *r.ulps + " ulp; " +
            (binary128
                 ? (r.correctly_rounded ? "the exact sum" : "not the exact sum")
                 : (r.correctly_rounded ? "correctly rounded"
                                        : "not correctly rounded")));
  } else {
    out.add(std::string("  error  none: ") +
            (r.value.find("nan") != std::string::npos ? "the result is a NaN"
             : r.value.find("inf") != std::string::npos
                 ? "the result is an infinity"
                 : "the values it summed have no exact sum (a NaN or an "
                   "infinity among them)"));
  }
  out.add("  bound  |error| <= " + r.bound_rule + ": " + r.bound);
}

} // namespace

std::string explanation_text(const Explanation &e, const char *line_end) {
  Lines out{line_end, {}};
  out.add("Explanation of the sums");
  out.add("");
  out.add("Exact sum of the first reading's 7,680 values:");
  if (e.exact_first) {
    out.add_number(2, *e.exact_first);
    out.add("  rounded to binary64: " + e.rounded_first);
  } else {
    out.add("  none: " + e.no_exact_first + ".");
  }
  out.add("Exact sum of the second reading's 7,680 values:");
  if (e.exact_second) {
    out.add_number(2, *e.exact_second);
    out.add("  rounded to binary64: " + e.rounded_second);
  } else {
    out.add("  none: " + e.no_exact_second + ".");
  }
  out.add("Sum of the magnitudes, sum|x|:");
  out.add_number(2, e.magnitude_first);
  out.add("Condition number sum|x| / |sum x|: " +
          (e.condition ? *e.condition : e.condition_note));
  out.add("");
  out.add("The results. error = result - exact sum of the values it summed"
          " (all values; the positive");
  out.add("ones for sum_plus, the negative ones for sum_minus; the second"
          " reading's for sum_row_10 and");
  if (e.exact_first) {
    out.add("sum_col_10), in full to 3 digits and in ulps of the binary64"
            " rounding of that exact sum");
    out.add("(for the first reading's sum: ulp = " + e.ulp + ").");
  } else {
    out.add("sum_col_10), in full to 3 digits and in ulps of the binary64"
            " rounding of that exact sum.");
  }
  for (const ResultExplanation &r : e.results) {
    out.add("");
    add_result(out, r);
  }
  out.add("");
  out.add("A-priori bounds, gamma(k) = k*u / (1 - k*u). A four-way interleaved"
          " binary64 sum of n = 7,680");
  out.add("values (u = 2^-53) takes every value through at most n/4 - 1 ="
          " 1,919 roundings in its partial");
  out.add("sum (the first value enters exactly) and two more in (P0 + P2) +"
          " (P1 + P3): |error| <=");
  out.add("gamma(1921) * sum|x|; sum_plus +sum_minus adds one more rounding:"
          " gamma(1922). The binary128");
  out.add("sums add one value at a time from +0 (n - 1 = 7,679 roundings, u ="
          " 2^-113): gamma(7679) * sum|x|.");
  out.add("Underflow is not counted: flush-to-zero may add up to 2^-1022 per"
          " addition.");
  out.add("");
  out.add("Second reading (ssh.dat read again under the 64-bit x87"
          " precision, where a few conversions");
  out.add("round twice): " + std::to_string(e.difference_count) +
          (e.difference_count == 1 ? " value differs" : " values differ") +
          " from the first reading.");
  if (e.difference_count > 0) {
    out.add("  record  position  token                     first reading    "
            "  second reading     ulps");
    const int listed = std::min(e.difference_count, kListedDifferences);
    for (int k = 0; k < listed; ++k) {
      const ReadingDifference &d = e.differences[static_cast<std::size_t>(k)];
      out.add("  " + padded(std::to_string(d.record), 8) +
              padded(std::to_string(d.position), 10) +
              padded(shown_token(d.token), 26) + padded(d.first_hex, 19) +
              padded(d.second_hex, 19) + d.ulps);
    }
    if (e.difference_count > listed)
      out.add("  and " + std::to_string(e.difference_count - listed) +
              " more.");
  }
  if (e.exact_difference) {
    out.add("Exact sum of the second reading - exact sum of the first:");
    out.add_number(2, *e.exact_difference);
  }
  if (e.report_difference) {
    out.add("sum_row_10 - sum_row (the rest is the rounding of the two"
            " sums):");
    out.add_number(2, *e.report_difference);
  }
  out.add("");
  out.add("Floating-point environment:");
  out.add("  processor classification: " + std::to_string(e.processor_level));
  out.add("  flush-to-zero " + on_off(e.flush_to_zero) +
          ", denormals-are-zero " + on_off(e.denormals_are_zero));
  out.add("  subnormal values: " + std::to_string(e.subnormals_first) +
          " in the first reading, " + std::to_string(e.subnormals_second) +
          " in the second");
  if (e.gradual_underflow_changes.empty()) {
    out.add("  with gradual underflow (neither flag) every binary64 result"
            " would be the same");
  } else {
    out.add("  with gradual underflow (neither flag) these binary64 results"
            " would differ:");
    for (const std::string &change : e.gradual_underflow_changes)
      out.add("    " + change);
  }
  return out.text;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

namespace {

std::string json_optional(const std::optional<std::string> &text) {
  return text ? json_string(*text) : "null";
}

std::string json_number(const std::optional<std::string> &text) {
  return text ? *text : "null";
}

std::string json_bool(bool b) { return b ? "true" : "false"; }

} // namespace

std::string explanation_json(const Explanation &e,
                             const std::vector<std::string> &report_lines,
                             const std::string &more_members) {
  std::string out = "{\n  \"report\": [\n";
  for (std::size_t k = 0; k < report_lines.size(); ++k)
    out += "    " + json_string(report_lines[k]) +
           (k + 1 < report_lines.size() ? ",\n" : "\n");
  out += "  ],\n";
  out += "  \"exact_sum\": " + json_optional(e.exact_first) + ",\n";
  out += "  \"exact_sum_second_reading\": " + json_optional(e.exact_second) +
         ",\n";
  out += "  \"results\": [\n";
  for (std::size_t k = 0; k < e.results.size(); ++k) {
    const ResultExplanation &r = e.results[k];
    out += "    {\"label\": " + json_string(r.label) +
           ", \"value\": " + json_string(r.value) +
           ", \"hex\": " + json_string(r.hex) +
           ", \"error\": " + json_optional(r.error) +
           ", \"ulps\": " + json_number(r.ulps) +
           ", \"correctly_rounded\": " + json_bool(r.correctly_rounded) +
           ", \"bound\": " + json_string(r.bound) + "}" +
           (k + 1 < e.results.size() ? ",\n" : "\n");
  }
  out += "  ],\n";
  out += "  \"condition_number\": " + json_number(e.condition) + ",\n";
  out += "  \"second_reading_differences\": [";
  for (std::size_t k = 0; k < e.differences.size(); ++k) {
    const ReadingDifference &d = e.differences[k];
    out += (k == 0 ? "\n" : ",\n");
    out += "    {\"record\": " + std::to_string(d.record) +
           ", \"position\": " + std::to_string(d.position) +
           ", \"token\": " + json_string(d.token) +
           ", \"first_hex\": " + json_string(d.first_hex) +
           ", \"second_hex\": " + json_string(d.second_hex) +
           ", \"ulps\": " + (d.ulps == "nan" ? "null" : d.ulps) + "}";
  }
  out += e.differences.empty() ? "],\n" : "\n  ],\n";
  out += "  \"second_reading_difference_count\": " +
         std::to_string(e.difference_count) + ",\n";
  out += "  \"second_reading_exact_difference\": " +
         json_optional(e.exact_difference) + ",\n";
  out += "  \"environment\": {\"processor_level\": " +
         std::to_string(e.processor_level) +
         ", \"flush_to_zero\": " + json_bool(e.flush_to_zero) +
         ", \"denormals_are_zero\": " + json_bool(e.denormals_are_zero) +
         ", \"subnormal_values\": {\"first_reading\": " +
         std::to_string(e.subnormals_first) +
         ", \"second_reading\": " + std::to_string(e.subnormals_second) + "}}";
  if (!more_members.empty())
    out += ",\n" + more_members;
  return out + "\n}\n";
}

namespace {

// Numbers of the picture, by our own code (the same digits everywhere).
std::string fixed2(double v) { return fixed_text(v, 2); }
std::string scientific2(double v) { return scientific_text(v, 3); }

constexpr const char *kColours[] = {"#1f77b4", "#d62728", "#2ca02c",
                                    "#9467bd", "#ff7f0e", "#8c564b"};

} // namespace

std::string explanation_svg(const Explanation &e,
                            const MethodComparison *methods) {
  // The plot area and the scale: symmetric about zero, to the largest
  // magnitude of a finite error (1 when every error is zero).
  constexpr double left = 100, right = 660, top = 50, bottom = 450;
  constexpr double width = 980;
  double height = 520;
  // The methods' panel below the first, when there is one.
  double panel_height = 0.0;
  const std::string panel =
      methods ? methods_svg(*methods, height, width, panel_height) : "";
  height += panel_height;
  double largest = 0.0;
  for (const PlotSeries &s : e.series)
    for (const double v : s.errors)
      if (std::isfinite(v))
        largest = std::max(largest, std::fabs(v));
  const double scale = largest > 0.0 ? largest : 1.0;
  const double middle = (top + bottom) / 2, half = (bottom - top) / 2;
  const auto x_of = [&](int n) {
    return left + (right - left) * n / kDatasetSize;
  };
  const auto y_of = [&](double v) { return middle - half * (v / scale); };

  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      fixed2(width) + "\" height=\"" + fixed2(height) + "\" viewBox=\"0 0 " +
      fixed2(width) + " " + fixed2(height) + "\">\n";
  out += "<title>sshsum: error of the running sums</title>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + fixed2(width) + "\" height=\"" +
         fixed2(height) + "\" fill=\"white\"/>\n";
  out += "<text x=\"" + fixed2(left) +
         "\" y=\"30\" font-family=\"sans-serif\" "
         "font-size=\"16\">Error of the running result against the exact sum"
         " of the values visited</text>\n";
  // Axes, grid and ticks.
  out += "<g stroke=\"black\" stroke-width=\"1\" fill=\"none\">\n";
  out += "<rect x=\"" + fixed2(left) + "\" y=\"" + fixed2(top) + "\" width=\"" +
         fixed2(right - left) + "\" height=\"" + fixed2(bottom - top) +
         "\"/>\n";
  out += "<line x1=\"" + fixed2(left) + "\" y1=\"" + fixed2(middle) +
         "\" x2=\"" + fixed2(right) + "\" y2=\"" + fixed2(middle) +
         "\" stroke=\"#999999\"/>\n";
  out += "</g>\n<g font-family=\"sans-serif\" font-size=\"12\">\n";
  for (int k = 0; k <= 4; ++k) {
    const int n = k * kDatasetSize / 4;
    out += "<text x=\"" + fixed2(x_of(n)) + "\" y=\"" + fixed2(bottom + 18) +
           "\" text-anchor=\"middle\">" + std::to_string(n) + "</text>\n";
    const double v = scale * (2 - k) / 2;
    out += "<text x=\"" + fixed2(left - 6) + "\" y=\"" + fixed2(y_of(v) + 4) +
           "\" text-anchor=\"end\">" +
           (v == 0.0 ? std::string("0") : scientific2(v)) + "</text>\n";
  }
  out += "<text x=\"" + fixed2((left + right) / 2) + "\" y=\"" +
         fixed2(bottom + 40) +
         "\" text-anchor=\"middle\">values visited (a point after every"
         " 120)</text>\n";
  out += "<text transform=\"translate(24 " + fixed2(middle) +
         ") rotate(-90)\" text-anchor=\"middle\">error = running result -"
         " exact sum (units of the data)</text>\n";
  out += "</g>\n";
  // One polyline per order; binary128 dashed.
  for (std::size_t k = 0; k < e.series.size(); ++k) {
    const PlotSeries &s = e.series[k];
    std::string points;
    for (std::size_t p = 0; p < s.errors.size(); ++p) {
      if (!std::isfinite(s.errors[p]))
        continue;
      if (!points.empty())
        points += ' ';
      points += fixed2(x_of(static_cast<int>((p + 1) * 120))) + "," +
                fixed2(y_of(s.errors[p]));
    }
    out += "<polyline fill=\"none\" stroke=\"" + std::string(kColours[k % 6]) +
           "\" stroke-width=\"1.5\"" +
           (s.binary128 ? " stroke-dasharray=\"6 3\"" : "") + " points=\"" +
           points + "\"/>\n";
  }
  // The legend.
  out += "<g font-family=\"sans-serif\" font-size=\"12\">\n";
  for (std::size_t k = 0; k < e.series.size(); ++k) {
    const double y = top + 10 + 22 * static_cast<double>(k);
    out += "<line x1=\"680\" y1=\"" + fixed2(y) + "\" x2=\"710\" y2=\"" +
           fixed2(y) + "\" stroke=\"" + kColours[k % 6] +
           "\" stroke-width=\"2\"" +
           (e.series[k].binary128 ? " stroke-dasharray=\"6 3\"" : "") + "/>\n";
    out += "<text x=\"718\" y=\"" + fixed2(y + 4) + "\">" + e.series[k].label +
           (e.series[k].binary128 ? " (binary128)" : " (binary64)") +
           "</text>\n";
  }
  out += "<text x=\"680\" y=\"" + fixed2(top + 22 * 6.0 + 14) +
         "\">largest |error|: " + scientific2(largest) + "</text>\n";
  out += "</g>\n" + panel + "</svg>\n";
  return out;
}

} // namespace sshsum
