#pragma once

// The ways of summing binary64 values that --methods compares, one file
// each (summation_<method>.hpp). Every method is a plain function over a
// span of values:
//   double <method>_sum(std::span<const double> values);
// and every method that can sum in parts and combine them (as processes
// of a parallel program do) also has an accumulator state S, a plain
// record that starts as the sum of nothing, with three free functions:
//   void add(S &state, double x);           // one more value
//   void merge(S &state, const S &other);   // state <- state + other
//   double result(const S &state);          // the sum, rounded once
// `merge` of the states of two parts gives the state of their union in the
// method's own arithmetic. Only fixed_point can have no result: its
// `result` and its function return std::optional<double>, empty when a
// value lay outside its range.
//
// Every method computes in the processor's default binary64 mode: rounding
// to nearest, gradual underflow (no flush-to-zero, no denormals-are-zero).
// The caller sets that mode; the error-free transformations the methods
// are built on are exact only there.

#include <span>

namespace sshsum {

enum class SummationMethod {
  recursive,     // one value at a time, in the order given
  pairwise,      // the pairwise sum of numpy.sum over a float64 array
  compensated,   // Kahan-Babuska-Neumaier
  double_double, // a (hi, lo) accumulator: Knuth's two-sum, Dekker's
                 // renormalisation
  binned,        // Ahrens, Demmel and Nguyen, K = 3 folds
  fixed_point,   // Hallberg and Adcroft, integer limbs
  exact,         // the exact sum rounded once to nearest
};
inline constexpr int kSummationMethodCount = 7;

// The state of a method with one: `values` added to the sum of nothing, in
// the order given, by the method's `add` of a run of values where it has
// one. For binned, fixed_point and exact that is the state of adding them
// one at a time, faster; double_double sums a run in four lanes
// (summation_double_double.hpp), which may differ in the last bits.
template <class State> State summed_state(std::span<const double> values) {
  State state{};
  if constexpr (requires { add(state, values); }) {
    add(state, values);
  } else {
    for (const double x : values)
      add(state, x);
  }
  return state;
}

} // namespace sshsum
