#pragma once

// Binary128 accumulator plus one binary64 addend, the step of both binary128
// sums, in integer arithmetic on 64-bit words.

#include "numerics/binary128.hpp"
#include "numerics/binary128_fields.hpp"

#include <bit>
#include <cstdint>

namespace sshsum {

namespace binary128_add_detail {
inline constexpr std::uint64_t kBinary64Hidden = 1ull << 52;
// Largest gap ea - eb at which M * 2^(eb - ea + 60), x in units of
// ulp(acc), is still an integer: the whole of x lies within A's 113 bits.
inline constexpr std::uint32_t kExactGap = 60;
} // namespace binary128_add_detail

// Every case that the fast path below leaves: the special operands in
// binary128_add's order, then the finite sum rounded. Out of line: the
// fast path below stays small.
[[gnu::noinline]] Binary128 binary128_add_binary64_general(Binary128 acc,
                                                           std::uint64_t bits);

// binary128_add(acc, widen_to_binary128(x)), bit for bit: the NaN,
// infinity and zero rules of binary128_add, and for finite operands the
// exact sum rounded once to 113 bits, to nearest with ties to even. It
// reads no floating-point state and raises no status flag, so MXCSR and
// the x87 control word (whatever they hold) change nothing.
inline Binary128 binary128_add_binary64(Binary128 acc, double x) {
  using namespace binary128_add_detail;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint32_t e = static_cast<std::uint32_t>(bits >> 52) & 0x7FF;

  // Fast path: both operands normal, x within A's 113 bits, and the result
  // in acc's binade. With 0 <= ea - eb <= 60 (which leaves out a zero,
  // subnormal, infinite or NaN accumulator), x is the integer
  // X = M * 2^(60 - (ea - eb)) < 2^113 in units of ulp(acc), and
  // acc +- x = (A +- X) * ulp(acc) exactly. Read as an integer, the
  // magnitude of acc is ea * 2^112 + (A - 2^112); adding or subtracting X
  // to it gives the packed form of A +- X with the exponent ea whenever the
  // sign and exponent bits (the top 16) come out unchanged, that is when
  // A +- X stays in [2^112, 2^113): then the exact sum is a binary128 number
  // and needs no rounding. A carry or borrow into the exponent (the sum
  // leaving the binade, possibly needing rounding, or x larger than acc)
  // changes those bits and takes the general path.
  const std::uint32_t gap = biased_exponent(acc) - (e + kRebias); // mod 2^32
  if (e - 1 < kBinary64MaxExponent - 1 && gap <= kExactGap) {
    const std::uint64_t m = (bits & kBinary64Fraction) | kBinary64Hidden;
    const unsigned up = kExactGap - gap;
    const std::uint64_t x_lo = m << up;
    const std::uint64_t x_hi = (m >> 1) >> (63 - up);
    // Magnitudes added when the signs agree, subtracted otherwise, without
    // a branch on the signs (they come in any order): with `flip` all ones,
    // ~(~acc + X) = acc - X modulo 2^128.
    const std::uint64_t flip = 0 - ((bits ^ acc.hi) >> 63);
    const std::uint64_t lo = (acc.lo ^ flip) + x_lo;
    const std::uint64_t hi = (acc.hi ^ flip) + x_hi + (lo < x_lo ? 1u : 0u);
    const Binary128 r{lo ^ flip, hi ^ flip};
    if (((r.hi ^ acc.hi) >> 48) == 0)
      return r;
  }
  return binary128_add_binary64_general(acc, bits);
}

} // namespace sshsum
