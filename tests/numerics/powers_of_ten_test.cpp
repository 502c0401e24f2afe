#include "numerics/powers_of_ten.hpp"
#include "platform/processor_features.hpp"

#include "support/power_error.hpp"
#include "support/quad.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {}

namespace sshsum {
namespace {

// long double is the x87's 64-bit significand only on x86.
#if SSHSUM_X86
// glibc's strtold is correctly rounded to the 64-bit significand of the x87
// extended format: an independent oracle for every 64-bit entry.
long double oracle64(int k) {
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", k);
  return std::strtold(text, nullptr);
}

long double value_of(Power64 p) {
  return std::ldexp(static_cast<long double>(p.significand), p.exponent);
}

TEST(PowersOfTen, Every64BitEntryIsTheCorrectlyRoundedPower) {
  for (int k = kFineMin64; k <= kFineMax64; ++k) {
    const Power64 p = kFinePowers64[k - kFineMin64];
    EXPECT_EQ(value_of(p), oracle64(k)) << "10^" << k;
    EXPECT_TRUE(p.significand >> 63) << "10^" << k;
  }
  for (std::size_t i = 0; i < kCoarsePositive64.size(); ++i)
    EXPECT_EQ(value_of(kCoarsePositivePowers64[i]),
              oracle64(kCoarsePositive64[i]));
  for (std::size_t i = 0; i < kCoarseNegative64.size(); ++i)
    EXPECT_EQ(value_of(kCoarseNegativePowers64[i]),
              oracle64(-kCoarseNegative64[i]));
}
#endif

TEST(PowersOfTen, KnownEntries) {
  // 1/10 = 0.1100 1100 ... binary: the significand rounds up in its last bit.
  EXPECT_EQ(power_of_ten_64(-1), (Power64{0xCCCCCCCCCCCCCCCDull, -67}));
  EXPECT_EQ(power_of_ten_64(0), (Power64{1ull << 63, -63}));
  // 10^19 = 0x8AC7230489E80000 exactly.
  EXPECT_EQ(power_of_ten_64(19), (Power64{0x8AC7230489E80000ull, 0}));
  // 1/10 to 128 bits: 0xCCCC...CCCD.
  EXPECT_EQ(power_of_ten_128(-1),
            (Power128{0xCCCCCCCCCCCCCCCCull, 0xCCCCCCCCCCCCCCCDull, -131}));
}

TEST(PowersOfTen, ExactEntriesAreExact) {
  // 10^k for k <= 27 is exact at 64 bits, 10^55 at 128 bits: shifting the
  // significand back must reproduce 5^k times a power of two with no bits
  // lost, i.e. significand = 5^k << (63 - bitlength(5^k) + 1).
  // 5^27 < 2^63: 64 bits hold every 5^k and its shifted form.
  std::uint64_t five = 1;
  for (int k = 0; k <= 27; ++k) {
    const Power64 p = power_of_ten_64(k);
    std::uint64_t v = five;
    int shift = 0;
    while ((v >> 63) == 0) {
      v <<= 1;
      ++shift;
    }
    EXPECT_EQ(p.significand, static_cast<std::uint64_t>(v)) << k;
    EXPECT_EQ(p.exponent, k - shift) << k;
    five *= 5;
  }
}

// The written error bounds, checked exactly with the big integer that
// builds the tables.
TEST(PowersOfTen, EveryEntryIsWithinHalfAUnitOfItsPower) {
  // One rounding to nearest of a significand with its top bit set: within
  // 2^-64 of 10^k at 64 bits, 2^-128 at 128 bits.
  for (int k = kFineMin64; k <= kFineMax64; ++k) {
    const Power64 p = kFinePowers64[k - kFineMin64];
    EXPECT_TRUE(power_error({p.significand}, p.exponent, k, 64).within) << k;
  }
  for (std::size_t i = 0; i < kCoarsePositive64.size(); ++i) {
    const Power64 p = kCoarsePositivePowers64[i];
    EXPECT_TRUE(
        power_error({p.significand}, p.exponent, kCoarsePositive64[i], 64)
            .within);
  }
  for (std::size_t i = 0; i < kCoarseNegative64.size(); ++i) {
    const Power64 p = kCoarseNegativePowers64[i];
    EXPECT_TRUE(
        power_error({p.significand}, p.exponent, -kCoarseNegative64[i], 64)
            .within);
  }
  for (int k = kFineMin128; k <= kFineMax128; ++k) {
    const Power128 p = kFinePowers128[k - kFineMin128];
    EXPECT_TRUE(power_error({p.hi, p.lo}, p.exponent, k, 128).within) << k;
  }
  for (std::size_t i = 0; i < kCoarsePositive128.size(); ++i) {
    const Power128 p = kCoarsePositivePowers128[i];
    EXPECT_TRUE(
        power_error({p.hi, p.lo}, p.exponent, kCoarsePositive128[i], 128)
            .within);
  }
  for (std::size_t i = 0; i < kCoarseNegative128.size(); ++i) {
    const Power128 p = kCoarseNegativePowers128[i];
    EXPECT_TRUE(
        power_error({p.hi, p.lo}, p.exponent, -kCoarseNegative128[i], 128)
            .within);
  }
  // The check itself: 1/10 is 0x...CCCC.CCC... units of 2^-67, each unit
  // 1.25 * 2^-64 of it; one unit above the stored ...CD is 1.2 units off,
  // 1.5 * 2^-64: beyond 2^-64, within 2^-63.
  EXPECT_FALSE(power_error({0xCCCCCCCCCCCCCCCEull}, -67, -1, 64).within);
  EXPECT_TRUE(power_error({0xCCCCCCCCCCCCCCCEull}, -67, -1, 63).within);
}

TEST(PowersOfTen, ComposedPowerIsWithinTwoUnitsEverywhereInReach) {
  // A fine entry (2^-64), or a coarse entry (2^-64) times an exact fine
  // entry, rounded once more (2^-64): within 2^-63 of 10^k. Exact exactly
  // when flagged.
  for (int k = kMinComposed64; k <= kMaxComposed64; ++k) {
    const ComposedPower64 p = composed_power_of_ten_64(k);
    ASSERT_TRUE(p.significand >> 63) << k;
    const PowerError e = power_error({p.significand}, p.exponent, k, 63);
    EXPECT_TRUE(e.within) << "10^" << k;
    EXPECT_EQ(p.exact, e.exact) << "10^" << k;
  }
}

TEST(PowersOfTen, Every128BitEntryAgreesWithQuadmath) {
  // libquadmath rounds 10^k correctly to 113 bits; the 128-bit entry must
  // lie within half a unit of the 113th bit of it.
  std::vector<int> ks;
  for (int k = kFineMin128; k <= kFineMax128; ++k)
    ks.push_back(k);
  for (int p : kCoarsePositive128)
    ks.push_back(p);
  for (int p : kCoarseNegative128)
    ks.push_back(-p);
  for (int k : ks) {
    const Power128 p = power_of_ten_128(k);
    ASSERT_TRUE(p.hi >> 63);
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", k);
    const Quad q = quad_from_text(text);
    const Quad top = quad_ldexp(static_cast<Quad>(p.hi), p.exponent + 64);
    const Quad low = quad_ldexp(static_cast<Quad>(p.lo), p.exponent);
    const Quad diff = quad_fabs((top - q) + low);
    EXPECT_LE(diff, quad_ldexp(quad_fabs(q), -113)) << "10^" << k;
  }
}

} // namespace
} // namespace sshsum
