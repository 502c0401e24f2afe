#pragma once

// The short path's division under 64-bit precision, to nearest (the second
// reading of a run), from one binary64 division and a check that runs
// beside it.
//
// The x87 operation rounds the exact quotient x = operand / 10^k to 64
// significant bits, and the store rounds that to 53 (both to nearest, ties
// to even). The binary64 division q = RN53(x) rounds once. The two differ
// only when the first rounding lands exactly on a midpoint between two
// binary64 neighbours: such a midpoint has 54 significant bits, so it is a
// 64-bit value, and a rounding to 64 bits can land on it but never carry x
// across it. So whenever x lies more than half a 64-bit unit from every
// midpoint, RN53(RN64(x)) = RN53(x) = q.
//
// Whether it does depends only on the significant bits of x, those of
// s / 5^k for the operand's 53-bit significand s (10^k = 5^k * 2^k and the
// operand's power of two only move the binary point). The check reads them
// from an integer product that does not wait for the division:
//
//   1. m = s * 2^11, in [2^63, 2^64).
//   2. T = floor(2^n / 5^k), with n = 63 + ceil(log2 5^k) so that T lies in
//      [2^63, 2^64) (kScaledInverses). V = m * 2^n / 5^k has the
//      significant bits of x, and P = m * T (a 128-bit product) is within
//      one unit of 2^64 below it: V - P = m * frac(2^n / 5^k), so
//      P <= V < P + 2^64. V and P lie in [2^126, 2^128).
//   3. With V's top bit at bit 127, its 53 leading bits end at bit 75, and
//      the first rounding (64 bits) at bit 64. RN64(V) is a midpoint when
//      V mod 2^75 lies in [2^74 - 2^63, 2^74 + 2^63]; then V's 11 bits
//      74..64, as a number, are 1023 or 1024, and P's (up to one unit of
//      bit 64 below V) are 1022, 1023 or 1024: P's bits 72..64 are 0x1FE,
//      0x1FF or 0. With the top bit at 126, everything moves down one bit:
//      P's bits 73..63 are 1022, 1023 or 1024, so its bits 72..64 are
//      0x1FF or 0. The check needs no top bit: it leaves every P whose bits
//      72..64 are 0x1FE, 0x1FF or 0 (three in 512), and clears the rest.
//      (Where P's top bit is 126 and V's is 127, P's bits 126..64 are all
//      ones, so P is left anyway.)
//   4. An exact quotient would be left too: its bits below the leading 53
//      are zeros, so P's are ones. It is told apart at once, among the few
//      left: x is exact exactly when 5^k divides s (x = s / 5^k * 2^(e-k),
//      and s / 5^k < 2^53), and 5^k divides s exactly when
//      s * 5^-k mod 2^64 <= floor((2^64 - 1) / 5^k) (5 is odd, so 5^k has
//      an inverse modulo 2^64; the products of the multiples of 5^k are
//      just 0, 1, 2, ... up to that bound).
// The quotients still left go through a second check, exact and slower
// (remainder_clears_64), which leaves only those within a 64-bit unit of a
// midpoint, about one in 2,000; the caller takes the x87 operation itself
// (or its emulation) for these.
//
// The second check, from the quotient q = Q * 2^E itself (Q its 53-bit
// significand):
//   5. With operand = s * 2^e, x - q = 2^E * R / 5^k for the integer
//        R = s * 2^h - Q * 5^k,   h = e - k - E.
//      h lies in [1, 53]: s * 2^h = Q * 5^k + R with |R| <= 5^k / 2 and
//      Q / s in (1/2, 2) gives 2^h in (5^k / 4, 2 * 5^k). Since q is the
//      nearest value, |x - q| <= 2^(E - 1), so |R| <= 5^k / 2 < 2^51: R is
//      exact in the low 64 bits of both terms (their high bits cancel).
//   6. Inside q's binade the midpoints are q +- 2^(E - 1) and the 64-bit
//      unit is 2^(E - 11), so x is clear of them when
//        2^E * (1/2 - |R| / 5^k) > 2^(E - 12)
//      <=> 4096 * |R| < 2047 * 5^k
//      (4096 * |R| < 2^63 and 2047 * 5^22 < 2^63). At equality x lies half a
//      64-bit unit from the midpoint, and that tie goes to the midpoint
//      (even at 64 bits): not clear. An exact quotient has R = 0.
//   7. Q = 2^52 (q a power of two) is never cleared: below q the binade
//      changes and the midpoint below is q - 2^(E - 2).

#include "numerics/powers_of_ten.hpp"
#include "numerics/wide_integer.hpp"

#include <array>
#include <bit>
#include <cstdint>

namespace sshsum {

namespace checked_detail {

// floor(2^n / 5^k), n = 63 + ceil(log2 5^k), for k = 0 .. 22; each lies in
// [2^63, 2^64) (k = 0: 2^63 itself). Long division of 2^n by 5^k < 2^52,
// one bit at a time: the remainder stays below 5^k, so doubling it fits.
inline constexpr std::array<std::uint64_t, 23> kScaledInverses = [] {
  std::array<std::uint64_t, 23> inverses{};
  std::uint64_t five_k = 1;
  for (auto &inverse : inverses) {
    const int n = 63 + static_cast<int>(std::bit_width(five_k - 1));
    // The leading 1 of 2^n, then its n zeros.
    std::uint64_t quotient = five_k == 1 ? 1 : 0;
    std::uint64_t remainder = five_k == 1 ? 0 : 1;
    for (int i = 0; i < n; ++i) {
      remainder *= 2;
      quotient = quotient * 2 + (remainder >= five_k ? 1 : 0);
      if (remainder >= five_k)
        remainder -= five_k;
    }
    inverse = quotient;
    five_k *= 5;
  }
  return inverses;
}();
static_assert(kScaledInverses[0] == std::uint64_t{1} << 63);
static_assert(kScaledInverses[1] == 0xCCCCCCCCCCCCCCCC); // 2^66 / 5
static_assert(kScaledInverses[22] >> 63 == 1);

// 2047 * 5^k: 4096 * |R| below it is clear of both midpoints (step 6).
inline constexpr std::array<std::uint64_t, 23> kClearBound = [] {
  std::array<std::uint64_t, 23> bound{};
  for (std::size_t k = 0; k < bound.size(); ++k)
    bound[k] = 2047 * kPowersOfFive[k];
  return bound;
}();
static_assert(kClearBound[22] < (std::uint64_t{1} << 63));

// floor((2^64 - 1) / 5^k), for the test of step 4 (with kInversesOfFive).
inline constexpr std::array<std::uint64_t, 23> kMultipleBounds = [] {
  std::array<std::uint64_t, 23> bounds{};
  for (std::size_t k = 0; k < bounds.size(); ++k)
    bounds[k] = ~std::uint64_t{0} / kPowersOfFive[k];
  return bounds;
}();

// Whether 5^k divides s (step 4).
constexpr bool is_multiple_of_five_power(std::uint64_t s, unsigned k) {
  return s * kInversesOfFive[k] <= kMultipleBounds[k];
}

inline constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
inline constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;

} // namespace checked_detail

struct CheckedQuotient {
  double value; // RN53(operand / 10^k); the result when `clear`
  bool clear;   // the two roundings under 64-bit precision give `value` too
};

// operand: a positive integer held exactly by binary64; power = 10^places,
// 1 <= places <= 22.
inline CheckedQuotient checked_quotient_64(double operand, unsigned places,
                                           double power) noexcept {
  using namespace checked_detail;
  const double q = operand / power;
  // 1.
  const std::uint64_t m =
      (std::bit_cast<std::uint64_t>(operand) << 11) | std::uint64_t{1} << 63;
  // 2.
  const UInt128 p = multiply_64x64(m, kScaledInverses[places]);
  // 3. Bits 72..64 of P plus 2, modulo 512: 0, 1 or 2 for the three left.
  const std::uint64_t window = (high_word(p) + 2) & 0x1FF;
  // 4. (m / 2^11 is s.)
  return {q, window > 2 || is_multiple_of_five_power(m >> 11, places)};
}

// Whether q = RN53(operand / 10^places), with operand and places as for
// checked_quotient_64, is also the result of the two roundings (steps 5-7).
inline bool remainder_clears_64(double operand, unsigned places,
                                double q) noexcept {
  using namespace checked_detail;
  const auto operand_bits = std::bit_cast<std::uint64_t>(operand);
  const auto q_bits = std::bit_cast<std::uint64_t>(q);
  const std::uint64_t s = (operand_bits & kFractionMask) | kHiddenBit;
  const std::uint64_t q_fraction = q_bits & kFractionMask;
  // 5.
  const int h = static_cast<int>(operand_bits >> 52) -
                static_cast<int>(q_bits >> 52) - static_cast<int>(places);
  const std::uint64_t r =
      (s << h) - (q_fraction | kHiddenBit) * kPowersOfFive[places];
  const std::uint64_t magnitude =
      static_cast<std::int64_t>(r) < 0 ? std::uint64_t{0} - r : r;
  // 6. and 7.
  return (magnitude << 12) < kClearBound[places] && q_fraction != 0;
}

} // namespace sshsum
