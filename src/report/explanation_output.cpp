// The explanation of a run as text, as a JSON document and as an SVG plot.

#include "report/explanation.hpp"

#include "numerics/processor_level.hpp"
#include "report/explanation_numbers.hpp"
#include "report/methods_output.hpp"
#include "report/plot_axis.hpp"
#include "report/text_lines.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

namespace sshsum {
namespace {

// At most this many conversions of one token are listed row by row in the text; any beyond them
// are only counted, in one "and N more." line.
constexpr int kListedDifferences = 50;
// The width that add_paragraph wraps the explanation's prose to. It matches the 100-column limit
// that explanation_text promises.
constexpr std::size_t kColumns = 100;

// ------------------------------------------------------------ the numbers

std::string on_off(bool on) { return on ? "on" : "off"; }

// An empty token shows as "?". A token longer than 24 characters keeps its first 21 and gains
// "...", so it never passes 24 columns and fits the 26-column field of the table. For example, a
// 30-character token is shown as its first 21 characters followed by "...".
std::string shown_token(const std::string &token) {
  if (token.empty())
    return "?";
  return token.size() <= 24 ? token : token.substr(0, 21) + "...";
}

// The 64 bits of x as 16 uppercase hexadecimal digits, read from the bits rather than printed by
// the C library. Signs of zero and NaN payloads therefore show as stored: 1.0 gives
// 3FF0000000000000.
std::string bits_hex(double x) {
  char buffer[17];
  const auto b = std::bit_cast<std::uint64_t>(x);
  for (int k = 0; k < 16; ++k)
    buffer[k] = "0123456789ABCDEF"[(b >> (60 - 4 * k)) & 0xF];
  buffer[16] = '\0';
  // The buffer is NUL-terminated and converted to std::string on return, so no pointer to the
  // local array escapes.
  return buffer;
}

// A bound's text: 3 significant digits, rounded up.
std::string bound_text(const UpperBound &b) {
  // The bound is m * 2^exponent, written exactly and then rounded away from zero to 3 digits. The
  // printed text is never below the bound it stands for.
  return significant_text_up(dyadic_decimal(false, 0, b.m, b.exponent), 3);
}

// A NaN is "nan" whatever its sign and payload, which differ between
// processors.
std::string value_text(const ResultAnalysis &r) {
  // Binary128 results carry their value in value128, and binary64 results in value. The flag picks
  // which one is read.
  const std::string text =
      r.binary128 ? shortest_text(r.value128) : shortest_text(r.value);
  // Any text containing "nan" (for example "-nan") collapses to the single word. Text, JSON and
  // ranking status then agree on every processor.
  return text.find("nan") != std::string::npos ? "nan" : text;
}

// The C99 hex form, from whichever of the two values the result holds.
std::string hex_of(const ResultAnalysis &r) {
  return r.binary128 ? hex_text(r.value128) : hex_text(r.value);
}

std::string error_text(const ResultAnalysis &r) {
  return significant_text(exact_decimal(*r.error), 3);
}

std::string ulps_text(const ResultAnalysis &r) {
  // The error in ulps as number_text writes it: 3 digits, plain or scientific, and valid as an
  // unquoted JSON number. Every caller checks first that no_ulps is none.
  return number_text(exact_decimal(*r.error, -r.ulp_exponent));
}

// A power of two with its 3-digit decimal value, for example "2^-52 = 2.22e-16". It is used to say
// how large one ulp of the answer is.
std::string power_text(int exponent) {
  return "2^" + std::to_string(exponent) + " = " +
         significant_text(dyadic_decimal(false, 0, 1, exponent), 3);
}

// Why a result has no count of ulps, in words.
std::string no_ulps_reason(const ResultAnalysis &r) {
  // The empty string for none becomes JSON null through json_reason. The no_error case tells a
  // non-finite result apart from finite results whose inputs had no exact sum.
  switch (r.no_ulps) {
  case NoUlps::none:
    return "";
  case NoUlps::no_error:
    // r.value != r.value is true only for a NaN. Together with isinf this covers every non-finite
    // binary64 value.
    return r.value != r.value || std::isinf(r.value)
               ? "the result is not a finite number"
               : "the values it summed have no exact sum (a NaN or an "
                 "infinity among them)";
  case NoUlps::exact_zero:
    return "the exact sum is zero, which has no ulp";
  case NoUlps::beyond_range:
    return "the exact sum is beyond the binary64 range, which has no ulp "
           "there";
  case NoUlps::too_large:
    return "the count of ulps is beyond the binary64 range";
  }
  // Reached only for a value outside the listed enumerators; it keeps the function returning a
  // string on every path.
  return "";
}

// Why a result has no a-priori bound. The empty string again means there is a bound.
std::string no_bound_reason(const ResultAnalysis &r) {
  switch (r.no_bound) {
  case NoBound::none:
    return "";
  case NoBound::special_values:
    return "a NaN or an infinity among the values it summed";
  case NoBound::overflow:
    return "a sum went beyond the binary64 range (overflow), where no "
           "rounding bound holds";
  }
  return "";
}

// The sum of magnitudes a result's a-priori bound uses.
std::string magnitudes_used(const ResultAnalysis &r) {
  // sum_plus and sum_minus are bounded by the magnitudes of their own sign only. Other results use
  // sum|x| of the reading they summed.
  switch (r.summed) {
  case SummedValues::positive:
    return "the sum of the positive values";
  case SummedValues::negative:
    return "the sum of |x| over the negative values";
  case SummedValues::all:
    break;
  }
  return r.second_reading ? "sum|x| over the second reading's values"
                          : "sum|x| over all values";
}

// What a label stands for: the order of the visit and the precision.
std::string visit_of(std::string_view label) {
  // Maps a result label to a short description of its visit order and precision. The match is
  // exact, so "sum_plus +sum_minus" must keep its space and plus.
  struct Entry {
    std::string_view label, visit;
  };
  static constexpr Entry kVisits[] = {
      {"sum_row", "binary64, 4-way, records 1..64"},
      {"sum_col", "as sum_row: the same visit"},
      {"sum_row_reverse", "binary64, 4-way, records 64..1"},
      {"sum_col_reverse", "binary64, 4-way, positions 120..1"},
      {"sum_plus", "binary64, 4-way, positive values only"},
      {"sum_minus", "binary64, 4-way, negative values only"},
      {"sum_plus +sum_minus", "binary64, sum_plus + sum_minus"},
      {"sum_row_16", "binary128, one by one, by position"},
      {"sum_col_16", "binary128, one by one, records 1..64"},
      {"sum_row_10", "binary64 as sum_row, second reading"},
      {"sum_col_10", "binary64 as sum_row, second reading"},
  };
  // A linear search over the eleven entries. An unknown label gives "", which leaves the table's
  // last column empty and the JSON "visit" as an empty string.
  for (const Entry &e : kVisits)
    if (e.label == label)
      return std::string(e.visit);
  return "";
}

// The status column. Without an error, an overflowed result shows its value, a finite result whose
// inputs have no exact sum says so, and a NaN or infinity shows as "result nan" or "result inf".
// With an error, a correctly rounded binary128 result is labelled "exact" and a binary64 one
// "correctly rounded". Any other result gets an empty status.
std::string status_of(const ResultAnalysis &r) {
  if (!r.error) {
    const std::string v = value_text(r);
    const bool number = v.find("nan") == std::string::npos &&
                        v.find("inf") == std::string::npos;
    return r.no_bound == NoBound::overflow ? "overflowed: " + v
           : number                        ? "no exact sum"
                                           : "result " + v;
  }
  if (r.binary128)
    return r.correctly_rounded ? "exact" : "";
  return r.correctly_rounded ? "correctly rounded" : "";
}

// The processor classification in words: what the level says, and what
// was decided from it.
std::string classification_words(const RunAnalysis &a) {
  namespace L = processor_levels;
  // Each processor level is paired with its words. A level not in the table keeps "unknown".
  struct Entry {
    unsigned level;
    const char *words;
  };
  static constexpr Entry kLevels[] = {
      {L::kOther, "not an Intel processor of a family the classification "
                  "knows, or no identification"},
      {L::kFamily5, "Intel family 5"},
      {L::kFamily6, "Intel family 6"},
      {L::kFamily5Mmx, "Intel family 5 with MMX"},
      {L::kFamily6Mmx, "Intel family 6 with MMX"},
      {L::kFxsr, "Intel family 6 with FXSR"},
      {L::kSse, "Intel family 6 with SSE"},
      {L::kFamily15Sse2, "Intel family 15 with SSE2"},
      {L::kSse2, "Intel family 6 with SSE2"},
      {L::kSse3, "Intel with SSE3"},
      {L::kSsse3, "Intel family 6 with SSSE3"},
      {L::kSse41, "Intel family 6 with SSE4.1"},
      {L::kMovbe, "Intel family 6 with MOVBE"},
      {L::kSse42Popcnt, "Intel family 6 with SSE4.2 and POPCNT"},
      {L::kAesPclmulqdq, "Intel family 6 with AES and PCLMULQDQ"},
      {L::kAvx, "Intel family 6 with AVX"},
  };
  std::string what = "unknown";
  // Every entry is scanned. If two entries shared a level, the later one's words would win.
  for (const Entry &e : kLevels)
    if (e.level == a.processor_level)
      what = e.words;
  std::string decided;
  // Levels numerically below kSse never request denormals-are-zero. For the others, the flag tells
  // whether the request took effect.
  if (a.processor_level < L::kSse)
    decided = "below SSE, so denormals-are-zero was not requested "
              "(denormals-are-zero not used on this processor)";
  else if (a.denormals_are_zero)
    decided = "SSE or later, so denormals-are-zero was requested and is on";
  else
    decided = "SSE or later, so denormals-are-zero was requested, but it is "
              "not available on this processor";
  // For example: "classification N (Intel family 6 with SSE): SSE or later, so ...; flush-to-zero
  // is set on every processor".
  return "classification " + std::to_string(a.processor_level) + " (" + what +
         "): " + decided + "; flush-to-zero is set on every processor";
}

// ----------------------------------------------------------------- text

void add_ranking(Lines &out, const RunAnalysis &a) {
  // The header's column widths match the row padding below: 2 + 4 + 2, label 20, error 14
  // right-aligned, 2, status 18, then the visit.
  out.add("  rank  result                  error (ulps)  status            "
          "what it is (4-way: 4 partial sums)");
  // ranking holds indices into results, closest first. k + 1 is the printed rank.
  for (std::size_t k = 0; k < a.ranking.size(); ++k) {
    const ResultAnalysis &r = a.results[static_cast<std::size_t>(a.ranking[k])];
    std::string error = "none";
    if (r.error)
      error =
          r.no_ulps == NoUlps::none ? ulps_text(r) : "(" + error_text(r) + ")";
    out.add("  " + right_aligned(std::to_string(k + 1), 4) + "  " +
            padded(r.label, 20) + right_aligned(error, 14) + "  " +
            padded(status_of(r), 18) + visit_of(r.label));
  }
}

// The answer paragraph has three cases: no answer when the first reading holds a NaN or an
// infinity; a rounding that cannot be right when the exact sum's magnitude reaches 2^1024;
// otherwise the correctly rounded sum in shortest and hex form.
void add_answer(Lines &out, const RunAnalysis &a) {
  const ReadingAnalysis &one = a.first;
  out.add("Explanation of the sums");
  out.add("");
  if (!is_finite(one.all)) {
    // NaN takes precedence: if both a NaN and an infinity were read, the text names the NaN.
    out.add_paragraph("The answer: none. The values read first hold " +
                          std::string(one.nans != 0
                                          ? "a NaN, which has no value"
                                          : "an infinity") +
                          ", so no sum of them has a right value.",
                      kColumns);
  } else if (one.beyond_range) {
    out.add_paragraph("The answer: the exact sum of the 7,680 values read "
                      "first is beyond the binary64 range (its magnitude is "
                      "at least 2^1024): no binary64 result can be right; "
                      "its rounding is " +
                          shortest_text(one.rounded) + ".",
                      kColumns);
  } else {
    out.add("The answer: the exact sum of the 7,680 values read first, "
            "correctly rounded to binary64, is");
    // A zero exact sum still has a rounding (zero). The note marks that the values cancel exactly.
    out.add("  " + shortest_text(one.rounded) + " (" + hex_text(one.rounded) +
            ")" + (sign_of(one.all) == 0 ? ": the values cancel exactly" : ""));
  }
  out.add("");
  // The size of one ulp is given only when the plot's unit is an ulp of the answer. Otherwise the
  // sentence goes straight on to the errors without ulps.
  out.add_paragraph(
      "The report's results, the closest first: each one's error against the "
      "exact sum of the values it summed, in ulps of that sum's binary64 "
      "rounding" +
          (a.plot_unit_is_ulp ? " (for the answer above, 1 ulp = " +
                                    power_text(a.plot_unit_exponent) + ")"
                              : std::string()) +
          "; where that sum has no ulp, the error itself.",
      kColumns);
  add_ranking(out, a);
  out.add("");
  out.add_paragraph(
      "sum_col visits the values as sum_row does (record by record, each "
      "record from its first value), so the two are always the same number. "
      "sum_plus and sum_minus are parts: their errors are against the exact "
      "sums of the positive and of the negative values. sum_row_10 and "
      "sum_col_10 are binary64 sums, as sum_row, of the second reading "
      "(ssh.dat read again with the x87 unit at 64-bit precision); their 20 "
      "printed digits are not extra accuracy: a binary64 value holds 15 to "
      "17 significant digits, the rest is the printing.",
      kColumns);
  out.add("");
  // The values as read.
  const auto reading_words = [](const ReadingAnalysis &r) {
    return r.tokens_known ? count_text(static_cast<std::size_t>(r.not_nearest))
                          : std::string("an unknown number");
  };
  std::string largest;
  // The largest distance is taken over both readings and is left out when it is 0. One step is
  // written "ulp", more steps "ulps".
  const std::uint64_t steps =
      std::max(a.first.largest_steps, a.second.largest_steps);
  if (steps > 0)
    largest = " (the largest distance: " + std::to_string(steps) +
              (steps == 1 ? " ulp)" : " ulps)");
  out.add_paragraph(
      "The values as read: " + reading_words(a.first) +
          " of the first reading's 7,680 values and " +
          reading_words(a.second) +
          " of the second's were read other than as the binary64 value "
          "nearest to their token" +
          largest +
          ". The conversion keeps at most 27 digits and, at 64-bit "
          "precision, may round twice; the exact sums are those of the "
          "values as read.",
      kColumns);
  // The edge cases.
  std::string overflowed;
  // The labels of every overflowed result, joined by ", ", for example "sum_row, sum_col".
  for (const ResultAnalysis &r : a.results)
    if (r.no_bound == NoBound::overflow)
      overflowed += (overflowed.empty() ? "" : ", ") + std::string(r.label);
  // One blank line precedes the edge-case paragraphs, whether one or both of them follow.
  if (!overflowed.empty() || a.sign_split_nans > 0)
    out.add("");
  if (!overflowed.empty())
    out.add_paragraph("Overflow: in " + overflowed +
                          " a sum went beyond the binary64 range; no error "
                          "bound is given for them.",
                      kColumns);
  if (a.sign_split_nans > 0)
    out.add_paragraph(
        "The values hold " +
            count_text(static_cast<std::size_t>(a.sign_split_nans)) +
            " NaN value(s). A NaN is neither above nor below zero, so "
            "sum_plus and sum_minus leave it out, and sum_plus +sum_minus is "
            "a number while the values have no sum.",
        kColumns);
}

// Each result gets four blocks: label, value, hex, error line, then a bound block. Bounds are
// given only while an a-priori bound exists.
void add_result(Lines &out, const ResultAnalysis &r) {
  out.add(r.label + std::string(r.second_reading ? " (second reading)" : ""));
  out.add("  value  " + value_text(r));
  out.add("         " + hex_of(r));
  // Three error forms: with ulps and a rounding verdict; an error without ulps and the reason; no
  // error and the reason.
  if (r.error && r.no_ulps == NoUlps::none) {
    out.add("  error  " + error_text(r) + " = " + ulps_text(r) + " ulp; " +
            (r.binary128
                 ? (r.correctly_rounded ? "the exact sum" : "not the exact sum")
                 : (r.correctly_rounded ? "correctly rounded"
                                        : "not correctly rounded")));
  } else if (r.error) {
    out.add("  error  " + error_text(r) + "; no ulps: " + no_ulps_reason(r));
  } else {
    out.add("  error  none: " + no_ulps_reason(r));
  }
  // The unit roundoff from the result's precision; precision 53 gives "2^-53".
  const std::string u = "2^-" + std::to_string(r.precision);
  // No a-priori bound means no bound block. Whenever a_priori holds a value, a_posteriori is
  // dereferenced below and must hold one too.
  if (!r.a_priori) {
    out.add("  bound  none: " + no_bound_reason(r));
    return;
  }
  // For example "1.23e-10 = gamma(1921) * sum|x| over all values", with the flush-to-zero term
  // appended when nonzero.
  std::string priori = bound_text(*r.a_priori) + " = gamma(" +
                       std::to_string(r.depth) + ") * " + magnitudes_used(r);
  if (r.flush_terms > 0)
    priori += " + " + count_text(static_cast<std::size_t>(r.flush_terms)) +
              " * 2^-1022 (flush-to-zero changed this result)";
  // The 9 matches the width of "  bound  ", so the wrapped lines of both bound paragraphs line up
  // under the text after that prefix.
  out.add_paragraph("a priori:     |error| <= " + priori + ", u = " + u,
                    kColumns, 9, "  bound  ");
  std::string posteriori =
      bound_text(*r.a_posteriori) + " = " + u + " * sum|partial sums| (" +
      count_text(static_cast<std::size_t>(r.additions)) + " additions)";
  if (r.flush_events > 0)
    posteriori += " + " + count_text(static_cast<std::size_t>(r.flush_events)) +
                  " * 2^-1022 (numbers flushed to zero)";
  // The a-posteriori line has no prefix but the same indent, so it sits under the a-priori line.
  out.add_paragraph("a posteriori: |error| <= " + posteriori, kColumns, 9);
}

// The condition number sum|x| / |sum x|, given as a mantissa and a binary exponent and written to
// 3 digits. The other cases give their reason in words.
std::string condition_text(const RunAnalysis &a) {
  switch (a.no_condition) {
  case NoCondition::none:
    return significant_text(
        approximate_decimal(a.condition, a.condition_exponent), 3);
  case NoCondition::no_exact_sum:
    return "none: no exact sum";
  case NoCondition::all_zero:
    return "none: every value is zero";
  case NoCondition::cancel:
    return "infinite: the values cancel exactly";
  case NoCondition::beyond_range:
    return "beyond the binary64 range: " +
           significant_text(
               approximate_decimal(a.condition, a.condition_exponent), 3);
  }
  return "";
}

// A NaN is named first, then both infinities, then a single infinity. Its sign is not stated,
// because the exact sum equals it.
std::string no_exact_reason(const ReadingAnalysis &r) {
  if (r.all.nans != 0)
    return "the data hold " + std::to_string(r.all.nans) +
           " NaN value(s): a NaN has no value, so no sum has one";
  if (r.all.positive_infinities != 0 && r.all.negative_infinities != 0)
    return "the data hold both infinities: their sum is undefined";
  return "the data hold an infinity: the exact sum is that infinity";
}

// The exact sum in full through add_number, then its binary64 rounding. Whether it lies beyond the
// binary64 range is noted after the rounding.
void add_exact_sum(Lines &out, const char *which, const ReadingAnalysis &r) {
  out.add(std::string("Exact sum of the ") + which +
          " reading's 7,680 values:");
  if (!is_finite(r.all)) {
    out.add("  none: " + no_exact_reason(r) + ".");
    return;
  }
  out.add_number(2, exact_decimal(r.all));
  out.add("  rounded to binary64: " + shortest_text(r.rounded) + " (" +
          hex_text(r.rounded) + ")" +
          (r.beyond_range ? ": beyond the binary64 range" : ""));
}

// "nan" when the two readings have no finite difference; otherwise the difference in ulps as
// number_text writes it.
std::string difference_ulps(const ReadingDifference &d) {
  if (!d.difference)
    return "nan";
  return number_text(exact_decimal(*d.difference, -d.ulp_exponent));
}

// The difference in ulps is a number within the binary64 range.
bool ulps_in_range(const ReadingDifference &d) {
  if (!d.difference)
    return false;
  const TopBits t = top_bits(*d.difference);
  return t.m == 0 || t.exponent + 64 - d.ulp_exponent <= 1024;
}

// When the chosen file is known to differ from ssh.dat, the differences are mostly other numbers
// in the file. Otherwise (same file or unknown), they come from conversion under 64-bit precision,
// and other-token differences are mentioned only when there are some.
void add_second_reading(Lines &out, const RunAnalysis &a) {
  const int count = static_cast<int>(a.differences.size());
  // Differences where both readings saw the same token. Only these are listed as double roundings.
  const int same_token = count - a.other_token_differences;
  if (a.same_file && !*a.same_file) {
    out.add_paragraph(
        "Second reading: ssh.dat of the chosen file's folder, which is "
        "another file than the chosen one, read under the 64-bit x87 "
        "precision. Its values differ from the first reading's in " +
            count_text(static_cast<std::size_t>(count)) + " places, " +
            count_text(static_cast<std::size_t>(a.other_token_differences)) +
            " of them because the two files hold other numbers there (not a "
            "matter of conversion).",
        kColumns);
  } else {
    out.add_paragraph(
        "Second reading (ssh.dat read again under the 64-bit x87 precision, "
        "where a few conversions round twice): " +
            count_text(static_cast<std::size_t>(count)) +
            (count == 1 ? " value differs" : " values differ") +
            " from the first reading" +
            (a.other_token_differences > 0
                 ? ", " +
                       count_text(static_cast<std::size_t>(
                           a.other_token_differences)) +
                       " of them where the file holds another token than "
                       "at the first reading"
                 : std::string()) +
            ".",
        kColumns);
  }
  if (same_token > 0) {
    out.add("Conversions of one token that round twice:");
    out.add("  record  position  token                     first reading    "
            "  second reading     ulps");
    int listed = 0;
    for (const ReadingDifference &d : a.differences) {
      if (!d.same_token)
        continue;
      // The post-increment breaks when the 51st row would start, so exactly kListedDifferences
      // rows are printed.
      if (listed++ == kListedDifferences)
        break;
      out.add("  " + padded(std::to_string(d.record), 8) +
              padded(std::to_string(d.position), 10) +
              padded(shown_token(d.token), 26) + padded(bits_hex(d.first), 19) +
              padded(bits_hex(d.second), 19) + difference_ulps(d));
    }
    // For example, 73 same-token differences give 50 rows and "and 23 more."
    if (same_token > kListedDifferences)
      out.add("  and " +
              count_text(
                  static_cast<std::size_t>(same_token - kListedDifferences)) +
              " more.");
  }
  // Both differences are optional. Each block is printed only when its value exists.
  if (a.exact_difference) {
    out.add("Exact sum of the second reading - exact sum of the first:");
    out.add_number(2, exact_decimal(*a.exact_difference));
  }
  if (a.report_difference) {
    out.add("sum_row_10 - sum_row (the rest is the rounding of the two"
            " sums):");
    out.add_number(2, exact_decimal(*a.report_difference));
  }
}

} // namespace

// Sections in order: answer and ranking, the two exact sums, sum|x| and the condition number, each
// result, the bound rules, the second reading, and the floating-point environment. Lines joins
// every line with line_end.
std::string explanation_text(const RunAnalysis &a, const char *line_end) {
  Lines out{line_end, {}};
  add_answer(out, a);
  out.add("");
  add_exact_sum(out, "first", a.first);
  add_exact_sum(out, "second", a.second);
  out.add("Sum of the magnitudes, sum|x|:");
  // sum|x| has no exact value once a NaN or an infinity was read.
  if (is_finite(a.first.magnitude))
    out.add_number(2, exact_decimal(a.first.magnitude));
  else
    out.add("  none (a NaN or an infinity among the values)");
  out.add("Condition number sum|x| / |sum x|: " + condition_text(a));
  out.add("");
  out.add_paragraph(
      "Each result: error = result - exact sum of the values it summed (all "
      "values; the positive ones for sum_plus, the negative ones for "
      "sum_minus; the second reading's for sum_row_10 and sum_col_10), to 3 "
      "digits and in ulps of the binary64 rounding of that exact sum. Bounds "
      "are rounded up.",
      kColumns);
  // Results appear in the order of a.results, not ranked, with a blank line before each.
  for (const ResultAnalysis &r : a.results) {
    out.add("");
    add_result(out, r);
  }
  out.add("");
  out.add_paragraph(
      "A-priori bounds, gamma(k) = k*u / (1 - k*u). A four-way interleaved "
      "binary64 sum of n = 7,680 values (u = 2^-53) takes every value "
      "through at most n/4 - 1 = 1,919 roundings in its partial sum (the "
      "first value enters exactly) and two more in (P0 + P2) + (P1 + P3): "
      "|error| <= gamma(1921) * sum|x|; sum_plus +sum_minus adds one more "
      "rounding: gamma(1922). The binary128 sums add one value at a time "
      "from +0 (n - 1 = 7,679 roundings, u = 2^-113): gamma(7679) * sum|x|. "
      "Where flush-to-zero changed a result, each addition may have lost "
      "less than 2^-1022 more (and each subnormal value, under "
      "denormals-are-zero): that term is added. A-posteriori bounds: each "
      "addition's rounding error is at most u times its result, so |error| "
      "<= u * the sum of the magnitudes of every addition's result, plus "
      "2^-1022 for each number flushed to zero. After an overflow no bound "
      "holds.",
      kColumns);
  out.add("");
  add_second_reading(out, a);
  out.add("");
  out.add("Floating-point environment:");
  out.add_paragraph("processor: " + classification_words(a), kColumns, 2);
  out.add("  flush-to-zero " + on_off(a.flush_to_zero) +
          ", denormals-are-zero " + on_off(a.denormals_are_zero));
  out.add("  subnormal values: " + std::to_string(a.first.subnormals) +
          " in the first reading, " + std::to_string(a.second.subnormals) +
          " in the second");
  // An empty list of changes means clearing both flags would change no binary64 result. Otherwise
  // each change is shown as "label: with -> without".
  if (a.gradual_underflow_changes.empty()) {
    out.add("  with gradual underflow (neither flag) every binary64 result"
            " would be the same");
  } else {
    out.add("  with gradual underflow (neither flag) these binary64 results"
            " would differ:");
    for (const RunAnalysis::Change &c : a.gradual_underflow_changes)
      out.add("    " + std::string(c.label) + ": " + shortest_text(c.with) +
              " -> " + shortest_text(c.without));
  }
  return out.text;
}

// ----------------------------------------------------------------- JSON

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

// An empty reason is JSON null, so "no reason" and "a reason" are never both present as strings.
std::string json_reason(const std::string &reason) {
  return reason.empty() ? "null" : json_string(reason);
}

std::string json_bool(bool b) { return b ? "true" : "false"; }

std::string json_count(int n) { return std::to_string(n); }

// One result as a single-line JSON object. value, hex, error and labels are strings; ulps and the
// bounds are unquoted numbers from number_text or significant_text, or null.
std::string result_json(const ResultAnalysis &r, int rank) {
  // ulps is a number only when an error exists and no reason forbids ulps; otherwise null, with
  // ulps_reason saying why.
  const bool ulps = r.error && r.no_ulps == NoUlps::none;
  return "{\"label\": " + json_string(r.label) +
         ", \"value\": " + json_string(value_text(r)) +
         ", \"hex\": " + json_string(hex_of(r)) +
         ", \"error\": " + (r.error ? json_string(error_text(r)) : "null") +
         ", \"ulps\": " + (ulps ? ulps_text(r) : "null") +
         ", \"ulps_reason\": " + json_reason(no_ulps_reason(r)) +
         ", \"correctly_rounded\": " + json_bool(r.correctly_rounded) +
         ", \"bound\": " + (r.a_priori ? bound_text(*r.a_priori) : "null") +
         ", \"bound_reason\": " + json_reason(no_bound_reason(r)) +
         ", \"bound_magnitudes\": " + json_string(magnitudes_used(r)) +
         ", \"bound_flush_to_zero_terms\": " + json_count(r.flush_terms) +
         ", \"a_posteriori_bound\": " +
         (r.a_posteriori ? bound_text(*r.a_posteriori) : "null") +
         ", \"a_posteriori_flush_events\": " + json_count(r.flush_events) +
         ", \"flush_to_zero_changed\": " + json_bool(r.flush_changed) +
         ", \"rank\": " + json_count(rank) + ", \"precision\": " +
         json_string(r.binary128 ? "binary128" : "binary64") +
         ", \"visit\": " + json_string(visit_of(r.label)) +
         ", \"second_reading\": " + json_bool(r.second_reading) + "}";
}

// The count of values not read as nearest, or null when the tokens are unknown.
std::string not_nearest_json(const ReadingAnalysis &r) {
  return r.tokens_known ? json_count(r.not_nearest) : "null";
}

} // namespace

// The top object's members go in a fixed order, two-space indented, with LF line ends. The members
// from the caller come last, after a comma added here.
std::string explanation_json(const RunAnalysis &a,
                             const std::vector<std::string> &report_lines,
                             const std::string &more_members) {
  const ReadingAnalysis &one = a.first, &two = a.second;
  // The report lines become a string array with a comma after every element but the last.
  std::string out = "{\n  \"report\": [\n";
  for (std::size_t k = 0; k < report_lines.size(); ++k)
    out += "    " + json_string(report_lines[k]) +
           (k + 1 < report_lines.size() ? ",\n" : "\n");
  out += "  ],\n";
  out += "  \"exact_sum\": " +
         (is_finite(one.all) ? json_string(exact_decimal(one.all)) : "null") +
         ",\n";
  out += "  \"exact_sum_second_reading\": " +
         (is_finite(two.all) ? json_string(exact_decimal(two.all)) : "null") +
         ",\n";
  // correctly_rounded_sum and its hex are null both when no exact sum exists and when it lies
  // beyond the range.
  const bool answer = is_finite(one.all) && !one.beyond_range;
  out += "  \"correctly_rounded_sum\": " +
         (answer ? json_string(shortest_text(one.rounded)) : "null") +
         ",\n  \"correctly_rounded_sum_hex\": " +
         (answer ? json_string(hex_text(one.rounded)) : "null") +
         ",\n  \"exact_sum_beyond_binary64_range\": " +
         json_bool(one.beyond_range) + ",\n";
  // The inverse of the ranking. ranking {2, 0, 1} gives rank[2] = 1, rank[0] = 2 and rank[1] = 3.
  // A result absent from the ranking keeps rank 0.
  std::vector<int> rank(a.results.size());
  for (std::size_t k = 0; k < a.ranking.size(); ++k)
    rank[static_cast<std::size_t>(a.ranking[k])] = static_cast<int>(k) + 1;
  out += "  \"results\": [\n";
  for (std::size_t k = 0; k < a.results.size(); ++k)
    out += "    " + result_json(a.results[k], rank[k]) +
           (k + 1 < a.results.size() ? ",\n" : "\n");
  // The ranking again, as the labels in rank order.
  out += "  ],\n  \"ranking\": [";
  for (std::size_t k = 0; k < a.ranking.size(); ++k)
    out += (k == 0 ? "" : ", ") +
           json_string(a.results[static_cast<std::size_t>(a.ranking[k])].label);
  out += "],\n";
  // The condition number is an unquoted 3-digit number only in the none case. For every other case
  // it is null and its words go into condition_number_reason.
  const bool condition = a.no_condition == NoCondition::none;
  out += "  \"condition_number\": " +
         (condition
              ? significant_text(
                    approximate_decimal(a.condition, a.condition_exponent), 3)
              : "null") +
         ",\n  \"condition_number_reason\": " +
         (condition ? "null" : json_string(condition_text(a))) + ",\n";
  out +=
      "  \"sign_split_dropped_nans\": " + json_count(a.sign_split_nans) + ",\n";
  out +=
      "  \"values_not_nearest\": {\"first_reading\": " + not_nearest_json(one) +
      ", \"second_reading\": " + not_nearest_json(two) +
      ", \"largest_ulps\": " +
      std::to_string(std::max(one.largest_steps, two.largest_steps)) + "},\n";
  // same_file has three states: true, false, or null when it is not known.
  out += "  \"second_reading_same_file\": " +
         (a.same_file ? json_bool(*a.same_file) : std::string("null")) + ",\n";
  out += "  \"second_reading_differences\": [";
  // Each difference object is preceded by "\n" if first and ",\n" otherwise, so no trailing comma
  // appears.
  for (std::size_t k = 0; k < a.differences.size(); ++k) {
    const ReadingDifference &d = a.differences[k];
    const bool in_range = ulps_in_range(d);
    out += (k == 0 ? "\n" : ",\n");
    out += "    {\"record\": " + std::to_string(d.record) +
           ", \"position\": " + std::to_string(d.position) +
           ", \"token\": " + json_string(d.token) +
           ", \"first_hex\": " + json_string(bits_hex(d.first)) +
           ", \"second_hex\": " + json_string(bits_hex(d.second)) +
           ", \"ulps\": " + (in_range ? difference_ulps(d) : "null") +
           ", \"ulps_reason\": " +
           (in_range       ? "null"
            : d.difference ? "\"beyond the binary64 range\""
                           : "\"not a finite number\"") +
           ", \"same_token\": " + json_bool(d.same_token) + "}";
  }
  // An empty list closes as "[]" on one line; a filled one closes on its own indented line.
  out += a.differences.empty() ? "],\n" : "\n  ],\n";
  out += "  \"second_reading_difference_count\": " +
         std::to_string(a.differences.size()) + ",\n";
  out += "  \"second_reading_other_token_count\": " +
         json_count(a.other_token_differences) + ",\n";
  out += "  \"second_reading_exact_difference\": " +
         (a.exact_difference ? json_string(exact_decimal(*a.exact_difference))
                             : "null") +
         ",\n";
  out += "  \"environment\": {\"processor_level\": " +
         std::to_string(a.processor_level) +
         ", \"processor_classification\": " +
         json_string(classification_words(a)) +
         ", \"flush_to_zero\": " + json_bool(a.flush_to_zero) +
         ", \"denormals_are_zero\": " + json_bool(a.denormals_are_zero) +
         ", \"subnormal_values\": {\"first_reading\": " +
         std::to_string(one.subnormals) +
         ", \"second_reading\": " + std::to_string(two.subnormals) + "}}";
  // more_members must already be indented and carry no trailing comma. The comma before it is
  // added only when it is non-empty.
  if (!more_members.empty())
    out += ",\n" + more_members;
  // The document ends with the closing brace and a final LF.
  return out + "\n}\n";
}

// ----------------------------------------------------------------- plot

namespace {

// Numbers of the picture, by our own code (the same digits everywhere).
std::string fixed2(double v) { return fixed_text(v, 2); }

// Series colours by index, taken modulo 6. A seventh series reuses the first colour.
constexpr const char *kColours[] = {"#1f77b4", "#d62728", "#2ca02c",
                                    "#9467bd", "#ff7f0e", "#8c564b"};

// sum_row's legend entry stands for sum_col too. Other series show their precision.
std::string legend_label(const PlotSeries &s) {
  if (s.label == "sum_row")
    return "sum_row = sum_col (binary64, one visit)";
  return s.label + (s.binary128 ? " (binary128)" : " (binary64)");
}

} // namespace

// The plot's coordinates are fixed: plot area x 100..660 and y 50..450. The legend sits at x 680
// and later. An optional methods panel is appended below, and the canvas height grows to hold it.
std::string explanation_svg(const RunAnalysis &a,
                            const MethodComparison *methods) {
  // The plot area and the axis: errors in the plot's unit on the
  // symmetric logarithmic scale of plot_axis.hpp, to the decade at or
  // above the largest finite error or bound.
  constexpr double left = 100, right = 660, top = 50, bottom = 450;
  // The width is fixed at 980. The base height of 520 leaves room under the plot area for the axis
  // labels.
  constexpr double width = 980;
  double height = 520;
  double panel_height = 0.0;
  // methods_svg receives the first panel's height and the width, and reports its own height
  // through panel_height, which is added to the canvas height next.
  const std::string panel =
      methods ? methods_svg(*methods, height, width, panel_height) : "";
  height += panel_height;
  // The scale covers the largest finite magnitude among all series errors and the band. Non-finite
  // values are left out so they cannot blow up the axis.
  double largest = 0.0;
  for (const PlotSeries &s : a.series)
    for (const double v : s.errors)
      if (std::isfinite(v))
        largest = std::max(largest, std::fabs(v));
  for (const double b : a.band)
    if (std::isfinite(b))
      largest = std::max(largest, b);
  // axis_position(v) / decades runs from -1 to 1, so y_of maps it to bottom..top around middle =
  // 250. A value at +decades lands on top = 50.
  const int decades = axis_decades(largest);
  const double middle = (top + bottom) / 2, half = (bottom - top) / 2;
  const auto x_of = [&](int n) {
    // Values visited map linearly: n = 0 is at x 100 and n = kDatasetSize at x 660.
    return left + (right - left) * n / kDatasetSize;
  };
  const auto y_of = [&](double v) {
    return middle - half * axis_position(v) / decades;
  };

  // Every number goes through fixed_text, so the width prints as "980.00" on every target.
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
  // The band: sum_row's a-posteriori bound, either side of zero.
  if (!a.band.empty()) {
    // Upper points are appended left to right, and lower points are prepended, so lower runs right
    // to left. Starting at (left, middle), the polygon goes out along the upper edge and back
    // along the lower edge. It stops at the first non-finite band value.
    std::string upper, lower;
    for (std::size_t p = 0; p < a.band.size(); ++p) {
      if (!std::isfinite(a.band[p]))
        break;
      // Band entry p lies after (p + 1) * 120 values; p = 0 is at 120.
      const std::string x = fixed2(x_of(static_cast<int>((p + 1) * 120)));
      upper += " " + x + "," + fixed2(y_of(a.band[p]));
      lower = " " + x + "," + fixed2(y_of(-a.band[p])) + lower;
    }
    out += "<polygon fill=\"#dddddd\" stroke=\"none\" points=\"" +
           fixed2(left) + "," + fixed2(middle) + upper + lower + "\"/>\n";
  }
  // Axes, grid and ticks at 0, +-1, +-10, ... units.
  out += "<g stroke=\"black\" stroke-width=\"1\" fill=\"none\">\n";
  out += "<rect x=\"" + fixed2(left) + "\" y=\"" + fixed2(top) + "\" width=\"" +
         fixed2(right - left) + "\" height=\"" + fixed2(bottom - top) +
         "\"/>\n";
  out += "</g>\n<g font-family=\"sans-serif\" font-size=\"12\">\n";
  // With at most 5 decades every decade gets a tick. Otherwise ticks fall every (decades + 4) / 5
  // decades; for example, 12 decades give step 3 and ticks at -12, -9, ..., 12.
  const int step = decades <= 5 ? 1 : (decades + 4) / 5;
  for (int k = -decades; k <= decades; ++k) {
    if (k % step != 0)
      continue;
    // The zero line is drawn darker (#999999) than the other grid lines (#eeeeee). tick_label(k)
    // names each line.
    const double y = middle - half * k / decades;
    out += "<line x1=\"" + fixed2(left) + "\" y1=\"" + fixed2(y) + "\" x2=\"" +
           fixed2(right) + "\" y2=\"" + fixed2(y) + "\" stroke=\"" +
           (k == 0 ? "#999999" : "#eeeeee") + "\"/>\n";
    out += "<text x=\"" + fixed2(left - 6) + "\" y=\"" + fixed2(y + 4) +
           "\" text-anchor=\"end\">" + tick_label(k) + "</text>\n";
  }
  // Labels of values visited at 0, 1000, ..., 7000.
  for (int n = 0; n <= 7000; n += 1000)
    out += "<text x=\"" + fixed2(x_of(n)) + "\" y=\"" + fixed2(bottom + 18) +
           "\" text-anchor=\"middle\">" + std::to_string(n) + "</text>\n";
  out += "<text x=\"" + fixed2((left + right) / 2) + "\" y=\"" +
         fixed2(bottom + 40) +
         "\" text-anchor=\"middle\">values visited (a point after every"
         " 120)</text>\n";
  // The unit is either one ulp of the exact sum or, when there is none, the ulp of sum|x|. The
  // axis title says which.
  const std::string unit = "2^" + std::to_string(a.plot_unit_exponent);
  out += "<text transform=\"translate(24 " + fixed2(middle) +
         ") rotate(-90)\" text-anchor=\"middle\">" +
         (a.plot_unit_is_ulp
              ? "error in ulps of the exact sum (1 ulp = " + unit + ")"
              : "error in units of " + unit + " (the ulp of sum|x|)") +
         ", symmetric log scale</text>\n";
  out += "</g>\n";
  // One polyline per order (binary128 dashed), and a marker where its
  // running result stops being a number.
  for (std::size_t k = 0; k < a.series.size(); ++k) {
    const PlotSeries &s = a.series[k];
    const std::string colour = kColours[k % 6];
    std::string points;
    // Non-finite errors are skipped; the polyline continues from the last finite point to the next
    // one.
    for (std::size_t p = 0; p < s.errors.size(); ++p) {
      if (!std::isfinite(s.errors[p]))
        continue;
      if (!points.empty())
        points += ' ';
      points += fixed2(x_of(static_cast<int>((p + 1) * 120))) + "," +
                fixed2(y_of(s.errors[p]));
    }
    out += "<polyline fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"1.5\"" +
           (s.binary128 ? " stroke-dasharray=\"6 3\"" : "") + " points=\"" +
           points + "\"/>\n";
    // non_finite_at of 0 means the running result stayed a number. Otherwise a cross marks that
    // count: at the middle for a NaN, at the top for +inf, at the bottom for -inf.
    if (s.non_finite_at > 0) {
      const double x = x_of(s.non_finite_at);
      // A NaN is the only value unequal to itself.
      const bool nan = s.non_finite_value != s.non_finite_value;
      const double y = nan ? middle : s.non_finite_value > 0 ? top : bottom;
      out += "<path d=\"M " + fixed2(x - 5) + " " + fixed2(y - 5) + " L " +
             fixed2(x + 5) + " " + fixed2(y + 5) + " M " + fixed2(x - 5) + " " +
             fixed2(y + 5) + " L " + fixed2(x + 5) + " " + fixed2(y - 5) +
             "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
    }
  }
  // The legend.
  out += "<g font-family=\"sans-serif\" font-size=\"12\">\n";
  for (std::size_t k = 0; k < a.series.size(); ++k) {
    // Legend rows are 22 apart, starting at y = 60; each row repeats the series' colour and dash
    // style.
    const double y = top + 10 + 22 * static_cast<double>(k);
    out += "<line x1=\"680\" y1=\"" + fixed2(y) + "\" x2=\"710\" y2=\"" +
           fixed2(y) + "\" stroke=\"" + kColours[k % 6] +
           "\" stroke-width=\"2\"" +
           (a.series[k].binary128 ? " stroke-dasharray=\"6 3\"" : "") + "/>\n";
    out += "<text x=\"718\" y=\"" + fixed2(y + 4) + "\">" +
           legend_label(a.series[k]) + "</text>\n";
  }
  // The band swatch and the sum_col note follow the last series row.
  const double y = top + 10 + 22 * static_cast<double>(a.series.size());
  out += "<rect x=\"680\" y=\"" + fixed2(y - 6) +
         "\" width=\"30\" height=\"12\" fill=\"#dddddd\"/>\n";
  out += "<text x=\"718\" y=\"" + fixed2(y + 4) +
         "\">sum_row's a-posteriori bound</text>\n";
  out += "<text x=\"680\" y=\"" + fixed2(y + 26) +
         "\">sum_col visits as sum_row: drawn as one</text>\n";
  // Where a running result stops being a number (the crosses).
  double below = y + 52;
  for (std::size_t k = 0; k < a.series.size(); ++k) {
    const PlotSeries &s = a.series[k];
    if (s.non_finite_at == 0)
      continue;
    const bool nan = s.non_finite_value != s.non_finite_value;
    out += "<text x=\"680\" y=\"" + fixed2(below) + "\" fill=\"" +
           kColours[k % 6] + "\">x " + s.label + ": " +
           (nan                      ? "NaN"
            : s.non_finite_value > 0 ? "+inf"
                                     : "-inf") +
           " after " + std::to_string(s.non_finite_at) + "</text>\n";
    below += 18;
  }
  // The methods panel, when there is one, goes inside the same svg element after the plot.
  out += "</g>\n" + panel + "</svg>\n";
  return out;
}

} // namespace sshsum
