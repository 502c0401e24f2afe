#pragma once

// The order-invariant real-to-integer sum of
//   R. Hallberg, A. Adcroft, "An order-invariant real-to-integer conversion
//   sum", Parallel Computing 40 (2014) 140-143.
// Each value is converted to N = 6 signed 64-bit integers ("limbs") of
// M = 46 bits each, a fixed-point number with the radix point after the
// third limb: limb j (0 = most significant) counts units of 2^(46 (2 - j)),
// from 2^92 down to 2^-138. The integers are summed; integer addition is
// associative, so the sum, once its carries are propagated into a unique
// form, does not depend on the order of the values or on how they were
// split into parts and merged. The sum is converted back to binary64 at
// the end.
//
// Range and resolution (the paper's parameters):
//   - a value must satisfy |x| < 2^138 (46 bits in the top limb of units
//     2^92); a larger magnitude, a NaN or an infinity cannot be converted,
//     and the sum then has no result;
//   - the conversion keeps |x| to a multiple of 2^-138 and drops the bits
//     below, as the paper's conversion does (each limb is the integer part
//     of what remains, scaled): x becomes sign(x) * floor(|x| * 2^138) *
//     2^-138, a rounding toward zero. Values below 2^-138 in magnitude
//     count as zero.
//   - each conversion adds less than 2^46 to every limb, so 2^(63-46) - 1 =
//     131,071 values can be added before the carries between limbs must be
//     propagated (the paper's limit). This state propagates them after
//     every 65,536 values, when it merges and when it gives its result, so
//     that the top limb, never carried out of, keeps room for a sum of up
//     to 2^154 in magnitude: a sum that reaches 2^154 where the carries
//     are propagated has no result. Only this check can depend on the
//     order, and only for more than 65,536 values whose running sum
//     reaches 2^154 at a carry step and comes back below it at the end.
// The conversion back rounds the exact integer sum once, to nearest with
// ties to even (the paper sums the limbs in binary64, which can round more
// than once; the correctly rounded form is as simple here). Every sum of
// in-range values with a result lies within 2^-138 .. 2^154 when not zero,
// so the result
// is finite, normal and exact up to that one rounding: for n values of
// exact sum T, |result - T| <= n 2^-138 + 2^-53 |result|.
//
// Nothing here depends on the floating-point environment but the
// conversion of a value to limbs (scalings by powers of two and exact
// subtractions in binary64, rounding to nearest, gradual underflow); the
// limbs are int64 and the result is put together from its bits.

#include <cstdint>
#include <optional>
#include <span>

namespace sshsum {

inline constexpr int kFixedPointLimbs = 6;                // N
inline constexpr int kFixedPointLimbBits = 46;            // M
inline constexpr int kFixedPointRangeExponent = 138;      // |x| < 2^138
inline constexpr int kFixedPointResolutionExponent = 138; // multiples of 2^-138
inline constexpr std::uint32_t kFixedPointValuesBetweenCarries = 1u << 16;
inline constexpr int kFixedPointSumRangeExponent = 154; // |sum| < 2^154

struct FixedPointSum {
  // The sum in units of 2^-138, limb j counting units of 2^(46 (5 - j))
  // of those; after normalise(), limbs 1..5 lie in [0, 2^46) and limb 0
  // carries the sign (two's complement in radix 2^46).
  std::int64_t limbs[kFixedPointLimbs] = {};
  // A value was NaN, an infinity or of magnitude 2^138 or more, or the sum
  // reached 2^154 in magnitude: no result.
  bool out_of_range = false;
  // The values added since the carries were last propagated.
  std::uint32_t count = 0;
};

// Adds one value's limbs (no carries).
void add(FixedPointSum &state, double x);
// Adds every value: the state of adding them one by one (the same limbs
// once normalised, the same carries and range checks), faster on long
// runs, whose values go through counters by exponent first.
void add(FixedPointSum &state, std::span<const double> values);

// state <- state + other, limb by limb, then normalise().
void merge(FixedPointSum &state, const FixedPointSum &other);

// Propagates the carries: the unique form described at `limbs`.
void normalise(FixedPointSum &state);

// The sum correctly rounded to binary64; empty when a value was out of
// range (or NaN or infinite) or the sum reached 2^154 in magnitude.
// A zero sum is +0.0.
std::optional<double> result(const FixedPointSum &state);

std::optional<double> fixed_point_sum(std::span<const double> values);

} // namespace sshsum
