#pragma once

// The final rounding shared by the integer and long paths: an exact binary
// value y * 2^exponent, plus a flag for nonzero bits already lost below y,
// rounded to the nearest binary64 value, ties to even, subnormals included.

#include "numerics/wide_integer.hpp"

#include <cstdint>

namespace sshsum {

inline constexpr std::uint64_t kBinary64Infinity = 0x7FF0000000000000;
inline constexpr std::uint64_t kBinary64Sign = 0x8000000000000000;

struct RoundedBinary64 {
  std::uint64_t bits; // the magnitude's bit pattern; infinity on overflow
  bool overflow;      // the rounded value reached 2^1024
};

RoundedBinary64 round_to_binary64(UInt128 y, int exponent,
                                  bool sticky) noexcept;

// The same for a y whose top bit is bit 127 or 126 (the product of two
// 64-bit integers with their top bits set), when the result is a normal
// number: the 53 bits kept, the guard bit and the bits below it all lie in
// fixed places of y's two words. Any other result (subnormal, infinity, or
// a carry that reaches 2^1024) is left to round_to_binary64, which gives
// the same bits for every y.
inline RoundedBinary64 round_product_to_binary64(UInt128 y, int exponent,
                                                 bool sticky) noexcept {
  const std::uint64_t high = high_word(y);
  const int top = static_cast<int>(high >> 63); // 1: bit 127 set, 0: bit 126
  const int x = 126 + top + exponent;           // the weight of the top bit
  if (x < -1022 || x > 1022)
    return round_to_binary64(y, exponent, sticky);
  // Kept: bits 63..11 of the high word (top at 127) or 62..10 (top at 126).
  const int drop = 10 + top;
  const std::uint64_t significand = high >> drop;
  const std::uint64_t guard = (high >> (drop - 1)) & 1;
  const std::uint64_t below =
      sticky | ((high & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0) |
      (low_word(y) != 0);
  // Up by one when the guard bit is set and sticky or the kept value is odd;
  // a carry to 2^53 moves into the exponent field.
  return {(static_cast<std::uint64_t>(x + 1022) << 52) + significand +
              (guard & (below | (significand & 1))),
          false};
}

} // namespace sshsum
