/*
 * Takes a binary64 or binary128 value apart into its sign, class and, for finite nonzero values,
 * an integer significand with a binary exponent. Both overloads split out the sign, the biased
 * exponent and the fraction, then pass the significand to normalize, which shifts it so its top
 * bit is bit 63 of word[0].
 */
#include "report/decimal/binary_operand.hpp"

#include "report/decimal/decimal_digits.hpp"

#include <bit>
#include <cstring>

namespace sshsum {
namespace {

// Sets the significand hi:lo (nonzero) whose lowest bit weighs 2^exponent,
// shifted so that its top bit is bit 63 of word[0].
void normalize(BinaryOperand &op, std::uint64_t hi, std::uint64_t lo,
               int exponent) {
  // Every binary64 significand arrives in lo alone, so this path always runs for doubles.
  if (hi == 0) { // move lo up one word
    hi = lo;
    lo = 0;
    exponent -= 64;
  }
  // hi is nonzero here, so shift is 0..63; shift 0 is skipped because lo >> 64 is undefined.
  const int shift = std::countl_zero(hi);
  if (shift != 0) {
    hi = (hi << shift) | (lo >> (64 - shift));
    lo <<= shift;
  }
  exponent -= shift;
  op.word[0] = hi;
  op.word[1] = lo;
  op.words = 2;
  op.exponent = exponent; // S = hi * 2^64 + lo
  // For 1.0 the significand is 2^52 with exponent -52; the move up gives exponent -116, and shift
  // 11 gives hi = 2^63 with exponent -127; lo is 0, so the result is one word with exponent -63.
  if (lo == 0) {          // S = hi * 2^64: keep hi alone
    op.words = 1;
    op.exponent += 64;
  }
}

} // namespace

BinaryOperand unpack_operand(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  BinaryOperand op;
  op.sign = static_cast<int>(bits >> 63);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
  if (biased == 0x7FF) {
    op.kind = fraction != 0 ? ValueClass::nan : ValueClass::infinity;
  } else if (biased == 0) {
    op.kind = fraction != 0 ? ValueClass::subnormal : ValueClass::zero;
    if (fraction != 0)
      normalize(op, 0, fraction, -1074);
  } else {
    op.kind = ValueClass::normal;
    // The implicit bit 52 is added; 1075 is the bias 1023 plus the 52 fraction bits.
    normalize(op, 0, fraction | (std::uint64_t(1) << 52), biased - 1075);
  }
  return op;
}

BinaryOperand unpack_operand(const Binary128 &x) {
  BinaryOperand op;
  op.sign = static_cast<int>(x.hi >> 63);
  const int biased = static_cast<int>((x.hi >> 48) & 0x7FFF);
  const std::uint64_t fraction_hi = x.hi & ((std::uint64_t(1) << 48) - 1);
  const bool fraction_nonzero = fraction_hi != 0 || x.lo != 0;
  if (biased == 0x7FFF) {
    op.kind = fraction_nonzero ? ValueClass::nan : ValueClass::infinity;
  } else if (biased == 0) {
    op.kind = fraction_nonzero ? ValueClass::subnormal : ValueClass::zero;
    if (fraction_nonzero)
      normalize(op, fraction_hi, x.lo, -16382 - 112);
  } else {
    op.kind = ValueClass::normal;
    // The implicit bit is bit 48 of hi; the bias 16383 and the 112 fraction bits are taken off.
    normalize(op, fraction_hi | (std::uint64_t(1) << 48), x.lo,
              biased - 16383 - 112);
  }
  return op;
}

} // namespace sshsum
