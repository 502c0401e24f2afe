#include "report/decimal/scaling_power.hpp"

#include "numerics/powers_of_ten.hpp"
#include "numerics/wide_integer.hpp"

#include <array>

namespace sshsum {
namespace {

// R(r) = 10^r = 5^r * 2^r exactly, for 0 <= r <= 55, built from 5^r: 55 is
// the last r for which 5^r times 5 stays below 2^128, that is 5^r <=
// (2^128 - 1) / 5 = 0x3333...3333.
constexpr int kMaxExactPower128 = [] {
  const UInt128 limit = make_uint128(0x3333333333333333, 0x3333333333333333);
  int r = 0;
  for (UInt128 five = 1; five <= limit; five *= 5)
    ++r;
  return r;
}();
static_assert(kMaxExactPower128 == 55);

constexpr ScalingPower exact_power(int r) {
  UInt128 five = 1;
  for (int i = 0; i < r; ++i)
    five *= 5;
  const int shift = 128 - bit_length(five);
  five <<= shift;
  ScalingPower p;
  p.word[0] = high_word(five);
  p.word[1] = low_word(five);
  p.words = 2;
  p.exponent = r - shift;
  p.exact = true;
  return p;
}

constexpr auto kExactPowers128 = [] {
  std::array<ScalingPower, kMaxExactPower128 + 1> t{};
  for (int r = 0; r <= kMaxExactPower128; ++r)
    t[r] = exact_power(r);
  return t;
}();

// Inside the coarse powers, every k that is neither exact nor a fine entry
// finds its coarse entry with an exact R factor: 0 <= r <= 55.
static_assert(coarse_powers_reach(kCoarsePositive128, kCoarseNegative128,
                                  kFineMin128, kFineMax128, kMaxExactPower128));

ScalingPower from_table(const Power128 &p) {
  ScalingPower s;
  s.word[0] = p.hi;
  s.word[1] = p.lo;
  s.words = 2;
  s.exponent = p.exponent;
  return s;
}

} // namespace

ScalingPower round128(const ScalingPower &a, const ScalingPower &b) {
  std::uint64_t product[4];
  multiply_words(a.word, a.words, b.word, b.words, product);
  const int n = a.words + b.words;
  // The integer product[0..n-1] (most significant first) weighs
  // 2^(a.exponent + b.exponent); its top bit is bit 64n - 1 or 64n - 2.
  int exponent = a.exponent + b.exponent + 64 * (n - 2);
  if ((product[0] >> 63) == 0) {
    shift_words_left_1(product, n);
    exponent -= 1;
  }
  std::uint64_t hi = product[0];
  std::uint64_t lo = n > 1 ? product[1] : 0;
  const bool bit129 = n > 2 && (product[2] >> 63) != 0;
  const bool dropped_zero = n <= 2 || (product[2] | product[n - 1]) == 0;
  if (bit129 && ++lo == 0 && ++hi == 0) { // carried out of all 128 bits
    hi = std::uint64_t(1) << 63;
    exponent += 1;
  }
  ScalingPower p;
  p.word[0] = hi;
  p.word[1] = lo;
  p.words = 2;
  p.exponent = exponent;
  p.exact = a.exact && b.exact && dropped_zero;
  return p;
}

static_assert(kMin64BitScale >= kMinComposed64 &&
              kMax64BitScale <= kMaxComposed64);

ScalingPower power_64bit_tier(int k) {
  const ComposedPower64 p = composed_power_of_ten_64(k);
  ScalingPower s;
  s.word[0] = p.significand;
  s.words = 1;
  s.exponent = p.exponent;
  s.exact = p.exact;
  return s;
}

ScalingPower power_128bit_tier(int k) {
  constexpr int kMaxPositive = kCoarsePositive128.back() + kMaxExactPower128;
  constexpr int kMaxNegative = kCoarseNegative128.back();
  if (k >= 0 && k <= kMaxExactPower128)
    return kExactPowers128[k];
  if (k >= kFineMin128 && k <= kFineMax128)
    return from_table(kFinePowers128[k - kFineMin128]);
  if (k > kMaxPositive)
    return round128(power_128bit_tier(kMaxPositive),
                    power_128bit_tier(k - kMaxPositive));
  if (k < -kMaxNegative)
    return round128(power_128bit_tier(-kMaxNegative),
                    power_128bit_tier(k + kMaxNegative));
  if (k > 0) {
    std::size_t i = kCoarsePositive128.size() - 1;
    while (kCoarsePositive128[i] > k)
      --i;
    return round128(from_table(kCoarsePositivePowers128[i]),
                    kExactPowers128[k - kCoarsePositive128[i]]);
  }
  std::size_t i = 0;
  while (kCoarseNegative128[i] < -k)
    ++i;
  return round128(from_table(kCoarseNegativePowers128[i]),
                  kExactPowers128[kCoarseNegative128[i] + k]);
}

} // namespace sshsum
