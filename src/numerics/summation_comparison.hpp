#pragma once

// The summation methods compared (the option --methods): every method of
// summation_methods.hpp run over the same values in the same set of
// orders, each result measured against the exact sum of the values, and
// each method's cost timed.
//
// The orders, over the values of a matrix of `records` rows of
// `per_record` values held in storage order:
//   storage                 the values as they are held;
//   reversed                the same backwards;
//   column by column        position-major: the first value of every
//                           record, then the second, ... (the transpose);
//   column by column reversed;
//   sign split              the values not below zero (zeros and NaNs
//                           among them), then the negative ones, each part
//                           summed by the method and the two combined;
//   four-way interleaved    the report's visit: four parts, value n in
//                           part n mod 4, combined as (0 + 2) + (1 + 3);
//   random 1..R             permutations drawn from the seed;
//   P blocks                for P in 2, 3, 4, 8, 16, 64, 120, 1024: P
//                           contiguous blocks of storage order (block b
//                           holds values b*N/P up to (b+1)*N/P).
// An order of several parts sums each part by the method and combines the
// parts' results in a binary tree over neighbours ((0 + 1) + (2 + 3)),
// ..., an odd last one carried up a level), as processes would: a method
// with an accumulator state merges the states and rounds once at the end;
// the others add the parts' sums as binary64.
//
// Everything runs in the processor's default binary64 mode (rounding to
// nearest, gradual underflow), which the caller sets.

#include "numerics/exact_sum.hpp"
#include "numerics/summation_methods.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sshsum {

struct ComparisonSetting {
  int records = 0;    // rows of the matrix
  int per_record = 0; // values in each row
  int random_orders = 100;
  std::uint64_t seed = 1;
  int timing_repeats = 11; // timings of each method, of which the median
};

// A result's error in ulps of the correctly rounded exact sum: `text` the
// exact value as a decimal (exact_decimal's form), `approximate` the same
// rounded to binary64 (for ranking and drawing).
struct UlpError {
  std::string text;
  double approximate = 0.0;
};

struct MethodSpread {
  SummationMethod method = SummationMethod::recursive;
  // The result in storage order; none when the values are outside the
  // method's range (fixed_point).
  std::optional<double> storage;
  std::optional<UlpError> storage_error; // none: no result, or no ulp
  // Every order's result, in the order of MethodComparison::order_names.
  std::vector<std::optional<double>> results;
  int distinct = 0;  // distinct bit patterns among the results
  int no_result = 0; // orders without a result
  // The smallest and the largest error over the orders (of the smallest
  // and the largest result); none when some order gave no finite result,
  // or there is no ulp.
  std::optional<UlpError> least_error, greatest_error;
  // Every order gave a result, and all have the same bits.
  bool same_bits = false;
  // The median of the timed runs in storage order, per value.
  double nanoseconds_per_value = 0.0;
};

struct MethodComparison {
  std::vector<std::string> order_names;
  std::size_t value_count = 0;
  int random_orders = 0;
  std::uint64_t seed = 0;
  // The exact sum, and its binary64 rounding as math.fsum gives it (NaN or
  // an infinity when the values hold such); the ulp of the errors is
  // 2^ulp_exponent, the ulp of the rounding. There is no ulp (errors are
  // not measured) when the exact sum is not finite or is zero or beyond
  // the binary64 range.
  ExactSum exact;
  double correctly_rounded = 0.0;
  std::optional<int> ulp_exponent;
  // One per method, ranked: the smallest largest |error| over all orders
  // first; methods without a measured error last, in their own order.
  std::vector<MethodSpread> methods;
};

// The error of a finite `result` in the comparison's ulps; none when the
// comparison has no ulp.
std::optional<UlpError> error_in_ulps(double result, const MethodComparison &c);

// A comparison that holds only its reference, from the exact sum of the
// values: `exact`, `correctly_rounded` and `ulp_exponent` set as the
// comparison sets them, so that error_in_ulps can measure results against
// it (as sshsum-mpi does for its global sums).
MethodComparison comparison_reference(const ExactSum &exact);

// The comparison over `values` (records * per_record of them, in storage
// order).
MethodComparison compare_summation_methods(std::span<const double> values,
                                           const ComparisonSetting &setting);

// The method's name as the output prints it ("double_double").
const char *method_name(SummationMethod method);

} // namespace sshsum
