#pragma once

// The numbers of the explanation of a run (the options --explain, --json
// and --plot): the exact sums of both readings, each result's error against
// the exact sum of the values it summed, in ulps, the ranking of the
// results, the a-priori and a-posteriori error bounds, the condition
// number, the values that were read other than as the nearest binary64,
// the values that the second reading gave differently, the effect of
// flush-to-zero, and the growth of the error along each visiting order.
// Computed after the run from both matrices and the results; nothing here
// is on the path of a run without the options. report/explanation lays
// them out.
//
// Every number is exact (exact_sum.hpp), an upper bound rounded up from
// exact integers, or a binary64 approximation used only for drawing. The
// caller runs this with rounding to nearest and gradual underflow; the
// run's flush-to-zero and denormals-are-zero are followed in software
// (sse_rules.hpp) where a result depends on them.

#include "numerics/binary128.hpp"
#include "numerics/dataset_array.hpp"
#include "numerics/exact_sum.hpp"
#include "numerics/sum_results.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sshsum {

// The token of each element of a reading, in storage order, kept in one
// buffer: element n's text is `size[n]` bytes of `bytes` from `start[n]`
// (size 0: no number reached it). Empty when the tokens are unknown.
struct ReadingTokens {
  std::string bytes;
  std::vector<std::uint32_t> start, size;
  bool known() const {
    return size.size() == static_cast<std::size_t>(kDatasetSize);
  }
  std::string_view at(std::size_t n) const {
    return {bytes.data() + start[n], size[n]};
  }
};

// What the run knows beyond its two matrices and its results.
struct RunFacts {
  unsigned processor_level = 0;
  bool flush_to_zero = false;      // in force for the binary64 sums
  bool denormals_are_zero = false; // likewise
  ReadingTokens first_tokens, second_tokens;
  // Whether the second reading read the file the first one read (by file
  // identity); none when unknown.
  std::optional<bool> second_reading_same_file;
};

// A number that is at most m * 2^exponent (m = 0: zero).
struct UpperBound {
  std::uint64_t m = 0;
  int exponent = 0;
};

// The values a result summed: all of a reading's, or one sign's.
enum class SummedValues { all, positive, negative };

// Why a result's error has no count of ulps.
enum class NoUlps {
  none,
  no_error,     // the result or the exact sum is not a number
  exact_zero,   // the exact sum is zero: it has no ulp
  beyond_range, // the exact sum lies beyond the binary64 range
  too_large,    // the count itself lies beyond the binary64 range
};

// Why a result has no error bound.
enum class NoBound {
  none,
  special_values, // a NaN or an infinity among the values it summed
  overflow,       // a sum went beyond the binary64 range
};

struct ResultAnalysis {
  const char *label = "";
  bool binary128 = false;
  bool second_reading = false;
  SummedValues summed = SummedValues::all;
  double value = 0.0; // a binary64 result
  Binary128 value128; // a binary128 result
  // result - exact sum of the values it summed; none when either is not a
  // number.
  std::optional<ExactSum> error;
  // The error in ulps of that exact sum's binary64 rounding is error *
  // 2^-ulp_exponent, when no_ulps is none.
  int ulp_exponent = 0;
  NoUlps no_ulps = NoUlps::none;
  // binary64: the result is the exact sum rounded once; binary128: it is
  // the exact sum.
  bool correctly_rounded = false;
  int precision = 53; // u = 2^-precision
  int depth = 0;      // roundings a value passes through at most: gamma(depth)
  int additions = 0;  // additions that make the result
  // Flush-to-zero or denormals-are-zero gave another result than gradual
  // underflow would have.
  bool flush_changed = false;
  // The bounds of |error|, none when no_bound says why. The a-priori one is
  // gamma(depth) * (sum of the magnitudes of the values it summed), plus
  // additions * 2^-1022 (and 2^-1022 for each operand denormals-are-zero
  // may read as zero) when flush_changed; the a-posteriori one is u * (sum
  // of the magnitudes of every addition's result), plus 2^-1022 for each
  // result flushed and each operand read as zero (flush_events).
  std::optional<UpperBound> a_priori, a_posteriori;
  NoBound no_bound = NoBound::none;
  int flush_terms = 0; // the count of 2^-1022 in the a-priori bound
  int flush_events = 0;
};

struct ReadingAnalysis {
  ExactSum all, positive, negative, magnitude, negative_magnitude;
  double rounded = 0.0;      // `all` correctly rounded to binary64
  bool beyond_range = false; // a finite exact sum beyond binary64
  int nans = 0;
  int subnormals = 0;
  // The values read other than as the nearest binary64 of their token:
  // their count and the largest distance, in steps between neighbouring
  // binary64 values; tokens_known is false when the tokens are unknown.
  bool tokens_known = false;
  int not_nearest = 0;
  std::uint64_t largest_steps = 0;
};

struct ReadingDifference {
  int record = 0;   // 1..64
  int position = 0; // 1..120
  std::string token, first_token;
  double first = 0.0, second = 0.0;
  bool same_token = true; // the two readings read the same text here
  // second - first, and the ulp exponent of the first; none when either is
  // not finite.
  std::optional<ExactSum> difference;
  int ulp_exponent = 0;
};

// The condition number sum|x| / |sum x| as m * 2^exponent (1 <= m < 2 or
// so: a ratio of two normal numbers), or why there is none.
enum class NoCondition { none, no_exact_sum, all_zero, cancel, beyond_range };

struct PlotSeries {
  std::string label;
  bool binary128 = false;
  // After every 120 values visited: the error of the running result
  // against the exact sum of the values visited so far, in units of
  // 2^plot_unit_exponent (NaN where there is none).
  std::vector<double> errors;
  // The count of values visited when the running result first was not a
  // finite number (0: never), and that result.
  int non_finite_at = 0;
  double non_finite_value = 0.0;
};

struct RunAnalysis {
  ReadingAnalysis first, second;
  std::vector<ResultAnalysis> results; // the report's 11, in its order
  std::vector<int> ranking; // indices into results, the smallest error first
  double condition = 0.0;   // m of the condition number
  int condition_exponent = 0;
  NoCondition no_condition = NoCondition::none;
  int sign_split_nans = 0; // NaN values that sum_plus and sum_minus leave out
  std::optional<bool> same_file;
  std::vector<ReadingDifference> differences; // every one, storage order
  int other_token_differences = 0;
  std::optional<ExactSum> exact_difference;  // exact2 - exact1
  std::optional<ExactSum> report_difference; // sum_row_10 - sum_row
  unsigned processor_level = 0;
  bool flush_to_zero = false, denormals_are_zero = false;
  // The binary64 results that gradual underflow would change: label, the
  // run's result, gradual underflow's.
  struct Change {
    const char *label;
    double with, without;
  };
  std::vector<Change> gradual_underflow_changes;
  std::vector<PlotSeries> series;
  int plot_unit_exponent = 0;
  bool plot_unit_is_ulp = false; // of the exact sum; else of sum|x|
  // The a-posteriori bound of sum_row's running result after every 120
  // values, in the plot's unit.
  std::vector<double> band;
};

RunAnalysis analyse_run(const DatasetArray &first, const DatasetArray &second,
                        const SumResults &results, const RunFacts &facts);

} // namespace sshsum
