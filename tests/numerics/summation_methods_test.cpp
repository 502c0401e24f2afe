// The summation methods (summation_<method>.hpp) on cases worked out by
// hand, each one chosen to show a fault of some method: a table of values
// and the bits every method must give, then merges of the parts of a
// split. tests/numerics/summation_models.py checks the same functions on
// whole datasets against numpy.sum, math.fsum, transcriptions of the papers
// and exact rationals.

#include "numerics/splitmix64.hpp"
#include "numerics/summation_compensated.hpp"
#include "numerics/summation_double_double.hpp"
#include "numerics/summation_exact.hpp"
#include "numerics/summation_pairwise.hpp"
#include "numerics/summation_recursive.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sshsum {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// u = 2^-53, half an ulp of 1: 1 + u is a tie that rounds to 1 (even).
const double kHalfUlp = std::ldexp(1.0, -53);

// 1 + k ulps of 1.
double one_plus_ulps(int k) { return 1.0 + std::ldexp(k, -52); }

// Bits equal, or both NaN (a NaN's payload is the processor's).
::testing::AssertionResult same(double actual, double expected) {
  if (std::bit_cast<std::uint64_t>(actual) ==
          std::bit_cast<std::uint64_t>(expected) ||
      (std::isnan(actual) && std::isnan(expected)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::hexfloat << actual << " where " << expected << " was expected";
}

// Runs of values, joined: {{x, count}, ...}.
std::vector<double> runs(std::initializer_list<std::pair<double, int>> parts) {
  std::vector<double> v;
  for (const auto &[x, count] : parts)
    v.insert(v.end(), static_cast<std::size_t>(count), x);
  return v;
}

struct Expected {
  double recursive, pairwise, compensated, double_double, exact;
};

struct Case {
  std::string what;
  std::vector<double> values;
  Expected expected;
};

std::vector<Case> cases() {
  const double two100 = std::ldexp(1.0, 100), two200 = std::ldexp(1.0, 200);
  const double tiny60 = std::ldexp(1.0, -60);
  return {
      {"nothing: +0.0", {}, {0.0, 0.0, 0.0, 0.0, 0.0}},
      // numpy.sum([-0.0]) is +0.0 (its reduction starts from +0.0), and so
      // is math.fsum's.
      {"-0.0s: +0.0", {-0.0, -0.0}, {0.0, 0.0, 0.0, 0.0, 0.0}},
      // 1 is lost in 1e100 by plain summation; the error of that one
      // addition is exactly 1, which both error-carrying methods keep.
      {"1e100, 1, -1e100", {1e100, 1.0, -1e100}, {0.0, 0.0, 1.0, 1.0, 1.0}},
      // Kahan's original loop gives 0 here (the second 1 is lost once the
      // running sum outgrows the value); Neumaier's gets 2.
      {"1, 1e100, 1, -1e100",
       {1.0, 1e100, 1.0, -1e100},
       {0.0, 0.0, 2.0, 2.0, 2.0}},
      // Compensated: the errors 1 and 2^-60 go into the compensation, and
      // 1 + 2^-60 rounds to 1 there; the sum ends at -1: 0. The double
      // double renormalises: hi = 1 after -2^100, then 1 + 2^-60 - 1 is
      // exact in (hi, lo). Plain: 2^-60 - 1 rounds to -1.
      {"2^100, 1, -2^100, 2^-60, -1",
       {two100, 1.0, -two100, tiny60, -1.0},
       {-1.0, -1.0, 0.0, tiny60, tiny60}},
      // Compensated: 2^200 + 2^100 + 1 needs 201 bits, so 1 is lost in
      // the compensation. The double double's four lanes hold
      // 2^200 - 2^100, 2^100, 1 and -2^200, each exactly, and every merge
      // of them is exact: 2^200 + 0, 1 - 2^200, then 1.
      {"2^200, 2^100, 1, -2^200, -2^100",
       {two200, two100, 1.0, -two200, -two100},
       {-two100, -two100, 0.0, 1.0, 1.0}},
      // Beyond a double double: lane 0 holds 2^200 + 1 exactly, lane 1
      // 2^100; their merge needs 2^200 + 2^100 + 1, 201 bits, and 1 is
      // lost; lanes 2 and 3 cancel the rest. Only the exact sum keeps it.
      {"2^200, 2^100, -2^200, -2^100, 1",
       {two200, two100, -two200, -two100, 1.0},
       {-two100, -two100, 0.0, 0.0, 1.0}},
      // Pairwise, a block of 8: ((1 + u) + (u + u)) + ((u + u) + (u + u))
      // = 1 + 3 ulps; in order every 1 + u ties back to 1; the exact
      // 1 + 3.5 ulps ties to the even 1 + 4 ulps. The double double's
      // lanes hold 1 + u and 2u, 2u, 2u, all exact, and so is each merge:
      // 1 + 3.5 ulps, whose high part is 1 + 4 ulps.
      {"1 and seven halves of an ulp",
       runs({{1.0, 1}, {kHalfUlp, 7}}),
       {1.0, one_plus_ulps(3), one_plus_ulps(4), one_plus_ulps(4),
        one_plus_ulps(4)}},
      // Pairwise, 136 values, split at 64 (68 rounded down to a multiple of
      // 8). Left block: r0 = 1 plus 7 halves of an ulp, one at a time: 1;
      // r1..r7 = 8 halves = 4 ulps each; ((1 + 4) + 8) + 16 = 1 + 28 ulps.
      // Right: 72 halves = 36 ulps. 1 + 64 ulps (split at 68 would give
      // 1 + 62: the 4 halves left over each tie back to 1 + 28). The exact
      // 1 + 67.5 ulps ties to the even 1 + 68.
      {"1 and 135 halves of an ulp",
       runs({{1.0, 1}, {kHalfUlp, 135}}),
       {1.0, one_plus_ulps(64), one_plus_ulps(68), one_plus_ulps(68),
        one_plus_ulps(68)}},
      // Pairwise, 8,320 values: numpy.sum takes them in chunks of 8,192.
      // Chunk 1: 8,192 halves = 4,096 ulps exactly. Chunk 2: 1 and 127
      // halves; one block of 128: r0 = 1 (15 halves one at a time), r1..r7
      // = 16 halves = 8 ulps, ((1 + 8) + 16) + 32 = 1 + 56 ulps. Together
      // 1 + 4,152 ulps. (One pairwise tree over all 8,320 would give
      // 1 + 4,156.) In order: 4,096 ulps, then 1 + 4,096, and each half
      // ties back. Exact: 1 + 4,159.5 ulps, to the even 1 + 4,160.
      {"8,192 halves of an ulp, 1, 127 halves",
       runs({{kHalfUlp, 8192}, {1.0, 1}, {kHalfUlp, 127}}),
       {one_plus_ulps(4096), one_plus_ulps(4152), one_plus_ulps(4160),
        one_plus_ulps(4160), one_plus_ulps(4160)}},
      // Subnormals add exactly in every method.
      {"subnormals",
       {DBL_TRUE_MIN, DBL_MIN, -3 * DBL_TRUE_MIN},
       {DBL_MIN - 2 * DBL_TRUE_MIN, DBL_MIN - 2 * DBL_TRUE_MIN,
        DBL_MIN - 2 * DBL_TRUE_MIN, DBL_MIN - 2 * DBL_TRUE_MIN,
        DBL_MIN - 2 * DBL_TRUE_MIN}},
      {"an infinity", {1.0, kInf, -1.0}, {kInf, kInf, kInf, kInf, kInf}},
      {"both infinities", {kInf, 1.0, -kInf}, {kNaN, kNaN, kNaN, kNaN, kNaN}},
      {"a NaN", {1.0, kNaN, 2.0}, {kNaN, kNaN, kNaN, kNaN, kNaN}},
      // The running sum overflows and stays infinite: the compensation's
      // inf - inf must not turn it into a NaN. The exact sum is DBL_MAX.
      {"overflow on the way",
       {DBL_MAX, DBL_MAX, -DBL_MAX},
       {kInf, kInf, kInf, kInf, DBL_MAX}},
      {"overflow of the sum",
       {-DBL_MAX, -DBL_MAX},
       {-kInf, -kInf, -kInf, -kInf, -kInf}},
      // DBL_MAX + 2^970 is the midpoint to 2^1024, which ties to even:
      // beyond the range. 2^-1074 less is below it: DBL_MAX.
      {"the midpoint above DBL_MAX",
       {DBL_MAX, std::ldexp(1.0, 970)},
       {kInf, kInf, kInf, kInf, kInf}},
      {"just below the midpoint above DBL_MAX",
       {DBL_MAX, std::ldexp(1.0, 970), -DBL_TRUE_MIN},
       {kInf, kInf, kInf, kInf, DBL_MAX}},
      // Overflow, then the other infinity: plain summation's NaN; the exact
      // sum has only one infinity.
      {"overflow then -inf",
       {DBL_MAX, DBL_MAX, -kInf},
       {kNaN, kNaN, kNaN, kNaN, -kInf}},
  };
}

TEST(SummationMethods, Cases) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    const std::span<const double> v(c.values);
    EXPECT_TRUE(same(recursive_sum(v), c.expected.recursive)) << "recursive";
    EXPECT_TRUE(same(pairwise_sum(v), c.expected.pairwise)) << "pairwise";
    EXPECT_TRUE(same(compensated_sum(v), c.expected.compensated))
        << "compensated";
    EXPECT_TRUE(same(double_double_sum(v), c.expected.double_double))
        << "double_double";
    EXPECT_TRUE(same(exact_rounded_sum(v), c.expected.exact)) << "exact";
  }
}

// The state of values[from, to), added one at a time.
template <class State>
State state_of(const std::vector<double> &values, std::size_t from,
               std::size_t to) {
  State s;
  for (std::size_t i = from; i < to; ++i)
    add(s, values[i]);
  return s;
}

// Every split of the values into a head and a tail, merged both ways round,
// and the values in three parts merged left to right, give `expected`.
template <class State>
void expect_merges(const std::vector<double> &values, double expected) {
  const std::size_t n = values.size();
  for (std::size_t k = 0; k <= n; ++k) {
    SCOPED_TRACE("split at " + std::to_string(k));
    State head = state_of<State>(values, 0, k);
    const State tail = state_of<State>(values, k, n);
    State tail_first = tail;
    merge(tail_first, head);
    merge(head, tail);
    EXPECT_TRUE(same(result(head), expected)) << "head + tail";
    EXPECT_TRUE(same(result(tail_first), expected)) << "tail + head";
    for (std::size_t j = k; j <= n; ++j) {
      State a = state_of<State>(values, 0, k);
      merge(a, state_of<State>(values, k, j));
      merge(a, state_of<State>(values, j, n));
      EXPECT_TRUE(same(result(a), expected)) << "three parts, " << j;
    }
  }
}

// Merging is as accurate as one pass wherever each part's own state is
// exact: the error of joining the parts is caught like the error of adding
// a value. Infinities and NaNs behave as in one pass.
TEST(SummationMethods, MergeOfParts) {
  struct MergeCase {
    std::string what;
    std::vector<double> values;
    double expected;
  };
  const MergeCase merge_cases[] = {
      {"1e100, 1, -1e100", {1e100, 1.0, -1e100}, 1.0},
      {"1, 1e100, 1, -1e100", {1.0, 1e100, 1.0, -1e100}, 2.0},
      {"1e100, 1, 1, -1e100, 1", {1e100, 1.0, 1.0, -1e100, 1.0}, 3.0},
      {"1 and seven halves of an ulp", runs({{1.0, 1}, {kHalfUlp, 7}}),
       one_plus_ulps(4)},
      {"-0.0s", {-0.0, -0.0, -0.0}, 0.0},
      {"both infinities", {kInf, 1.0, -kInf}, kNaN},
      {"a NaN", {1.0, kNaN}, kNaN},
  };
  for (const MergeCase &c : merge_cases) {
    SCOPED_TRACE(c.what);
    {
      SCOPED_TRACE("compensated");
      expect_merges<CompensatedSum>(c.values, c.expected);
    }
    {
      SCOPED_TRACE("double_double");
      expect_merges<DoubleDouble>(c.values, c.expected);
    }
  }
}

// A part whose sum overflowed stays infinite through a merge (no NaN from
// inf - inf in the error terms); parts that do not overflow merge to a sum
// that overflows only if the merged sum does.
template <class State> void expect_overflow_merges() {
  State overflowed = state_of<State>({DBL_MAX, DBL_MAX}, 0, 2);
  EXPECT_TRUE(same(result(overflowed), kInf));
  State a = overflowed;
  merge(a, state_of<State>({-DBL_MAX}, 0, 1));
  EXPECT_TRUE(same(result(a), kInf));
  State b = state_of<State>({-DBL_MAX}, 0, 1);
  merge(b, overflowed);
  EXPECT_TRUE(same(result(b), kInf));
  State c = state_of<State>({DBL_MAX}, 0, 1);
  merge(c, state_of<State>({DBL_MAX}, 0, 1));
  EXPECT_TRUE(same(result(c), kInf));
  State d = state_of<State>({DBL_MAX}, 0, 1);
  merge(d, state_of<State>({DBL_MAX, -DBL_MAX}, 0, 2));
  EXPECT_TRUE(same(result(d), DBL_MAX));
  State e = overflowed;
  merge(e, state_of<State>({-kInf}, 0, 1));
  EXPECT_TRUE(same(result(e), kNaN));
}

TEST(SummationMethods, MergeOfOverflow) {
  {
    SCOPED_TRACE("compensated");
    expect_overflow_merges<CompensatedSum>();
  }
  {
    SCOPED_TRACE("double_double");
    expect_overflow_merges<DoubleDouble>();
  }
}

// The exact state of a split is the state of the whole: any split gives the
// rounding of the exact sum, even where one pass of the other methods
// loses.
TEST(SummationMethods, ExactMergeOfParts) {
  const double two100 = std::ldexp(1.0, 100), two200 = std::ldexp(1.0, 200);
  expect_merges<ExactSum>({two200, two100, 1.0, -two200, -two100}, 1.0);
  expect_merges<ExactSum>({DBL_MAX, DBL_MAX, -DBL_MAX}, DBL_MAX);
  expect_merges<ExactSum>({DBL_MAX, DBL_MAX, -kInf}, -kInf);
  expect_merges<ExactSum>({kInf, 1.0, -kInf}, kNaN);
}

// The value of the given sign, exponent field and fraction.
double from_fields(std::uint64_t sign, std::uint64_t field,
                   std::uint64_t fraction) {
  return std::bit_cast<double>((sign << 63) | (field << 52) |
                               (fraction & ((1ull << 52) - 1)));
}

// The states are the same: every word and every count.
::testing::AssertionResult same_state(const ExactSum &a, const ExactSum &b) {
  for (int k = 0; k < ExactSum::kWords; ++k)
    if (a.words[k] != b.words[k])
      return ::testing::AssertionFailure() << "word " << k << " differs";
  if (a.nans != b.nans || a.positive_infinities != b.positive_infinities ||
      a.negative_infinities != b.negative_infinities)
    return ::testing::AssertionFailure() << "the counts differ";
  return ::testing::AssertionSuccess();
}

// Adding a run at once gives the state that adding its values one by one
// with add_exact gives, on data chosen to break a counter-based sum:
// cancellation across the whole range, subnormals, long runs of the
// largest significand of one binade (a counter not folded in time would
// wrap), infinities and NaNs of both signs, and arbitrary bit patterns. Each
// dataset is tried from empty and from a state holding an earlier run, and
// cut at the lengths where the method changes its path.
TEST(SummationMethods, ExactRunEqualsValueByValue) {
  SplitMix64 random{20240601};
  const double largest_significand = std::nextafter(2.0, 0.0); // 2 - 2^-52
  const double largest_subnormal = from_fields(0, 0, ~0ull);
  std::vector<std::pair<const char *, std::vector<double>>> datasets;
  {
    // Huge values cancelled by their negatives among tiny ones.
    std::vector<double> v;
    for (int k = 0; k < 3000; ++k) {
      const double big =
          from_fields(0, 1800 + random.next() % 246, random.next());
      v.insert(v.end(),
               {big, from_fields(random.next() & 1, 1 + k % 100, random.next()),
                -big});
    }
    datasets.emplace_back("cancellation", v);
  }
  {
    // Every binade from about 1e-300 to 1e300, both signs.
    std::vector<double> v;
    for (int k = 0; k < 9000; ++k)
      v.push_back(from_fields(random.next() & 1, 78 + random.next() % 1916,
                              random.next()));
    datasets.emplace_back("1e-300 to 1e300", v);
  }
  {
    // Subnormals and zeros of both signs.
    std::vector<double> v;
    for (int k = 0; k < 5000; ++k)
      v.push_back(
          from_fields(random.next() & 1, 0, k % 7 == 0 ? 0 : random.next()));
    datasets.emplace_back("subnormals", v);
  }
  datasets.emplace_back("largest significand",
                        runs({{largest_significand, 7000}}));
  datasets.emplace_back("largest values",
                        runs({{DBL_MAX, 5000}, {-DBL_MAX, 4100}}));
  datasets.emplace_back("largest subnormal",
                        runs({{-largest_subnormal, 5000}}));
  {
    // Infinities and NaNs (of both signs) scattered among finite values.
    std::vector<double> v;
    for (int k = 0; k < 6000; ++k) {
      const std::uint64_t r = random.next();
      const std::uint64_t pick = r % 16;
      if (pick == 0)
        v.push_back((r >> 8) & 1 ? kInf : -kInf);
      else if (pick == 1)
        v.push_back(from_fields((r >> 8) & 1, 2047, (r >> 9) | 1));
      else
        v.push_back(from_fields((r >> 8) & 1, 1000 + r % 50, r >> 9));
    }
    // A block with only a negative infinity.
    v.insert(v.end(), 3000, 1.5);
    v[7000] = -kInf;
    datasets.emplace_back("infinities and NaNs", v);
  }
  {
    // Arbitrary bit patterns: every sign, field and fraction.
    std::vector<double> v;
    for (int k = 0; k < 9000; ++k)
      v.push_back(std::bit_cast<double>(random.next()));
    datasets.emplace_back("any bits", v);
  }
  const std::vector<double> earlier = {1e300, -0.1, 5e-324, -kInf};
  for (const auto &[name, values] : datasets) {
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256},
          std::size_t{2047}, std::size_t{2048}, std::size_t{2049},
          values.size()}) {
      if (length > values.size())
        continue;
      const std::span<const double> run(values.data(), length);
      for (const bool from_empty : {true, false}) {
        SCOPED_TRACE(std::string(name) + ", " + std::to_string(length) +
                     (from_empty ? " values" : " values after others"));
        ExactSum expected, actual;
        if (!from_empty) {
          for (const double x : earlier) {
            add_exact(expected, x);
            add_exact(actual, x);
          }
        }
        for (const double x : run)
          add_exact(expected, x);
        add(actual, run);
        EXPECT_TRUE(same_state(actual, expected));
      }
    }
  }
}

// Sums worked by hand over runs longer than one fold of the counters.
TEST(SummationMethods, ExactLongRuns) {
  const double largest_significand = std::nextafter(2.0, 0.0); // 2 - 2^-52
  struct LongRun {
    const char *name;
    std::vector<double> values;
    double expected;
  };
  const LongRun cases[] = {
      // 5,000 (2 - 2^-52) = 10,000 - 5,000 * 2^-52, and 5,000 * 2^-52 is
      // 5,000 / 8,192 of ulp(10,000) = 2^-39: 10,000 - 2^-39.
      {"largest significand", runs({{largest_significand, 5000}}),
       10000.0 - std::ldexp(1.0, -39)},
      // 4,100 DBL_MAX less 4,099 DBL_MAX.
      {"largest values", runs({{DBL_MAX, 4100}, {-DBL_MAX, 4099}}), DBL_MAX},
      // 3,000 copies of 2^100, 1 and -2^100: 3,000.
      {"cancellation",
       [] {
         std::vector<double> v;
         for (int k = 0; k < 3000; ++k)
           v.insert(v.end(),
                    {std::ldexp(1.0, 100), 1.0, -std::ldexp(1.0, 100)});
         return v;
       }(),
       3000.0},
      // 3,000 smallest subnormals: 3,000 * 2^-1074, exactly representable.
      {"subnormals", runs({{5e-324, 3000}}), std::ldexp(3000.0, -1074)},
      // An infinity among 3,000 ones; then both infinities.
      {"infinity", runs({{1.0, 2500}, {kInf, 1}, {1.0, 500}}), kInf},
      {"both infinities", runs({{1.0, 2500}, {kInf, 1}, {-kInf, 1}}), kNaN},
  };
  for (const LongRun &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(same(exact_rounded_sum(c.values), c.expected));
  }
}

// A run added to a double double is four lanes, value i into lane i mod 4
// by adding one value at a time, merged as ((l0 + l1) + (l2 + l3)) and
// merged into the state: the same pair, field by field, on data where the
// lanes meet overflow, infinities and NaNs and where they cancel, at the
// lengths around multiples of four, from the empty state and from one
// holding earlier values.
TEST(SummationMethods, DoubleDoubleRunInLanes) {
  SplitMix64 random{77};
  std::vector<std::pair<const char *, std::vector<double>>> datasets;
  {
    // Wide exponents and cancellation: every association rounds its own
    // way.
    std::vector<double> v;
    for (int k = 0; k < 2000; ++k) {
      const double x = std::ldexp(static_cast<double>(random.next() >> 11),
                                  static_cast<int>(random.next() % 120) - 113);
      v.push_back(random.next() & 1 ? x : -x);
      if (k % 3 == 0)
        v.push_back(-v.back() * (1 + kHalfUlp * 2));
    }
    datasets.emplace_back("wide and cancelling", v);
  }
  datasets.emplace_back("overflow in one lane", runs({{1.0, 6},
                                                      {DBL_MAX, 1},
                                                      {1.0, 3},
                                                      {DBL_MAX, 1},
                                                      {-DBL_MAX, 4},
                                                      {2.0, 5}}));
  datasets.emplace_back("an infinity and a NaN",
                        runs({{0.1, 9}, {kInf, 1}, {0.3, 6}, {kNaN, 1}}));
  datasets.emplace_back("both infinities in other lanes",
                        runs({{kInf, 1}, {-kInf, 1}, {1.5, 11}}));
  datasets.emplace_back("largest values cancelling",
                        runs({{DBL_MAX, 3}, {-DBL_MAX, 3}, {DBL_MAX, 2}}));
  const std::vector<double> earlier = {1e300, -0.1, 5e-324};
  for (const auto &[name, values] : datasets) {
    for (std::size_t length = 0; length <= values.size();
         length += length < 12 ? 1 : 997) {
      for (const bool from_empty : {true, false}) {
        SCOPED_TRACE(std::string(name) + ", " + std::to_string(length) +
                     (from_empty ? " values" : " values after others"));
        DoubleDouble expected, actual;
        if (!from_empty) {
          for (const double x : earlier) {
            add(expected, x);
            add(actual, x);
          }
        }
        DoubleDouble lanes[4];
        for (std::size_t i = 0; i < length; ++i)
          add(lanes[i % 4], values[i]);
        merge(lanes[0], lanes[1]);
        merge(lanes[2], lanes[3]);
        merge(lanes[0], lanes[2]);
        merge(expected, lanes[0]);
        add(actual, std::span<const double>(values.data(), length));
        EXPECT_TRUE(same(actual.hi, expected.hi)) << "hi";
        EXPECT_TRUE(same(actual.lo, expected.lo)) << "lo";
        if (from_empty) {
          EXPECT_TRUE(same(
              double_double_sum(std::span<const double>(values.data(), length)),
              expected.hi));
        }
      }
    }
  }
}

// A merge with the empty state changes nothing, bits included.
TEST(SummationMethods, MergeWithNothing) {
  const std::vector<double> v = {1e100, 1.0, -3.0, 0.1};
  CompensatedSum c = state_of<CompensatedSum>(v, 0, v.size());
  const CompensatedSum c0 = c;
  merge(c, CompensatedSum{});
  EXPECT_TRUE(same(c.sum, c0.sum));
  EXPECT_TRUE(same(c.compensation, c0.compensation));
  DoubleDouble d = state_of<DoubleDouble>(v, 0, v.size());
  const DoubleDouble d0 = d;
  merge(d, DoubleDouble{});
  EXPECT_TRUE(same(d.hi, d0.hi));
  EXPECT_TRUE(same(d.lo, d0.lo));
}

} // namespace
} // namespace sshsum
