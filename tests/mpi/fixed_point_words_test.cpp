// The fixed-point sum across processes: each process's state as 64-bit
// words, the words summed as MPI_SUM sums them, the whole rebuilt. The
// oracle is the method's own merge of the same states (which its tests
// check against exact rationals): the same result and the same "out of
// range", including top limbs that would overflow 64 bits if summed as
// they are.

#include "mpi/fixed_point_words.hpp"
#include "numerics/splitmix64.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace sshsum {
namespace {

// The words of every state summed, and the state rebuilt from them.
FixedPointSum through_words(const std::vector<FixedPointSum> &states) {
  FixedPointWords sums;
  for (const FixedPointSum &s : states) {
    const FixedPointWords w = fixed_point_words(s);
    for (int k = 0; k < kFixedPointWords; ++k)
      sums.words[k] += w.words[k];
  }
  return fixed_point_from_word_sums(sums);
}

FixedPointSum merged(const std::vector<FixedPointSum> &states) {
  FixedPointSum whole{};
  for (const FixedPointSum &s : states)
    merge(whole, s);
  return whole;
}

void expect_same(const std::optional<double> &a, const std::optional<double> &b,
                 const char *what) {
  ASSERT_EQ(a.has_value(), b.has_value()) << what;
  if (a) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*a),
              std::bit_cast<std::uint64_t>(*b))
        << what;
  }
}

TEST(FixedPointWords, RandomStatesGiveTheMergedResult) {
  SplitMix64 random{7};
  for (int trial = 0; trial < 200; ++trial) {
    const int processes = 1 + static_cast<int>(random.below(40));
    std::vector<FixedPointSum> states(static_cast<std::size_t>(processes));
    for (FixedPointSum &s : states)
      for (int k = static_cast<int>(random.below(30)); k > 0; --k) {
        const double m = static_cast<double>(random.below(1u << 30)) + 1.0;
        const int e = static_cast<int>(random.below(250)) - 140;
        add(s, (random.below(2) ? -m : m) * std::ldexp(1.0, e - 30));
      }
    expect_same(result(through_words(states)), result(merged(states)),
                "random");
  }
}

TEST(FixedPointWords, TopLimbsBeyondSixtyFourBitsWhenAdded) {
  // Each state 2^14 values just below 2^138: near 2^152 (top limb near
  // 2^60). Sixteen of one sign pass 2^63 as plain int64 limbs; their sum
  // is out of range (2^154 or more), as the merge says.
  const double big = std::ldexp(1.0, 137) * 1.9375;
  const auto filled = [big](double sign) {
    FixedPointSum s;
    for (int k = 0; k < (1 << 14); ++k)
      add(s, sign * big);
    return s;
  };
  const std::vector<FixedPointSum> positive(16, filled(1.0));
  EXPECT_FALSE(result(merged(positive)).has_value());
  EXPECT_FALSE(result(through_words(positive)).has_value());
  const std::vector<FixedPointSum> negative(16, filled(-1.0));
  EXPECT_FALSE(result(through_words(negative)).has_value());
  // Three of one sign stay in range: the same as the merge.
  const std::vector<FixedPointSum> three(3, filled(-1.0));
  ASSERT_TRUE(result(merged(three)).has_value());
  expect_same(result(through_words(three)), result(merged(three)), "three");
  // Sixteen of each sign and one small value: exactly that value.
  std::vector<FixedPointSum> mixed;
  for (int k = 0; k < 16; ++k) {
    mixed.push_back(filled(1.0));
    mixed.push_back(filled(-1.0));
  }
  FixedPointSum small;
  add(small, 0.75);
  mixed.push_back(small);
  expect_same(result(through_words(mixed)), std::optional<double>(0.75),
              "cancelling");
}

TEST(FixedPointWords, OutOfRangeValueOnOneProcess) {
  std::vector<FixedPointSum> states(3);
  add(states[0], 1.0);
  add(states[1], std::ldexp(1.0, 140));
  add(states[2], 2.0);
  EXPECT_FALSE(result(through_words(states)).has_value());
}

} // namespace
} // namespace sshsum
