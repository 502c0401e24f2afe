#include "numerics/binary128_sums.hpp"
#include "platform/processor_features.hpp"

#include "numerics/binary128_add_binary64.hpp"
#include "numerics/binary128_fields.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#if SSHSUM_HAVE_SSE2
#include <emmintrin.h>
#endif

namespace sshsum {

namespace {

// The sum of both orders when no partial sum of any order can need rounding
// (then each is the exact sum), taken once in integer arithmetic.
//
// A finite binary64 value with exponent field e and significand M (the
// fraction with its hidden bit; a subnormal or zero has e = 0 and is read
// with e = 1 and no hidden bit) is M * 2^(max(e, 1) - 1075), M < 2^53. Let
// `low` be the least max(e, 1) of the nonzero values and `high` the
// greatest of all. Every value is then an integer multiple of the unit 2^(low -
// 1075) below 2^(high - low + 53) units, and any partial sum of at most 7680 of
// them, in any order, is a multiple of the unit below 2^13 times that:
// below 2^(high - low + 66) units. With high - low <= 47 that is below
// 2^113, so every partial sum of either order is an integer of at most 113
// bits times a power of two within binary128's normal range (the unit is at
// least 2^-1074): a binary128 number. No addition rounds, and both orders
// end at the exact sum. A partial sum that comes out zero is +0 (the sum of
// x and -x is +0 when rounding to nearest, the accumulator starts at +0, and
// +0 + -0 is +0), so an exact sum of zero is +0 as well.
//
// An infinite or NaN value, or a spread of more than 47 binades, leaves the
// sum to the chains of additions.
constexpr std::uint32_t kWidestExactSpread = 113 - 53 - 13;
static_assert(kDatasetSize < (1 << 13));

struct Words128 {
  std::uint64_t lo = 0, hi = 0;
};

struct ExponentRange {
  std::uint32_t low = kBinary64MaxExponent; // 0x7FF: no nonzero value
  std::uint32_t high = 0;
};

// The least max(e, 1) of the nonzero values and the greatest max(e, 1) of
// all, value by value.
ExponentRange exponent_range_of_each(const double *values) {
  ExponentRange r;
  for (int n = 0; n < kDatasetSize; ++n) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(values[n]);
    const auto e = static_cast<std::uint32_t>(bits >> 52) & 0x7FF;
    const bool nonzero = (bits << 1) != 0;
    const std::uint32_t e1 = std::max(e, 1u);
    r.low = std::min(r.low, nonzero ? e1 : kBinary64MaxExponent);
    r.high = std::max(r.high, e1);
  }
  return r;
}

// The same range. With SSE2, the exponent fields of eight values at a time
// are compared as 16-bit numbers (the top 16 bits of each value, sign
// cleared, fraction bits cleared: e * 16 <= 0x7FF0, positive as a signed
// 16-bit number). When the least field is 0 (a zero or a subnormal value),
// the value-by-value loop decides.
ExponentRange exponent_range(const double *values) {
#if SSHSUM_HAVE_SSE2
  static_assert(kDatasetSize % 4 == 0);
  // The exponent field of each value's top 16-bit lane, the other lanes 0
  // for the greatest and 0x7FFF for the least.
  const __m128i field = _mm_set_epi16(0x7FF0, 0, 0, 0, 0x7FF0, 0, 0, 0);
  const __m128i others =
      _mm_set_epi16(0, 0x7FFF, 0x7FFF, 0x7FFF, 0, 0x7FFF, 0x7FFF, 0x7FFF);
  __m128i least = _mm_set1_epi16(0x7FFF), greatest = _mm_setzero_si128();
  for (int n = 0; n < kDatasetSize; n += 4) {
    const __m128i a = _mm_and_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + n)), field);
    const __m128i b = _mm_and_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + n + 2)),
        field);
    greatest = _mm_max_epi16(greatest, _mm_max_epi16(a, b));
    least = _mm_min_epi16(
        least, _mm_min_epi16(_mm_or_si128(a, others), _mm_or_si128(b, others)));
  }
  // The fields, times 16, sit in lanes 3 and 7.
  const int low =
      std::min(_mm_extract_epi16(least, 3), _mm_extract_epi16(least, 7));
  const int high =
      std::max(_mm_extract_epi16(greatest, 3), _mm_extract_epi16(greatest, 7));
  if (low != 0)
    return ExponentRange{static_cast<std::uint32_t>(low) >> 4,
                         static_cast<std::uint32_t>(high) >> 4};
#endif
  return exponent_range_of_each(values);
}

std::optional<Binary128> sum_without_rounding(const double *values) {
  // 1. The exponent fields' range over the nonzero values, and whether any
  // value is infinite or NaN (field 0x7FF).
  const auto [low, high] = exponent_range(values);
  if (high == kBinary64MaxExponent)
    return std::nullopt;
  if (low == kBinary64MaxExponent)
    return positive_zero128(); // every value a zero
  if (high - low > kWidestExactSpread)
    return std::nullopt;

  // 2. The signed sum S, in units of 2^(low - 1075), as a two's complement
  // 128-bit integer: each value is V = M * 2^(max(e, 1) - low) < 2^100, and
  // every partial sum is below 2^113 in magnitude (step 1). A negative value
  // is added as ~V, and the 1 that makes ~V + 1 = -V is counted and added
  // once at the end.
  Words128 sum;
  std::uint64_t negatives = 0;
  for (int n = 0; n < kDatasetSize; ++n) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(values[n]);
    const auto e = static_cast<std::uint32_t>(bits >> 52) & 0x7FF;
    const std::uint64_t m =
        (bits & kBinary64Fraction) |
        (e != 0 ? binary128_add_detail::kBinary64Hidden : 0);
    // A zero may lie below `low`; its M is 0, any shift in range will do.
    const unsigned shift = (std::max(e, 1u) - low) & 63;
    const std::uint64_t flip = 0 - (bits >> 63);
    const std::uint64_t v_lo = (m << shift) ^ flip;
    const std::uint64_t v_hi = ((m >> 1) >> (63 - shift)) ^ flip;
    sum.lo += v_lo;
    sum.hi += v_hi + (sum.lo < v_lo ? 1u : 0u);
    negatives += flip & 1;
  }
  sum.lo += negatives;
  sum.hi += sum.lo < negatives ? 1u : 0u;

  // 3. Its magnitude D, below 2^113, and its sign.
  const bool negative = (sum.hi >> 63) != 0;
  Words128 d = sum;
  if (negative)
    d = Words128{0 - sum.lo, 0 - sum.hi - (sum.lo != 0 ? 1u : 0u)};
  if ((d.hi | d.lo) == 0)
    return positive_zero128();

  // 4. D * 2^(low - 1075) as a binary128 number: D shifted up until its top
  // bit is bit 112 (the hidden bit, bit 48 of `hi`), which loses nothing,
  // and the exponent of that bit.
  const int top =
      d.hi != 0 ? 127 - std::countl_zero(d.hi) : 63 - std::countl_zero(d.lo);
  const int up = 112 - top; // 0..112
  Words128 s;
  if (up >= 64) {
    s = {0, d.lo << (up - 64)};
  } else if (up > 0) {
    s = {d.lo << up, (d.hi << up) | (d.lo >> (64 - up))};
  } else {
    s = d;
  }
  const auto biased =
      static_cast<std::uint64_t>(16383 + top + static_cast<int>(low) - 1075);
  return Binary128{s.lo, (negative ? kBinary128SignBit : 0) | (biased << 48) |
                             (s.hi & kBinary128FractionHi)};
}

} // namespace

Binary128Sums binary128_sums(const DatasetArray &data) {
  if (const std::optional<Binary128> exact = sum_without_rounding(data.data()))
    return Binary128Sums{*exact, *exact};
  Binary128Sums sums{};
  const double *storage = data.data();
  for (int i = 1; i <= kValuesPerRecord; ++i)
    for (int j = 1; j <= kRecordCount; ++j) {
      sums.position_major =
          binary128_add_binary64(sums.position_major, data.at(i, j));
      sums.storage_order =
          binary128_add_binary64(sums.storage_order, *storage++);
    }
  return sums;
}

} // namespace sshsum
