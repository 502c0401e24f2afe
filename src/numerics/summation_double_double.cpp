// Double-double summation, built from error-free transformations:
//   - TwoSum: D. E. Knuth, The Art of Computer Programming vol. 2,
//     4.2.2, Theorem B (after O. Moller, "Quasi double-precision in
//     floating point addition", BIT 5, 1965): s = RN(a + b) and
//     e = a + b - s exactly, for any a, b, in six additions;
//   - Fast2Sum: T. J. Dekker, "A floating-point technique for extending
//     the available precision", Numer. Math. 18 (1971) 224-242: the same in
//     three additions when a's exponent is at least b's (or a = 0);
//   - the additions DWPlusFP (Algorithm 4) and AccurateDWPlusDW
//     (Algorithm 6) of M. Joldes, J.-M. Muller, V. Popescu, "Tight and
//     rigorous error bounds for basic building blocks of double-word
//     arithmetic", ACM Trans. Math. Softw. 44(2), 2017, with relative
//     errors at most 2 u^2 and 3 u^2 + 13 u^3 (see also J. R. Shewchuk,
//     "Adaptive precision floating-point arithmetic and fast robust
//     geometric predicates", Discrete Comput. Geom. 18, 1997).

#include "numerics/summation_double_double.hpp"

#include <cmath>
#include <cstddef>

namespace sshsum {
namespace {

struct Pair {
  double s; // RN(a + b)
  double e; // a + b - s, exactly
};

Pair two_sum(double a, double b) {
  const double s = a + b;
  const double a_rounded = s - b;         // the part of s that came from a
  const double b_rounded = s - a_rounded; // and from b
  const double a_error = a - a_rounded;
  const double b_error = b - b_rounded;
  return {s, a_error + b_error};
}

// |a| >= |b|, or a = 0, or a's exponent at least b's.
Pair fast_two_sum(double a, double b) {
  const double s = a + b;
  const double b_rounded = s - a;
  return {s, b - b_rounded};
}

// A state whose high part is not finite: it follows plain binary64
// addition from here, with nothing in the low part.
void set_not_finite(DoubleDouble &state, double hi) {
  state.hi = hi;
  state.lo = 0.0;
}

// TwoSum's result by Fast2Sum with the operands in order of magnitude
// (Fast2Sum is exact when |a| >= |b|; a NaN takes the second form, whose
// error no one reads): the same s, and the same exact error (it is
// unique), along a shorter chain of dependent additions from a to s's
// error, which is what a running sum waits for. Both forms are computed
// and one is chosen, without a branch that the signs and sizes of the
// values could make hard to foresee.
Pair ordered_two_sum(double a, double b) {
  // s is a + b as TwoSum forms it (a NaN's payload included).
  const double s = a + b;
  const double b_error = b - (s - a); // exact when |a| >= |b|
  const double a_error = a - (s - b); // exact when |b| >= |a|
  return {s, std::fabs(a) >= std::fabs(b) ? b_error : a_error};
}

// DWPlusFP without the rule for sums that are not finite: (hi, lo) + x
// renormalised, and hi + x itself in `plain`. When hi + x is not finite,
// the pair's high part is a NaN or an infinity too (the error terms meet
// inf - inf or an infinity): a sum that stops being finite never comes
// back.
DoubleDouble plus_value(const DoubleDouble &state, double x, double &plain) {
  // 1. hi + x and its error, exactly.
  const Pair s = ordered_two_sum(state.hi, x);
  plain = s.s;
  // 2. The low part joins the error, rounded: the method's one rounding.
  const double e = s.e + state.lo;
  // 3. Renormalise: hi = RN(s + e), lo its exact remainder (|s| dominates
  //    e here, as Joldes, Muller and Popescu show for Algorithm 4).
  const Pair z = fast_two_sum(s.s, e);
  return {z.s, z.e};
}

} // namespace

void add(DoubleDouble &state, double x) {
  // 1. The pair plus x. 2. Not finite (overflow, an infinity or a NaN): the
  //    plain sum, as recursive summation would have it: hi + x where that
  //    is not finite, else the renormalised sum that overflowed.
  double plain;
  const DoubleDouble sum = plus_value(state, x, plain);
  if (!std::isfinite(sum.hi)) {
    set_not_finite(state, std::isfinite(plain) ? sum.hi : plain);
    return;
  }
  state = sum;
}

void merge(DoubleDouble &state, const DoubleDouble &other) {
  // 1. The high parts, exactly, and the low parts, exactly. Not finite:
  //    the plain sum of the high parts.
  const Pair s = two_sum(state.hi, other.hi);
  if (!std::isfinite(s.s)) {
    set_not_finite(state, s.s);
    return;
  }
  const Pair t = two_sum(state.lo, other.lo);
  // 2. The high parts' error joins the low parts' sum (rounded), and a
  //    first renormalisation.
  const double c = s.e + t.s;
  const Pair v = fast_two_sum(s.s, c);
  if (!std::isfinite(v.s)) {
    set_not_finite(state, v.s);
    return;
  }
  // 3. The low parts' error joins what is left (rounded), and the final
  //    renormalisation.
  const double w = t.e + v.e;
  const Pair z = fast_two_sum(v.s, w);
  if (!std::isfinite(z.s)) {
    set_not_finite(state, z.s);
    return;
  }
  state.hi = z.s;
  state.lo = z.e;
}

double result(const DoubleDouble &state) {
  // hi + lo rounded to nearest. The state is normalised (hi = RN(hi + lo),
  // and lo = 0 when hi is not finite), so this is hi.
  return state.hi;
}

namespace {

constexpr std::size_t kLanes = 4;

// The lanes of a run, each one the state of its values added one at a
// time by `add`, value i into lane i mod kLanes. Without the rule for sums
// that are not finite: a lane whose high part ends finite never met one
// (plus_value), so it is the lane `add` gives; the caller takes the run
// again by `add` otherwise.
void lanes_of(std::span<const double> values, DoubleDouble (&lanes)[kLanes]) {
  const std::size_t whole = values.size() - values.size() % kLanes;
  double plain[kLanes];
  // 1. Every lane waits only on its own previous sum: kLanes independent
  //    chains of dependent additions.
  for (std::size_t i = 0; i < whole; i += kLanes)
    for (std::size_t j = 0; j < kLanes; ++j)
      lanes[j] = plus_value(lanes[j], values[i + j], plain[j]);
  // 2. The last values, into the first lanes.
  for (std::size_t j = 0; whole + j < values.size(); ++j)
    lanes[j] = plus_value(lanes[j], values[whole + j], plain[j]);
}

} // namespace

void add(DoubleDouble &state, std::span<const double> values) {
  // 1. The lanes, quickly; where one of them is not finite, again value by
  //    value with the rule for sums that are not finite.
  DoubleDouble lanes[kLanes] = {};
  lanes_of(values, lanes);
  bool finite = true;
  for (const DoubleDouble &lane : lanes)
    finite = finite && std::isfinite(lane.hi);
  if (!finite) {
    for (DoubleDouble &lane : lanes)
      lane = DoubleDouble{};
    for (std::size_t i = 0; i < values.size(); ++i)
      add(lanes[i % kLanes], values[i]);
  }
  // 2. The lanes merged as ((l0 + l1) + (l2 + l3)), then into the state.
  merge(lanes[0], lanes[1]);
  merge(lanes[2], lanes[3]);
  merge(lanes[0], lanes[2]);
  merge(state, lanes[0]);
}

double double_double_sum(std::span<const double> values) {
  DoubleDouble state;
  add(state, values);
  return result(state);
}

} // namespace sshsum
