#include "report/decimal/scaling_power.hpp"

#include "numerics/powers_of_ten.hpp"
#include "support/power_error.hpp"

#include <gtest/gtest.h>

namespace sshsum {
namespace {

// The error bounds the digit generation relies on (kPower64ErrorBits,
// kPower128ErrorBits), checked exactly for every scaling exponent they
// cover, and the `exact` flag against the exact comparison.
TEST(ScalingPower, EveryPowerIsWithinItsTiersBound) {
  for (int k = kMin64BitScale; k <= kMax64BitScale; ++k) {
    const ScalingPower p = power_64bit_tier(k);
    ASSERT_EQ(p.words, 1);
    const PowerError e =
        power_error({p.word[0]}, p.exponent, k, kPower64ErrorBits);
    EXPECT_TRUE(e.within) << "10^" << k;
    EXPECT_EQ(p.exact, e.exact) << "10^" << k;
  }
  // Inside the coarse powers: up to the last coarse 10^P times R(55), down
  // to the last coarse 10^-P.
  for (int k = -kCoarseNegative128.back(); k <= kCoarsePositive128.back() + 55;
       ++k) {
    const ScalingPower p = power_128bit_tier(k);
    ASSERT_EQ(p.words, 2);
    ASSERT_TRUE(p.word[0] >> 63);
    const PowerError e =
        power_error({p.word[0], p.word[1]}, p.exponent, k, kPower128ErrorBits);
    EXPECT_TRUE(e.within) << "10^" << k;
    EXPECT_EQ(p.exact, e.exact) << "10^" << k;
  }
}

} // namespace
} // namespace sshsum
