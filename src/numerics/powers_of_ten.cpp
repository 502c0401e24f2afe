/*
 * Builds the 64-bit and 128-bit power-of-ten tables at compile time from power_of_ten_64 and
 * power_of_ten_128, then uses the 64-bit fine and coarse entries to work out one composed power
 * for every k of the reach, which composed_power_of_ten_64 only looks up.
 */
#include "numerics/powers_of_ten.hpp"

#include "numerics/wide_integer.hpp"

namespace sshsum {
namespace {

// Fills entries 0..N-1 with f(0)..f(N-1); the element type is whatever f returns.
template <std::size_t N, typename F> constexpr auto make_table(F f) {
  std::array<decltype(f(0)), N> t{};
  for (std::size_t i = 0; i < N; ++i)
    t[i] = f(int(i));
  return t;
}

} // namespace

extern constexpr std::array<Power64, kFineMax64 - kFineMin64 + 1>
    kFinePowers64 = make_table<kFineMax64 - kFineMin64 + 1>(
        [](int i) { return power_of_ten_64(i + kFineMin64); });
extern constexpr std::array<Power64, kCoarsePositive64.size()>
    kCoarsePositivePowers64 = make_table<kCoarsePositive64.size()>(
        [](int i) { return power_of_ten_64(kCoarsePositive64[i]); });
// The negative coarse list stores P, so each entry here is 10^-P.
extern constexpr std::array<Power64, kCoarseNegative64.size()>
    kCoarseNegativePowers64 = make_table<kCoarseNegative64.size()>(
        [](int i) { return power_of_ten_64(-kCoarseNegative64[i]); });

extern constexpr std::array<Power128, kFineMax128 - kFineMin128 + 1>
    kFinePowers128 = make_table<kFineMax128 - kFineMin128 + 1>(
        [](int i) { return power_of_ten_128(i + kFineMin128); });
extern constexpr std::array<Power128, kCoarsePositive128.size()>
    kCoarsePositivePowers128 = make_table<kCoarsePositive128.size()>(
        [](int i) { return power_of_ten_128(kCoarsePositive128[i]); });
extern constexpr std::array<Power128, kCoarseNegative128.size()>
    kCoarseNegativePowers128 = make_table<kCoarseNegative128.size()>(
        [](int i) { return power_of_ten_128(-kCoarseNegative128[i]); });

namespace {

// The rule of composed_power_of_ten_64 (powers_of_ten.hpp), worked out for
// every k of the reach at compile time.
constexpr ComposedPower64 compose_power_of_ten_64(int k) {
  if (k >= kFineMin64 && k <= kFineMax64) {
    const Power64 p = kFinePowers64[k - kFineMin64];
    // Only 10^0..10^27 fit a 64-bit significand exactly, so a fine entry outside that range is not
    // flagged exact.
    return {p.significand, p.exponent, k >= 0 && k <= kMaxExactPower64};
  }
  Power64 coarse{};
  Power64 fine{};
  if (k > 0) {
    std::size_t i = kCoarsePositive64.size() - 1;
    // For k = 100 the scan stops at P = 77, and the fine factor is 10^23, at index 23 + 47 = 70.
    while (kCoarsePositive64[i] > k)
      --i;
    coarse = kCoarsePositivePowers64[i];
    fine = kFinePowers64[k - kCoarsePositive64[i] - kFineMin64];
  } else {
    std::size_t i = 0;
    // For k = -60 the smallest P of at least 60 is 81, giving 10^-81 times the fine 10^21.
    while (kCoarseNegative64[i] < -k)
      ++i;
    coarse = kCoarseNegativePowers64[i];
    fine = kFinePowers64[kCoarseNegative64[i] + k - kFineMin64];
  }
  UInt128 product = multiply_64x64(coarse.significand, fine.significand);
  // Keeping only the high word of the product scales the value down by 2^64, so 64 is added to the
  // exponent.
  std::int32_t exponent = coarse.exponent + fine.exponent + 64;
  if ((product >> 127) == 0) { // both factors in [2^63, 2^64): top bit 126
    product <<= 1;
    exponent -= 1;
  }
  std::uint64_t kept = high_word(product);
  // Adding the bit just below the kept word rounds half up, not to even.
  kept += static_cast<std::uint64_t>(product >> 63) & 1; // the 65th bit
  if (kept == 0) { // all ones plus one: 2^64
    kept = std::uint64_t(1) << 63;
    exponent += 1;
  }
  return {kept, exponent, false};
}

} // namespace

extern constexpr std::array<ComposedPower64,
                            kMaxComposed64 - kMinComposed64 + 1>
    kComposedPowers64 = make_table<kMaxComposed64 - kMinComposed64 + 1>(
        [](int i) { return compose_power_of_ten_64(i + kMinComposed64); });

ComposedPower64 composed_power_of_ten_64(int k) {
  // No range check is made: k must lie in kMinComposed64..kMaxComposed64.
  return kComposedPowers64[static_cast<std::size_t>(k - kMinComposed64)];
}

} // namespace sshsum
