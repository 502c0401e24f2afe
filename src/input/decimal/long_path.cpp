// Long path: M * 10^t with 64-bit powers of ten.
//
// Steps:
//   t = 0: M (up to 27 digits, < 2^90) is rounded once to binary64, the
//          dropped-digit flag joining sticky.
//   (a) M as a binary integer; when it needs more than 64 bits it is cut to
//       its top 64 bits and its 65th bit is added to the 64th (a carry out
//       gives 2^63 one place higher). The bits cut off reach no sticky flag.
//   (b) 10^t to 64 bits from the table (composed_power_of_ten_64): the fine
//       entry for -47 <= t <= 47; beyond, a coarse entry times a fine one,
//       their 128-bit product cut to 64 bits by adding its 65th bit, as in
//       (a).
//   (c) y = M * 10^t exactly in 128 bits (a 64-by-64-bit product).
//   (d) y rounded to binary64 (nearest, ties to even, subnormals included),
//       the dropped-digit flag joining sticky.
// Error: (a) and (b) each err by at most half a unit of the 64th bit, and
// the stored fine and coarse entries by at most half a unit each, so y is
// within about 2^-63 (relative) of the exact M * 10^t; (d) then rounds
// correctly except when the exact value lies within that distance of a
// midpoint between two binary64 values, where the result can be the other
// neighbour: never more than one unit in the last place away.
#include "input/decimal/long_path.hpp"
#include "numerics/powers_of_ten.hpp"

#include <bit>
#include <cstddef>

namespace sshsum {
namespace {

struct Scaled64 {
  std::uint64_t significand; // value = significand * 2^exponent
  int exponent;
};

// Step (a).
Scaled64 binary_digits(UInt128 m) {
  const std::uint64_t hi = high_word(m);
  if (hi == 0)
    return {low_word(m), 0};
  const int shift = bit_length(m) - 64; // bits beyond the top 64
  std::uint64_t top = static_cast<std::uint64_t>(m >> shift);
  top += static_cast<std::uint64_t>(m >> (shift - 1)) & 1;
  if (top == 0)
    return {std::uint64_t(1) << 63, shift + 1};
  return {top, shift};
}

} // namespace

RoundedBinary64 long_path(UInt128 m, int t, bool dropped) noexcept {
  if (t == 0)
    return round_to_binary64(m, 0, dropped);
  const Scaled64 digits = binary_digits(m); // (a)
  // (b), read from the table of composed_power_of_ten_64.
  const ComposedPower64 power =
      kComposedPowers64[static_cast<std::size_t>(t - kMinComposed64)];
  // (c) with the digits shifted up to a top bit at 63 (M is not 0), which
  // scales y exactly by a power of two: its top bit is then bit 127 or 126.
  const int shift = std::countl_zero(digits.significand);
  const UInt128 y =
      multiply_64x64(digits.significand << shift, power.significand);
  return round_product_to_binary64( // (d)
      y, digits.exponent - shift + power.exponent, dropped);
}

} // namespace sshsum
