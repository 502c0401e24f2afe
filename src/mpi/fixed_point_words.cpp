#include "mpi/fixed_point_words.hpp"

namespace sshsum {
namespace {

constexpr std::int64_t kRadix = std::int64_t{1} << kFixedPointLimbBits;
// The high word of every top limb in [-2^62, 2^62) lies in [-2^16, 2^16).
constexpr std::int64_t kHighWordBound = std::int64_t{1} << 16;
static_assert(kFixedPointSumRangeExponent -
                          (kFixedPointRangeExponent - kFixedPointLimbBits) ==
                      62 &&
                  kFixedPointLimbBits == 46,
              "the word bounds below follow from a 46-bit limb and a top "
              "limb below 2^62");

} // namespace

FixedPointWords fixed_point_words(const FixedPointSum &state) {
  // 1. The carries propagated and the range checked: merged into the sum
  // of nothing.
  FixedPointSum carried{};
  merge(carried, state);
  // 2. The words.
  FixedPointWords w;
  w.words[0] = carried.limbs[0] >> kFixedPointLimbBits; // floor
  w.words[1] = carried.limbs[0] & (kRadix - 1);
  for (int j = 1; j < kFixedPointLimbs; ++j)
    w.words[j + 1] = carried.limbs[j];
  w.words[kFixedPointWords - 1] = carried.out_of_range ? 1 : 0;
  return w;
}

FixedPointSum fixed_point_from_word_sums(const FixedPointWords &sums) {
  // 1. Limbs 1..5 and the top limb's low part, each below P * 2^46 <=
  // 2^62 and not negative: their carries leave a top limb L in [0, 2^62 +
  // 2^17).
  FixedPointSum whole;
  whole.limbs[0] = sums.words[1];
  for (int j = 1; j < kFixedPointLimbs; ++j)
    whole.limbs[j] = sums.words[j + 1];
  normalise(whole);
  // 2. The high parts H (|H| <= P * 2^16 <= 2^32): the top limb is
  // H * 2^46 + L. For H >= 2^16 it is at least 2^62, for H < -2^17 below
  // -2^62: out of range either way. In between it lies in [-2^63, 2^63).
  const std::int64_t high = sums.words[0];
  if (high >= kHighWordBound || high < -2 * kHighWordBound) {
    whole = FixedPointSum{};
    whole.out_of_range = true;
    return whole;
  }
  whole.limbs[0] += high * kRadix;
  whole.out_of_range = sums.words[kFixedPointWords - 1] != 0;
  // 3. The range check of the sum, by merging into the sum of nothing.
  FixedPointSum checked{};
  merge(checked, whole);
  return checked;
}

} // namespace sshsum
