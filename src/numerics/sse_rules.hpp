#pragma once

// The rules of the SSE2 binary64 operations the analysis uses, written out
// in portable code for processors without the SSE unit. Each function gives
// bit for bit what the instruction gives under MXCSR with rounding to
// nearest and every exception masked, with flush-to-zero and
// denormals-are-zero as `SseModes` says:
//   - denormals-are-zero: every subnormal operand is read as a zero of its
//     sign, before anything else (comparisons included);
//   - flush-to-zero: a subnormal result becomes a zero of its sign. A sum
//     of two binary64 values that lies in the subnormal range is exact (it
//     is a multiple of 2^-1074 below 2^-1022), so flushing the correctly
//     rounded sum afterwards is the same as the unit's flush of its tiny
//     result;
//   - NaN results: the first operand when it is a NaN, else the second,
//     made quiet; an invalid operation (infinity minus infinity) gives the
//     unit's default NaN, the negative quiet NaN 0xFFF8000000000000;
//   - MAXSD/MINSD a, b: a when a > b (a < b), otherwise b, so a NaN or an
//     equal value on either side delivers b.
// On x86 the tests check these rules against the unit itself.

#include "platform/processor_state.hpp"

#include <bit>
#include <cstdint>

namespace sshsum::sse {

struct Modes {
  bool flush_to_zero = false;
  bool denormals_are_zero = false;
};

inline Modes modes_of(std::uint32_t mxcsr) {
  return {(mxcsr & kMxcsrFlushToZero) != 0,
          (mxcsr & kMxcsrDenormalsAreZero) != 0};
}

inline constexpr std::uint64_t kSignBit = 0x8000000000000000u;
inline constexpr std::uint64_t kExponentBits = 0x7FF0000000000000u;
inline constexpr std::uint64_t kQuietBit = 0x0008000000000000u;
inline constexpr std::uint64_t kDefaultNaN = 0xFFF8000000000000u;

inline bool is_subnormal(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  return (bits & kExponentBits) == 0 && (bits & ~kSignBit) != 0;
}

inline bool is_nan(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & ~kSignBit;
  return bits > kExponentBits;
}

// A zero of the sign of `x`.
inline double signed_zero(double x) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & kSignBit);
}

// An operand as the unit reads it.
inline double operand(double x, Modes m) {
  return m.denormals_are_zero && is_subnormal(x) ? signed_zero(x) : x;
}

inline double quiet(double x) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) | kQuietBit);
}

// ADDSD a, b.
inline double add(double a, double b, Modes m) {
  a = operand(a, m);
  b = operand(b, m);
  const double sum = a + b; // IEEE addition, rounding to nearest
  if (is_nan(sum)) {
    if (is_nan(a))
      return quiet(a);
    if (is_nan(b))
      return quiet(b);
    return std::bit_cast<double>(kDefaultNaN);
  }
  return m.flush_to_zero && is_subnormal(sum) ? signed_zero(sum) : sum;
}

// MAXSD a, b and MINSD a, b.
inline double max(double a, double b, Modes m) {
  a = operand(a, m);
  b = operand(b, m);
  return a > b ? a : b;
}
inline double min(double a, double b, Modes m) {
  a = operand(a, m);
  b = operand(b, m);
  return a < b ? a : b;
}

// CMPGTSD x, 0 and CMPLTSD x, 0, each followed by an AND with x: x where the
// comparison holds, +0.0 elsewhere (the AND keeps the original bits of x).
inline double keep_positive(double x, Modes m) {
  return operand(x, m) > 0.0 ? x : 0.0;
}
inline double keep_negative(double x, Modes m) {
  return operand(x, m) < 0.0 ? x : 0.0;
}

} // namespace sshsum::sse
