#include "numerics/binary128_add_binary64.hpp"

#include "numerics/binary128_arith.hpp"
#include "numerics/binary128_fields.hpp"
#include "numerics/binary128_nan.hpp"

#include <bit>
#include <cstdint>

// Notation. The accumulator `acc`, when finite and nonzero, is
//   A * 2^(ea - 16383 - 112),
// A its 113-bit significand (the implicit bit 2^112 plus the 112-bit field;
// a subnormal has no implicit bit and counts as ea = 1). The addend `x`, a
// binary64 value with fields s, e (11 bits) and f (52 bits), is, finite and
// nonzero,
//   M * 2^(eb - 16383 - 52),
// M its 53-bit significand (2^52 <= M < 2^53) and eb the biased binary128
// exponent that widening gives it: e + 15360 for a normal x; for a
// subnormal x, with k the highest set bit of f, M = f * 2^(52 - k) and
// eb = 15309 + k. So 15309 <= eb <= 17406: widened, every finite nonzero
// binary64 value is a normal binary128 number with at most 53 significant
// bits. The unit in the last place of acc is ulp(acc) = 2^(ea - 16383 - 112).
//
// Only 64-bit words are used (no 128-bit integer type), and no
// floating-point instruction: the rounding is always to nearest with ties
// to even, which is what binary128_add delivers whatever MXCSR holds.

namespace sshsum {

namespace {

using binary128_add_detail::kBinary64Hidden;
using binary128_add_detail::kExactGap;
// The widened addend's exponent range (kRebias, kSubnormalBase: see
// binary128_fields.hpp).
constexpr std::uint32_t kLowestAddendExponent = kSubnormalBase;
constexpr std::uint32_t kHighestAddendExponent = 0x7FE + kRebias;
constexpr std::uint64_t kBinary128Hidden = 1ull << 48; // 2^112 in `hi`

// Exponent gap beyond which the smaller operand is less than a quarter of
// the larger one's ulp and the larger operand is the rounded sum (step 2).
constexpr int kNegligibleGap = 115;

// ---------------------------------------------------------------------------
// 192-bit unsigned integers in three words, w2 the most significant.

struct Words192 {
  std::uint64_t w2 = 0, w1 = 0, w0 = 0;
};

constexpr bool is_zero_192(Words192 x) { return (x.w2 | x.w1 | x.w0) == 0; }

constexpr bool less(Words192 x, Words192 y) {
  if (x.w2 != y.w2)
    return x.w2 < y.w2;
  if (x.w1 != y.w1)
    return x.w1 < y.w1;
  return x.w0 < y.w0;
}

// x + y; the callers' sums stay below 2^192.
constexpr Words192 add(Words192 x, Words192 y) {
  Words192 r;
  r.w0 = x.w0 + y.w0;
  const std::uint64_t c0 = r.w0 < x.w0;
  const std::uint64_t t = x.w1 + y.w1;
  r.w1 = t + c0;
  const std::uint64_t c1 = (t < x.w1) | (r.w1 < t);
  r.w2 = x.w2 + y.w2 + c1;
  return r;
}

// x - y for x >= y.
constexpr Words192 subtract(Words192 x, Words192 y) {
  Words192 r;
  r.w0 = x.w0 - y.w0;
  const std::uint64_t b0 = x.w0 < y.w0;
  const std::uint64_t t = x.w1 - y.w1;
  r.w1 = t - b0;
  const std::uint64_t b1 = (x.w1 < y.w1) | (t < b0);
  r.w2 = x.w2 - y.w2 - b1;
  return r;
}

// x * 2^s mod 2^192, 0 <= s <= 191.
constexpr Words192 shift_left(Words192 x, unsigned s) {
  for (; s >= 64; s -= 64)
    x = Words192{x.w1, x.w0, 0};
  if (s != 0) {
    x.w2 = (x.w2 << s) | (x.w1 >> (64 - s));
    x.w1 = (x.w1 << s) | (x.w0 >> (64 - s));
    x.w0 <<= s;
  }
  return x;
}

// floor(x / 2^s), 0 <= s <= 191, with bit 0 set when any bit shifted out
// was set ("jamming": the bits below bit 0 survive as one sticky bit).
constexpr Words192 shift_right_jamming(Words192 x, unsigned s) {
  std::uint64_t lost = 0;
  for (; s >= 64; s -= 64) {
    lost |= x.w0;
    x = Words192{0, x.w2, x.w1};
  }
  if (s != 0) {
    lost |= x.w0 << (64 - s);
    x.w0 = (x.w0 >> s) | (x.w1 << (64 - s));
    x.w1 = (x.w1 >> s) | (x.w2 << (64 - s));
    x.w2 >>= s;
  }
  x.w0 |= lost != 0 ? 1u : 0u;
  return x;
}

// Leading zero bits of a nonzero x.
constexpr unsigned leading_zeros(Words192 x) {
  if (x.w2 != 0)
    return static_cast<unsigned>(std::countl_zero(x.w2));
  if (x.w1 != 0)
    return 64 + static_cast<unsigned>(std::countl_zero(x.w1));
  return 128 + static_cast<unsigned>(std::countl_zero(x.w0));
}

// ---------------------------------------------------------------------------

// The sum of a finite nonzero accumulator and a finite nonzero binary64
// value `bits`, rounded to nearest with ties to even.
Binary128 add_finite(Binary128 acc, std::uint64_t bits) {
  // 1. Unpack. A into the low two words of a 192-bit integer; M likewise
  //    as a 113-bit significand B = M * 2^60, so that both operands have
  //    the form significand * 2^(exponent - 16383 - 112).
  const bool acc_negative = sign_of(acc);
  const bool x_negative = (bits >> 63) != 0;
  std::uint32_t ea = biased_exponent(acc);
  Words192 a{0, acc.hi & kBinary128FractionHi, acc.lo};
  if (ea == 0)
    ea = 1; // subnormal: no implicit bit, the exponent of the smallest normal
  else
    a.w1 |= kBinary128Hidden;
  const std::uint32_t e = static_cast<std::uint32_t>(bits >> 52) & 0x7FF;
  std::uint64_t m = bits & kBinary64Fraction;
  std::uint32_t eb;
  if (e != 0) {
    m |= kBinary64Hidden;
    eb = e + kRebias;
  } else {
    const int k = 63 - std::countl_zero(m);
    m <<= 52 - k;
    eb = kSubnormalBase + static_cast<std::uint32_t>(k);
  }
  const Words192 b{0, m >> 4, m << 60};

  // 2. Negligible operand. With a gap of 115 or more between the
  //    exponents, the smaller operand is below 2^(E - 114) for the larger
  //    one's exponent E, a quarter of the larger one's ulp. Adding it moves
  //    the larger one by less than a quarter ulp; subtracting it, by less
  //    than half the spacing below (which is half an ulp when the larger
  //    one is a power of two): strictly nearer than halfway either way, so
  //    the larger operand is the rounded sum. This is also where a
  //    subnormal accumulator ends: it is below 2^-16382 and every addend at
  //    least 2^-1074.
  const int gap = static_cast<int>(ea) - static_cast<int>(eb);
  if (gap >= kNegligibleGap)
    return acc;
  if (gap <= -kNegligibleGap)
    return widen_to_binary128(std::bit_cast<double>(bits));

  // 3. Alignment. Both operands are normal here (ea >= 15309 - 114, far
  //    from the subnormal range). The one with the larger exponent (big)
  //    goes to bits 78..190 of the window, its leading 1 at bit 190, bit
  //    191 free for a carry; the other (small) is shifted right from the
  //    same place by the gap g = |ea - eb| <= 114.
  //    - small = B: M * 2^(138 - g), lowest bit at 24 or higher, exact.
  //    - small = A: exact for g <= 78; otherwise g - 78 <= 36 bits drop out
  //      below bit 0 and are jammed into bit 0 (the sticky bit). As big has
  //      bit 0 clear, the jammed sum or difference is floor(S) with bit 0
  //      set, S the exact one: the same bits as S from bit 1 up, and a
  //      nonzero bit 0 to say that S has more below.
  const bool acc_is_big = gap >= 0;
  const std::uint32_t shift =
      static_cast<std::uint32_t>(acc_is_big ? gap : -gap);
  const Words192 big = shift_left(acc_is_big ? a : b, 78);
  const Words192 small =
      shift_right_jamming(shift_left(acc_is_big ? b : a, 78), shift);
  int exponent = static_cast<int>(acc_is_big ? ea : eb);
  bool negative = acc_is_big ? acc_negative : x_negative;

  // 4. Add or subtract the magnitudes. A sum is below 2^192 (a carry goes
  //    to bit 191). A difference is taken larger minus smaller; small can
  //    be the larger only when the exponents are equal, and then the sign
  //    is small's. Equal magnitudes cancel exactly, to +0 when rounding to
  //    nearest (jamming never cancels: it happens only for g > 78).
  Words192 s;
  if (acc_negative == x_negative) {
    s = add(big, small);
  } else if (!less(big, small)) {
    s = subtract(big, small);
  } else {
    s = subtract(small, big);
    negative = !negative;
  }
  if (is_zero_192(s))
    return positive_zero128();

  // 5. Normalisation: shift the leading 1 to bit 191. A carry leaves it
  //    there already (z = 0); with no carry z = 1; cancellation gives z > 1
  //    and is exact, since it reaches beyond z = 2 only when g <= 1 and
  //    nothing was jammed. Leading 1 at bit 191 - z means the exponent
  //    exponent + 1 - z.
  const unsigned z = leading_zeros(s);
  s = shift_left(s, z);
  exponent += 1 - static_cast<int>(z);

  // 6. Rounding to 113 bits, to nearest with ties to even. The significand
  //    q is bits 191..79 (q_hi the top 49 of them), the round bit is bit
  //    78, the sticky bits are 77..0. Round up when the round bit is set
  //    and either a sticky bit or the last bit of q is set (above halfway,
  //    or a tie with q odd). Rounding up can carry q to 2^113, a power of
  //    two in the next binade: q_hi becomes 2^49, which the packing below
  //    turns into exponent + 1 with a zero field.
  std::uint64_t q_hi = s.w2 >> 15;
  std::uint64_t q_lo = (s.w2 << 49) | (s.w1 >> 15);
  const bool round_bit = ((s.w1 >> 14) & 1) != 0;
  const bool sticky = ((s.w1 & 0x3FFF) | s.w0) != 0;
  if (round_bit && (sticky || (q_lo & 1) != 0)) {
    ++q_lo;
    q_hi += q_lo == 0 ? 1u : 0u;
  }

  // 7. Range: no overflow to infinity, no subnormal result. The larger
  //    exponent is below eb + 115 <= 17406 + 115; normalisation adds at
  //    most 1 (a carry) and rounding at most 1 more, far below 32767, so
  //    the infinity that an overflow would round to (to nearest) is never
  //    reached. At the other end the result is a nonzero multiple of the
  //    smaller operand's ulp, whose exponent is at least 15309 - 114 - 112,
  //    far above the subnormal range.
  static_assert(kHighestAddendExponent + (kNegligibleGap - 1) + 2 <
                kBinary128MaxExponent);
  static_assert(kLowestAddendExponent - (kNegligibleGap - 1) - 112 >= 1);

  // 8. Packing. q_hi carries the implicit bit at bit 48 (or 2^49 after a
  //    rounding carry), so adding it to (exponent - 1) << 48 restores the
  //    exponent and leaves the 48 field bits.
  const std::uint64_t sign = negative ? kBinary128SignBit : 0;
  return Binary128{
      q_lo, sign | ((static_cast<std::uint64_t>(exponent - 1) << 48) + q_hi)};
}

// Every case but the fast one: the special operands in binary128_add's
// order, then the finite sum.
Binary128 add_general(Binary128 acc, std::uint64_t bits) {
  const std::uint32_t e = static_cast<std::uint32_t>(bits >> 52) & 0x7FF;
  const bool x_negative = (bits >> 63) != 0;
  const bool x_infinite_or_nan = e == kBinary64MaxExponent;
  const bool x_nan = x_infinite_or_nan && (bits & kBinary64Fraction) != 0;
  const bool x_zero = (bits << 1) == 0;
  const double x = std::bit_cast<double>(bits);
  if (is_nan(acc) || x_nan)
    return propagate_nan128(acc, widen_to_binary128(x));
  if (is_infinity(acc)) {
    if (x_infinite_or_nan && sign_of(acc) != x_negative)
      return kDefaultNaN128;
    return acc;
  }
  if (x_infinite_or_nan)
    return widen_to_binary128(x);
  if (is_zero(acc)) {
    if (x_zero)
      return sign_of(acc) == x_negative ? acc : positive_zero128();
    return widen_to_binary128(x);
  }
  if (x_zero)
    return acc;
  return add_finite(acc, bits);
}

} // namespace

Binary128 binary128_add_binary64_general(Binary128 acc, std::uint64_t bits) {
  return add_general(acc, bits);
}

} // namespace sshsum
