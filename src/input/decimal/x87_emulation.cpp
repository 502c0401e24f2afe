// The x87 operation in integer arithmetic (the contract is in
// scale_by_power_of_ten.hpp).
//
// The x87 unit loads both binary64 operands exactly, forms the exact product
// or quotient, rounds it to P significant bits (P = 53 or 64 by the
// precision control) to nearest, ties to even, and the store to binary64
// rounds that P-bit value to 53 bits in the same way. The steps below do
// the same with integers:
//
//   1. The operand as s * 2^e, s its 53-bit significand.
//   2. The exact value as X * 2^q, with a sticky flag for nonzero bits
//      below X:
//        t >= 0: X = s * 5^t exactly (s < 2^53, 5^22 < 2^52: X < 2^105),
//                q = e + t, nothing below X.
//        t < 0:  10^k = 5^k * 2^k with k = -t. X = floor(s * 2^72 / 5^k)
//                by long division in 64-bit words: s / 5^k, then six
//                chunks of 12 bits, each one 64-bit division: the
//                remainder r stays below 5^k < 2^52, so r * 2^12 < 2^64;
//                X = X * 2^12 + (r * 2^12) / 5^k, r = (r * 2^12) % 5^k.
//                q = e - 72 - k, and sticky = the last remainder is
//                nonzero: the exact quotient is X + r / 5^k, so its bits
//                below X are nonzero exactly when r is. X < 2^125 fits,
//                and X > 2^124 / 5^22 > 2^72 holds more bits than the
//                first rounding keeps (at most 64) plus its round bit: the
//                rounding sees every bit it needs in X and the rest in
//                sticky.
//   3. X shifted up until its top bit is bit 127 (q lowered to match).
//   4. First rounding, the x87 operation: keep the top P bits of X; the
//      next bit is the round bit, everything below it and sticky the
//      "below" flag. A carry out of the P bits gives 2^P: the top bit alone,
//      one exponent higher.
//   5. Second rounding, the store: the P-bit value to 53 bits. For P <= 53
//      this is exact. For P = 64 the eleven low bits go, with the round bit
//      and "below" taken from the 64-bit value alone: what the first
//      rounding dropped is gone (this is the double rounding).
//   6. The binary64 pattern of the 53-bit significand and its exponent.
//
// To nearest, on the magnitude (the operands are positive and the caller
// applies the sign): a rounding goes up when the round bit is set and
// either "below" is set or the kept value is odd (ties to even).
//
// Range: the operand lies in [1, 10^27) and |t| <= 22, so every result lies
// in [10^-22, 10^49), inside [2^-74, 2^163]: far inside the normal range of
// binary64 and of the x87 format. Neither rounding meets an exponent limit;
// no subnormal, overflow or underflow case exists here.

#include "input/decimal/scale_by_power_of_ten.hpp"

#include "numerics/powers_of_ten.hpp"
#include "numerics/wide_integer.hpp"

#include <array>
#include <bit>
#include <cstdint>

namespace sshsum {
namespace {

// The quotient's long division: s / 5^k, then six chunks of 12 bits.
constexpr int kChunkBits = 12; // remainder < 2^52: remainder * 2^12 < 2^64
constexpr int kChunks = 6;
constexpr int kDivisionShift = kChunkBits * kChunks; // 72

bool rounds_up(bool odd, bool round_bit, bool below) {
  return round_bit && (below || odd);
}

} // namespace

double scale_by_power_of_ten_emulated(double operand, int t,
                                      X87Setting setting) noexcept {
  // 1. operand = s * 2^e (an integer >= 1: a normal binary64 value).
  const auto operand_bits = std::bit_cast<std::uint64_t>(operand);
  const std::uint64_t s =
      (operand_bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
  const int e = static_cast<int>(operand_bits >> 52) - 1075;

  // 2. The exact value X * 2^q, plus sticky.
  UInt128 x;
  int q;
  bool sticky = false;
  if (t >= 0) {
    x = multiply_64x64(s, kPowersOfFive[static_cast<unsigned>(t)]);
    q = e + t;
  } else {
    const std::uint64_t five_k = kPowersOfFive[static_cast<unsigned>(-t)];
    x = UInt128{s / five_k};
    std::uint64_t r = s % five_k;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      const std::uint64_t n = r << kChunkBits;
      x = (x << kChunkBits) | UInt128{n / five_k};
      r = n % five_k;
    }
    sticky = r != 0;
    q = e - kDivisionShift + t;
  }

  // 3. Top bit of X to bit 127 (X < 2^125: the shift is 3 to 127).
  const int shift = 128 - bit_length(x);
  x <<= shift;
  q -= shift;

  // 4. First rounding, to P bits: kept * 2^q1.
  const int p = setting == kX87Nearest53 ? 53 : 64;
  std::uint64_t kept = static_cast<std::uint64_t>(x >> (128 - p));
  int q1 = q + 128 - p;
  const UInt128 dropped = x << p;    // the bits below kept, top-aligned
  const UInt128 tail = dropped << 1; // the bits below the round bit
  const bool round_bit = (high_word(dropped) >> 63) != 0;
  const bool below = high_word(tail) != 0 || low_word(tail) != 0 || sticky;
  if (rounds_up((kept & 1) != 0, round_bit, below)) {
    ++kept; // for P = 64 a carry out wraps to 0
    if (kept == 0 || (p < 64 && (kept >> p) != 0)) {
      kept = std::uint64_t{1} << (p - 1);
      ++q1;
    }
  }

  // 5. Second rounding, the store to 53 bits: sig * 2^q2.
  std::uint64_t sig;
  int q2;
  if (p <= 53) {
    sig = kept << (53 - p);
    q2 = q1 - (53 - p);
  } else {
    constexpr int drop = 64 - 53;
    sig = kept >> drop;
    q2 = q1 + drop;
    const bool half = ((kept >> (drop - 1)) & 1) != 0;
    const bool rest = (kept & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0;
    if (rounds_up((sig & 1) != 0, half, rest)) {
      ++sig;
      if ((sig >> 53) != 0) {
        sig >>= 1;
        ++q2;
      }
    }
  }

  // 6. sig in [2^52, 2^53): biased exponent q2 + 52 + 1023, always within
  //    1..2046 here (see Range above).
  const auto biased = static_cast<std::uint64_t>(q2 + 1075);
  return std::bit_cast<double>(biased << 52 |
                               (sig & ((std::uint64_t{1} << 52) - 1)));
}

} // namespace sshsum
