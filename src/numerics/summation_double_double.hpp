#pragma once

// Double-double summation: the running sum kept as an unevaluated pair
// hi + lo of binary64 values, normalised so that hi = RN(hi + lo) (|lo| at
// most half an ulp of hi): about 106 bits. Adding x (DWPlusFP):
//   (s, e) = TwoSum(hi, x);  e = e + lo;  (hi, lo) = Fast2Sum(s, e);
// merging two states (AccurateDWPlusDW):
//   (s, e) = TwoSum(hi, other.hi);  (t, f) = TwoSum(lo, other.lo);
//   e = e + t;  (s, e) = Fast2Sum(s, e);  e = e + f;
//   (hi, lo) = Fast2Sum(s, e);
// A run of values (the method's function over a span, and `add` of a
// span) is summed in four lanes, each a pair of its own starting from
// zero: value i of the run is added to lane i mod 4 by the addition above,
// the lanes are merged as ((l0 + l1) + (l2 + l3)), and that pair is
// merged into the state. Each lane waits only on its own additions, so the
// four run side by side; the sum is still double-double arithmetic, but
// not the pair of adding the run's values to the state one at a time, and
// its bits may differ from that pair's.
// The result is hi + lo rounded to nearest, which is hi itself (Fast2Sum
// leaves hi = RN(hi + lo)); so it is the correctly rounded exact sum except
// when that lies within the pair's small error of a rounding boundary.
// Error (finite result, u = 2^-53, no overflow on the way): each addition
// of a value is within 2 u^2 of the exact sum it should give, each merge
// within 3 u^2 + 13 u^3 (Joldes, Muller, Popescu 2017), relative, so with
// n values, in lanes or not, and any merges (additions are exact below
// 2^-1022, so gradual underflow only helps)
//   |result - s| <= u |s| + 4 n u^2 sum|x|      (n u < 0.01)
// at most one ulp of the exact sum s plus a term that matters only under
// cancellation worse than 1/(n u). (In lanes: 2 u^2 ceil(n/4) sum|x| for
// the lanes and about 3 u^2 sum|x| for each of the merges that is not
// exact; merging pairs of one value each is exact.)
//
// Once hi + x (or hi + other.hi) is not finite, or the renormalisation
// overflows, the state becomes that value with lo = 0 and follows plain
// binary64 addition from there: the result is the infinity or NaN that
// plain summation gives, never a NaN made inside the error terms
// (inf - inf); in lanes, each lane and each merge follows that rule. An
// exact zero result is +0.0: hi is never -0.0.
//
// It computes in the default floating-point mode (summation_methods.hpp);
// the caller sets it.

#include <span>

namespace sshsum {

struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;
};

// One more value: DWPlusFP.
void add(DoubleDouble &state, double x);
// A run of values: summed in four lanes, merged, merged into the state
// (above); not the state of adding them one at a time.
void add(DoubleDouble &state, std::span<const double> values);
void merge(DoubleDouble &state, const DoubleDouble &other);
double result(const DoubleDouble &state);

// The result of the sum of nothing plus `values` as a run.
double double_double_sum(std::span<const double> values);

} // namespace sshsum
