// The reproducible summation methods, binned (Ahrens, Demmel, Nguyen) and
// fixed_point (Hallberg, Adcroft): the same bits in 10,000 random orders
// and random partitions (contiguous parts merged in random trees) of
// difficult data, merged states equal to one pass field by field, the
// exceptional cases, the fixed-point range. Their values against models of
// the papers are checked by tests/numerics/reproducible_models.py.

#include "numerics/splitmix64.hpp"
#include "numerics/summation_binned.hpp"
#include "numerics/summation_exact.hpp"
#include "numerics/summation_fixed_point.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace sshsum {
namespace {

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

constexpr std::uint64_t kQuietNaN = 0x7ff8000000000000u;

bool coin(SplitMix64 &rng) { return (rng.next() >> 63) != 0; }
std::size_t pick(SplitMix64 &rng, std::size_t n) {
  return static_cast<std::size_t>(rng.below(n));
}

// A normal value of random sign and significand, its exponent in [lo, hi].
double wide(SplitMix64 &rng, int lo, int hi) {
  const auto exponent =
      lo + static_cast<int>(pick(rng, static_cast<std::size_t>(hi - lo + 1)));
  const std::uint64_t sign = coin(rng) ? 0x8000000000000000u : 0;
  return from_bits(sign | (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                   (rng.next() >> 12));
}

void shuffle(std::vector<double> &values, SplitMix64 &rng) {
  for (std::size_t i = values.size(); i > 1; --i)
    std::swap(values[i - 1], values[pick(rng, i)]);
}

// Values of every size from 2^-40 to 2^40 with their negatives, and small
// ones: the sum is the small ones' alone.
std::vector<double> cancellation_data(SplitMix64 &rng) {
  std::vector<double> values;
  for (int i = 0; i < 100; ++i)
    values.push_back(wide(rng, -40, 40));
  for (int i = 0; i < 100; ++i)
    values.push_back(-values[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 40; ++i)
    values.push_back(wide(rng, -70, -30));
  return values;
}

// Binades from 1e-300 to 1e300, with some cancellation.
std::vector<double> binade_data(SplitMix64 &rng) {
  std::vector<double> values;
  for (int i = 0; i < 200; ++i)
    values.push_back(wide(rng, -996, 996));
  for (int i = 0; i < 40; ++i)
    values.push_back(-values[static_cast<std::size_t>(5 * i)]);
  return values;
}

// Subnormals, with the smallest normal values and a few of 2^-1000.
std::vector<double> subnormal_data(SplitMix64 &rng) {
  std::vector<double> values;
  for (int i = 0; i < 160; ++i) {
    const std::uint64_t sign = coin(rng) ? 0x8000000000000000u : 0;
    values.push_back(from_bits(sign | (rng.next() >> 12)));
  }
  for (int i = 0; i < 60; ++i)
    values.push_back(wide(rng, -1022, -1010));
  for (int i = 0; i < 4; ++i)
    values.push_back(wide(rng, -1000, -1000));
  return values;
}

// Near the top of the range, cancelling: bin 0 and its scaled field.
std::vector<double> top_data(SplitMix64 &rng) {
  std::vector<double> values;
  for (int i = 0; i < 80; ++i)
    values.push_back(wide(rng, 970, 1023));
  for (int i = 0; i < 80; ++i)
    values.push_back(-values[static_cast<std::size_t>(i)]);
  values.push_back(DBL_MAX);
  values.push_back(DBL_MAX);
  values.push_back(-DBL_MAX);
  for (int i = 0; i < 40; ++i)
    values.push_back(wide(rng, 850, 1000));
  return values;
}

// Within the fixed-point range (and below its resolution), cancelling.
std::vector<double> fixed_range_data(SplitMix64 &rng) {
  std::vector<double> values;
  for (int i = 0; i < 200; ++i)
    values.push_back(wide(rng, -150, 137));
  for (int i = 0; i < 60; ++i)
    values.push_back(-values[static_cast<std::size_t>(i)]);
  return values;
}

// ------------------------------------------------------------ binned

BinnedSum binned_one_pass(std::span<const double> values) {
  BinnedSum state;
  for (const double x : values)
    add(state, x);
  return state;
}

::testing::AssertionResult same_state(const BinnedSum &a, const BinnedSum &b) {
  for (int k = 0; k < kBinnedFolds; ++k) {
    if (bits_of(a.primary[k]) != bits_of(b.primary[k]) ||
        bits_of(a.carry[k]) != bits_of(b.carry[k]))
      return ::testing::AssertionFailure()
             << "fold " << k << ": primary " << a.primary[k] << " vs "
             << b.primary[k] << ", carry " << a.carry[k] << " vs "
             << b.carry[k];
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------- fixed point

FixedPointSum fixed_one_pass(std::span<const double> values) {
  FixedPointSum state;
  for (const double x : values)
    add(state, x);
  return state;
}

::testing::AssertionResult same_state(FixedPointSum a, FixedPointSum b) {
  normalise(a);
  normalise(b);
  for (int j = 0; j < kFixedPointLimbs; ++j) {
    if (a.limbs[j] != b.limbs[j])
      return ::testing::AssertionFailure()
             << "limb " << j << ": " << a.limbs[j] << " vs " << b.limbs[j];
  }
  if (a.out_of_range != b.out_of_range)
    return ::testing::AssertionFailure() << "out_of_range differs";
  return ::testing::AssertionSuccess();
}

std::uint64_t bits_or_none(std::optional<double> value) {
  return value ? bits_of(*value) : 0xdeadu; // no binary64 result has these bits
}

// ------------------------------------------------- orders and partitions

// The values in a random order, cut into random contiguous parts (some
// empty), each part summed on its own (one value at a time, or for binned
// at random through the span form), the parts' states merged in a random
// tree: two states picked at random, one merged into the other, until one
// is left.
template <class State, class AddPart>
State partitioned(const std::vector<double> &values, SplitMix64 &rng,
                  AddPart add_part) {
  const std::size_t parts = 1 + pick(rng, 12);
  std::vector<std::size_t> cuts{0, values.size()};
  for (std::size_t i = 1; i < parts; ++i)
    cuts.push_back(pick(rng, values.size() + 1));
  std::sort(cuts.begin(), cuts.end());
  std::vector<State> pool;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    State state;
    add_part(state, std::span<const double>(values).subspan(
                        cuts[i], cuts[i + 1] - cuts[i]));
    pool.push_back(state);
  }
  while (pool.size() > 1) {
    const std::size_t i = pick(rng, pool.size());
    std::size_t j = pick(rng, pool.size() - 1);
    if (j >= i)
      ++j;
    merge(pool[i], pool[j]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(j));
  }
  return pool.front();
}

constexpr int kTrials = 10000;

void check_binned_everywhere(std::vector<double> values, std::uint64_t seed) {
  SplitMix64 rng{seed};
  const BinnedSum reference = binned_one_pass(values);
  const std::uint64_t want = bits_of(result(reference));
  BinnedSum spanned;
  add(spanned, values);
  ASSERT_TRUE(same_state(spanned, reference));
  ASSERT_EQ(bits_of(binned_sum(values)), want);
  for (int trial = 0; trial < kTrials; ++trial) {
    shuffle(values, rng);
    const BinnedSum merged = partitioned<BinnedSum>(
        values, rng, [&rng](BinnedSum &state, std::span<const double> part) {
          if (coin(rng)) {
            add(state, part);
          } else {
            for (const double x : part)
              add(state, x);
          }
        });
    ASSERT_EQ(bits_of(result(merged)), want) << "trial " << trial;
    ASSERT_TRUE(same_state(merged, reference)) << "trial " << trial;
  }
}

void check_fixed_everywhere(std::vector<double> values, std::uint64_t seed) {
  SplitMix64 rng{seed};
  const FixedPointSum reference = fixed_one_pass(values);
  const std::uint64_t want = bits_or_none(result(reference));
  ASSERT_EQ(bits_or_none(fixed_point_sum(values)), want);
  for (int trial = 0; trial < kTrials; ++trial) {
    shuffle(values, rng);
    const FixedPointSum merged = partitioned<FixedPointSum>(
        values, rng, [](FixedPointSum &state, std::span<const double> part) {
          for (const double x : part)
            add(state, x);
        });
    ASSERT_EQ(bits_or_none(result(merged)), want) << "trial " << trial;
    ASSERT_TRUE(same_state(merged, reference)) << "trial " << trial;
  }
}

TEST(ReproducibleSum, BinnedCancellationInEveryOrderAndPartition) {
  SplitMix64 rng{1};
  check_binned_everywhere(cancellation_data(rng), 11);
}

TEST(ReproducibleSum, BinnedBinadesInEveryOrderAndPartition) {
  SplitMix64 rng{2};
  check_binned_everywhere(binade_data(rng), 12);
}

TEST(ReproducibleSum, BinnedSubnormalsInEveryOrderAndPartition) {
  SplitMix64 rng{3};
  check_binned_everywhere(subnormal_data(rng), 13);
}

TEST(ReproducibleSum, BinnedNearOverflowInEveryOrderAndPartition) {
  SplitMix64 rng{4};
  check_binned_everywhere(top_data(rng), 14);
}

TEST(ReproducibleSum, FixedPointCancellationInEveryOrderAndPartition) {
  SplitMix64 rng{1};
  check_fixed_everywhere(cancellation_data(rng), 21);
}

TEST(ReproducibleSum, FixedPointRangeInEveryOrderAndPartition) {
  SplitMix64 rng{5};
  check_fixed_everywhere(fixed_range_data(rng), 22);
}

TEST(ReproducibleSum, FixedPointWithAnOutOfRangeValueInEveryOrder) {
  SplitMix64 rng{6};
  std::vector<double> values = fixed_range_data(rng);
  values.push_back(std::ldexp(1.0, kFixedPointRangeExponent));
  ASSERT_FALSE(fixed_point_sum(values).has_value());
  check_fixed_everywhere(values, 23);
}

// The exact method: its state is the exact sum itself, so every order and
// partition leaves the same words and the same rounding.
TEST(ReproducibleSum, ExactInEveryOrderAndPartition) {
  SplitMix64 data_rng{7};
  for (std::vector<double> values :
       {cancellation_data(data_rng), binade_data(data_rng),
        subnormal_data(data_rng)}) {
    SplitMix64 rng{31};
    ExactSum reference;
    for (const double x : values)
      add(reference, x);
    const std::uint64_t want = bits_of(result(reference));
    for (int trial = 0; trial < kTrials; ++trial) {
      shuffle(values, rng);
      const ExactSum merged = partitioned<ExactSum>(
          values, rng, [](ExactSum &state, std::span<const double> part) {
            for (const double x : part)
              add(state, x);
          });
      ASSERT_EQ(bits_of(result(merged)), want) << "trial " << trial;
      ASSERT_TRUE(std::equal(std::begin(merged.words), std::end(merged.words),
                             std::begin(reference.words)))
          << "trial " << trial;
    }
  }
}

// ------------------------------------------------------ binned, by hand

TEST(BinnedSum, SmallSumsAreExact) {
  const std::vector<double> values{1.0, 2.0, -5.0, 1024.0, 0.5};
  EXPECT_EQ(binned_sum(values), 1022.5);
  EXPECT_EQ(bits_of(binned_sum({})), bits_of(0.0));
  const std::vector<double> zeros{0.0, -0.0, -0.0};
  EXPECT_EQ(bits_of(binned_sum(zeros)), bits_of(0.0));
  const std::vector<double> cancel{0.1, -0.1};
  EXPECT_EQ(bits_of(binned_sum(cancel)), bits_of(0.0));
}

TEST(BinnedSum, TheLargestValuesCancelInAnyOrder) {
  // The paper's example: exactly 0 whatever the order, where a recursive
  // sum gives inf, -inf, 0 or NaN.
  std::vector<double> values{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
  std::sort(values.begin(), values.end());
  do {
    EXPECT_EQ(bits_of(binned_sum(values)), bits_of(0.0));
  } while (std::next_permutation(values.begin(), values.end()));
  const std::vector<double> over{DBL_MAX, DBL_MAX, -1.0};
  EXPECT_EQ(binned_sum(over), std::numeric_limits<double>::infinity());
  const std::vector<double> under{-DBL_MAX, -DBL_MAX / 2};
  EXPECT_EQ(binned_sum(under), -std::numeric_limits<double>::infinity());
  const std::vector<double> back{DBL_MAX, DBL_MAX, -DBL_MAX};
  EXPECT_EQ(binned_sum(back), DBL_MAX);
}

TEST(BinnedSum, TheIndexFollowsTheLargestMagnitude) {
  BinnedSum state;
  EXPECT_EQ(binned_index(state), -1);
  add(state, 1.0); // 2^-16 <= 1 < 2^24: bin 25
  EXPECT_EQ(binned_index(state), 25);
  EXPECT_EQ(binned_bin_low_exponent(25), -16);
  add(state, 0.0);
  EXPECT_EQ(binned_index(state), 25);
  add(state, -DBL_MAX);
  EXPECT_EQ(binned_index(state), 0);
  BinnedSum zero;
  add(zero, 0.0);
  EXPECT_EQ(binned_index(zero), kBinnedMaxIndex);
  EXPECT_EQ(bits_of(result(zero)), bits_of(0.0));
}

TEST(BinnedSum, SubnormalsCountToTheLeastBin) {
  // Bin 51 is (-1056, -1016]: its slices are multiples of 2^-1055, ties
  // away from zero.
  const double least = std::ldexp(1.0, -1055);
  EXPECT_EQ(binned_sum(std::vector<double>{least}), least);
  EXPECT_EQ(binned_sum(std::vector<double>{std::ldexp(1.0, -1056)}), least);
  EXPECT_EQ(binned_sum(std::vector<double>{-std::ldexp(1.0, -1056)}), -least);
  EXPECT_EQ(bits_of(binned_sum(std::vector<double>{from_bits(1)})),
            bits_of(0.0));
  EXPECT_EQ(binned_sum(std::vector<double>{DBL_MIN, -DBL_MIN / 2}),
            DBL_MIN / 2);
}

TEST(BinnedSum, TheSpanFormRenormalisesEvery2048Values) {
  // 0.1 added 5,000 times, then -0.3 1,000 times: the carries count.
  std::vector<double> values(5000, 0.1);
  values.insert(values.end(), 1000, -0.3);
  BinnedSum spanned;
  add(spanned, values);
  EXPECT_TRUE(same_state(spanned, binned_one_pass(values)));
  // Fold 1 (bin 26, units of 2^-56) counts its renormalisations in units
  // of 2^-5: the slices of 0.1 there pass that many times.
  EXPECT_NE(spanned.carry[1], 0.0);
  // The sum is within the paper's bound (n 2^-80 max|x| + 7 eps |T|) of
  // 5000 * 0.1 - 1000 * 0.3, about 200: the error of a recursive sum is far
  // larger.
  EXPECT_NEAR(result(spanned), 5000 * 0.1 - 1000 * 0.3, 1e-12);
}

TEST(BinnedSum, TheSpanFormGivesTheStateOfOnePassOverManyBlocks) {
  // Blocks of 2048 values whose largest magnitudes grow, shrink or jump to
  // the top bins, lengths that leave a few values over, and a NaN or an
  // infinity in a later block: the state of adding the values one by one.
  const double inf = std::numeric_limits<double>::infinity();
  SplitMix64 rng{41};
  struct Layout {
    int low, high, step; // block b's exponents lie in [low, high] + b step
    std::size_t count;
  };
  const Layout layouts[] = {
      {-10, 0, 0, 3 * 2048 + 5},     {-30, -20, 15, 4 * 2048 + 3},
      {40, 60, -25, 3 * 2048 + 1},   {-1074, -1020, 0, 2 * 2048 + 7},
      {-1060, -1000, 700, 3 * 2048}, {900, 1023, -900, 2 * 2048 + 2},
  };
  for (const Layout &layout : layouts) {
    std::vector<double> values;
    for (std::size_t i = 0; i < layout.count; ++i) {
      const int shift = static_cast<int>(i / 2048) * layout.step;
      values.push_back(wide(rng, std::max(-1022, layout.low + shift),
                            std::min(1023, layout.high + shift)));
    }
    BinnedSum spanned;
    add(spanned, values);
    EXPECT_TRUE(same_state(spanned, binned_one_pass(values)));
    for (const double special : {inf, from_bits(kQuietNaN)}) {
      std::vector<double> with = values;
      with[2048 + 17] = special;
      BinnedSum state;
      add(state, with);
      EXPECT_EQ(bits_of(result(state)), bits_of(result(binned_one_pass(with))));
    }
  }
}

struct ExceptionalCase {
  std::vector<double> values;
  std::uint64_t want;
};

TEST(BinnedSum, NaNsAndInfinitiesInAnyOrderAndPartition) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = from_bits(0x7ff8000000000000u);
  const double negative_payload = from_bits(0xfff8000000000123u);
  const double signalling = from_bits(0x7ff0000000000001u);
  const std::vector<ExceptionalCase> cases{
      {{1.0, inf, 2.0}, bits_of(inf)},
      {{inf, inf, -DBL_MAX, -DBL_MAX}, bits_of(inf)},
      {{-inf, 1e300, 3.0}, bits_of(-inf)},
      {{inf, 1.0, -inf}, kQuietNaN},
      {{1.0, nan, 2.0}, kQuietNaN},
      {{negative_payload, 1.0, inf}, kQuietNaN},
      {{signalling, -inf, 0.0}, kQuietNaN},
      {{DBL_MAX, DBL_MAX, nan}, kQuietNaN},
  };
  SplitMix64 rng{31};
  for (const ExceptionalCase &c : cases) {
    std::vector<double> values = c.values;
    for (int trial = 0; trial < 200; ++trial) {
      shuffle(values, rng);
      EXPECT_EQ(bits_of(binned_sum(values)), c.want);
      const BinnedSum merged = partitioned<BinnedSum>(
          values, rng, [](BinnedSum &state, std::span<const double> part) {
            for (const double x : part)
              add(state, x);
          });
      EXPECT_EQ(bits_of(result(merged)), c.want);
      EXPECT_TRUE(same_state(merged, binned_one_pass(values)));
    }
  }
}

// ------------------------------------------------- fixed point, by hand

TEST(FixedPointSum, AValueOutOfRangeGivesNoResult) {
  const double limit = std::ldexp(1.0, kFixedPointRangeExponent);
  const double below = std::nextafter(limit, 0.0);
  EXPECT_EQ(fixed_point_sum(std::vector<double>{below, -below}), 0.0);
  EXPECT_EQ(fixed_point_sum(std::vector<double>{below}), below);
  EXPECT_EQ(fixed_point_sum(std::vector<double>{-below}), -below);
  for (const double bad :
       {limit, -limit, DBL_MAX, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    FixedPointSum state;
    add(state, 1.0);
    add(state, bad);
    EXPECT_TRUE(state.out_of_range) << bad;
    EXPECT_FALSE(result(state).has_value()) << bad;
    FixedPointSum other;
    add(other, 2.0);
    merge(other, state);
    EXPECT_FALSE(result(other).has_value()) << bad;
  }
}

TEST(FixedPointSum, ValuesAreTruncatedTowardZeroAt2ToTheMinus138) {
  const double unit = std::ldexp(1.0, -kFixedPointResolutionExponent);
  EXPECT_EQ(bits_of(*fixed_point_sum(std::vector<double>{unit / 2})),
            bits_of(0.0));
  EXPECT_EQ(bits_of(*fixed_point_sum(std::vector<double>{-0.75 * unit})),
            bits_of(0.0));
  EXPECT_EQ(*fixed_point_sum(std::vector<double>{unit}), unit);
  EXPECT_EQ(*fixed_point_sum(std::vector<double>{-2.5 * unit}), -2 * unit);
  EXPECT_EQ(*fixed_point_sum(std::vector<double>{1.0, unit / 2, unit / 2}),
            1.0);
}

TEST(FixedPointSum, TheResultIsRoundedOnceToNearestEven) {
  const double half_ulp = std::ldexp(1.0, -53);
  EXPECT_EQ(*fixed_point_sum(std::vector<double>{1.0, half_ulp}), 1.0);
  EXPECT_EQ(*fixed_point_sum(std::vector<double>{1.0 + 2 * half_ulp, half_ulp}),
            1.0 + 4 * half_ulp);
  EXPECT_EQ(*fixed_point_sum(std::vector<double>{1.0, half_ulp, 0x1p-138}),
            1.0 + 2 * half_ulp);
  EXPECT_EQ(*fixed_point_sum(std::vector<double>{-1.0, -half_ulp, -0x1p-138}),
            -1.0 - 2 * half_ulp);
  // A sum beyond the range of one value is still exact before its rounding.
  const double big = std::nextafter(std::ldexp(1.0, 138), 0.0);
  EXPECT_EQ(*fixed_point_sum(std::vector<double>(1000, big)), 1000.0 * big);
  EXPECT_EQ(*fixed_point_sum(std::vector<double>(1000, -big)), -1000.0 * big);
}

TEST(FixedPointSum, MergeLeavesTheCarriesPropagated) {
  FixedPointSum a;
  FixedPointSum b;
  for (int i = 0; i < 100; ++i) {
    add(a, -0.7 * i);
    add(b, 1e30 / (i + 1));
  }
  merge(a, b);
  for (int j = 1; j < kFixedPointLimbs; ++j) {
    EXPECT_GE(a.limbs[j], 0);
    EXPECT_LT(a.limbs[j], std::int64_t{1} << kFixedPointLimbBits);
  }
  EXPECT_EQ(a.count, 0u); // no value added since the carries
}

TEST(FixedPointSum, TheSpanFormGivesTheStateOfOnePass) {
  // Runs through the counters by exponent and back value by value: values
  // that lose bits below 2^-138, zeros and subnormals, a value out of range
  // or a NaN in a later block, more than 65,536 values (the carries), and a
  // state that already holds values.
  SplitMix64 rng{42};
  const double limit = std::ldexp(1.0, kFixedPointRangeExponent);
  struct Case {
    int low, high;     // exponents of the values
    std::size_t count; // values
    std::size_t at;    // where `odd` goes, if anywhere
    double odd;
  };
  const Case cases[] = {
      {-10, 10, 3 * 2048 + 5, 0, 0.0},
      {-137, -60, 2048 + 300, 0, 0.0},
      {-160, 137, 5000, 2048 + 9, 0.0},
      {-20, 100, 70000, 65536 + 3, -limit},
      {-5, 5, 140000, 0, 0.0},
      {-40, 40, 4100, 4099, from_bits(kQuietNaN)},
      {-1022, -1000, 600, 7, from_bits(1)},
  };
  for (const Case &c : cases) {
    std::vector<double> values;
    for (std::size_t i = 0; i < c.count; ++i)
      values.push_back(wide(rng, c.low, c.high));
    if (c.at != 0)
      values[c.at] = c.odd;
    for (const std::size_t before : {std::size_t{0}, std::size_t{65000}}) {
      FixedPointSum spanned;
      for (std::size_t i = 0; i < before; ++i)
        add(spanned, 1.0);
      FixedPointSum one_by_one = spanned;
      add(spanned, values);
      for (const double x : values)
        add(one_by_one, x);
      EXPECT_TRUE(same_state(spanned, one_by_one))
          << c.count << " values from 2^" << c.low << ", " << before
          << " before";
      EXPECT_EQ(bits_or_none(result(spanned)),
                bits_or_none(result(one_by_one)));
    }
  }
}

// The carries are propagated every 65,536 values, so any number of values
// can be summed; a sum that reaches 2^154 where they are propagated (at a
// carry step or at the end) has no result. Worked by hand.
TEST(FixedPointSum, CarriesEvery65536ValuesAndTheSumStaysInRange) {
  EXPECT_EQ(kFixedPointValuesBetweenCarries, 65536u);
  const double big = std::nextafter(std::ldexp(1.0, 138), 0.0);
  std::vector<double> top(65536, big); // 2^154 - 2^101
  struct Case {
    std::vector<double> values;
    std::optional<double> sum;
  };
  const Case cases[] = {
      {std::vector<double>(300000, 0.5), 150000.0},
      {std::vector<double>(300000, -std::ldexp(1.0, -100)),
       -300000 * std::ldexp(1.0, -100)},
      {top, 65536 * big},
  };
  for (const Case &c : cases) {
    const std::optional<double> got = fixed_point_sum(c.values);
    ASSERT_TRUE(got.has_value()) << c.values.size();
    EXPECT_EQ(*got, *c.sum) << c.values.size();
  }
  top.push_back(big); // beyond 2^154 at the end
  EXPECT_FALSE(fixed_point_sum(top).has_value());
  // 131,072 values of `big` reach 2^155 at the carry step before the
  // next value: no result, though the negative ones after them would bring
  // the sum back below 2^154.
  std::vector<double> wave(131072, big);
  wave.insert(wave.end(), 65537, -big);
  EXPECT_FALSE(fixed_point_sum(wave).has_value());
}

} // namespace
} // namespace sshsum
