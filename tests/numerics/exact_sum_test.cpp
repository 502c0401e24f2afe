// The exact accumulator: sums, their rounding to binary64 and their decimal
// digits, against values worked out by hand or known constants. The
// explanation's end-to-end test (tests/report/explanation_model.py) checks
// it on whole datasets against exact rationals.

#include "numerics/exact_sum.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace sshsum {
namespace {

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

ExactSum sum_of(const std::vector<double> &values) {
  ExactSum s;
  for (const double x : values)
    add_exact(s, x);
  return s;
}

TEST(ExactSum, DecimalDigitsOfSums) {
  struct Case {
    std::vector<double> values;
    std::string decimal;
  };
  const Case cases[] = {
      {{}, "0"},
      {{-3.5, 1.25}, "-2.25"},
      {{1.0, -1.0, -0.0}, "0"},
      // 0.1 is 3602879701896397 * 2^-55.
      {{0.1}, "0.1000000000000000055511151231257827021181583404541015625"},
      // 2^53 + 1: beyond a binary64 significand, exact here.
      {{9007199254740992.0, 1.0}, "9007199254740993"},
      // The largest binary64 value, 2^1024 - 2^971, after it was doubled.
      {{DBL_MAX, DBL_MAX, -DBL_MAX},
       "17976931348623157081452742373170435679807056752584499659891747680315726"
       "07800285387605895586327668781715404589535143824642343213268894641827684"
       "67546703"
       "53751698604991057655128207624549009038932894407586850845513394230458323"
       "69032229481658085593321233482747978262041447231687381771809192998812504"
       "04026184124858368"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(exact_decimal(sum_of(c.values)), c.decimal);

  // 7,680 times 0.1 is 54043195528445955 * 2^-46 exactly.
  EXPECT_EQ(exact_decimal(sum_of(std::vector<double>(7680, 0.1))),
            "768.0000000000000426325641456060111522674560546875");

  // 2^-1074: 1,074 digits after the point, 4.94065645841246544...e-324,
  // ending in 5 (an odd multiple of 5^1074).
  const std::string tiny = exact_decimal(sum_of({from_bits(1)}));
  ASSERT_EQ(tiny.size(), 2u + 1074u);
  EXPECT_EQ(tiny.substr(0, 2 + 323), "0." + std::string(323, '0'));
  EXPECT_EQ(tiny.substr(2 + 323, 18), "494065645841246544");
  EXPECT_EQ(tiny.back(), '5');
  // Scaled by 2^1074 it is 1; 3 * 2^-2 scaled by 2^-3 is 0.09375.
  EXPECT_EQ(exact_decimal(sum_of({from_bits(1)}), 1074), "1");
  EXPECT_EQ(exact_decimal(sum_of({0.75}), -3), "0.09375");
  EXPECT_EQ(dyadic_decimal(true, 1, 0, -64), "-1");
  EXPECT_EQ(dyadic_decimal(true, 0, 0, 5), "0");
}

TEST(ExactSum, RoundsToNearestEvenWithGradualUnderflow) {
  const double two_53 = std::ldexp(1.0, -53);
  struct Case {
    std::vector<double> values;
    double rounded;
  };
  const Case cases[] = {
      {{1.0, two_53}, 1.0},                            // a tie: to even
      {{1.0, two_53, from_bits(1)}, 1.0 + 2 * two_53}, // above the tie
      {{1.0 + 2 * two_53, two_53}, 1.0 + 4 * two_53},  // a tie: to even
      {{1.0, -two_53}, 1.0 - two_53},                  // below 1: finer
      {{1.0, -two_53 / 2}, 1.0},                       // a tie: to even
      {{from_bits(3), from_bits(5)}, from_bits(8)},    // subnormal, exact
      {{DBL_MIN, -from_bits(1)}, from_bits(0x000FFFFFFFFFFFFFull)},
      {{DBL_MAX, DBL_MAX}, std::numeric_limits<double>::infinity()},
      {{-DBL_MAX, -DBL_MAX / 2}, -std::numeric_limits<double>::infinity()},
      // 2^1024 - 2^970 rounds up to 2^1024, beyond the range.
      {{DBL_MAX, std::ldexp(1.0, 970)},
       std::numeric_limits<double>::infinity()},
      {{DBL_MAX, std::ldexp(1.0, 969)}, DBL_MAX},
      {{1e300, -1e300, -0.5}, -0.5},
  };
  for (const Case &c : cases)
    EXPECT_EQ(bits_of(rounded_to_binary64(sum_of(c.values))),
              bits_of(c.rounded))
        << c.values.size() << " values, first " << c.values[0];
}

TEST(ExactSum, SignsCountsDifferencesAndBinary128) {
  ExactSum a = sum_of({2.5, std::nan(""), -INFINITY, 1.0});
  EXPECT_FALSE(is_finite(a));
  EXPECT_EQ(a.nans, 1u);
  EXPECT_EQ(a.negative_infinities, 1u);
  EXPECT_EQ(exact_decimal(a), "3.5"); // the finite part stays exact
  subtract_exact(a, 4.0);
  EXPECT_EQ(sign_of(a), -1);
  subtract_exact(a, -INFINITY);
  EXPECT_EQ(a.positive_infinities, 1u);

  ExactSum b = sum_of({0.25}), c = sum_of({1e-300});
  subtract_exact(b, c);
  add_exact(b, c);
  EXPECT_EQ(exact_decimal(b), "0.25");
  EXPECT_EQ(sign_of(ExactSum{}), 0);

  // Binary128 1 + 2^-112 (biased exponent 16383, last fraction bit), and
  // the binary128 form of 2^-1074.
  ExactSum d;
  add_exact(d, Binary128{1, 0x3FFF000000000000ull});
  EXPECT_EQ(exact_decimal(d, 112), "5192296858534827628530496329220097");
  ExactSum e;
  add_exact(e, Binary128{0, (16383ull - 1074) << 48});
  EXPECT_EQ(bits_of(rounded_to_binary64(e)), 1u);

  // The top 64 bits of 3 * 2^-1074 and of 2^100 + 1.
  const TopBits t = top_bits(sum_of({from_bits(3)}));
  EXPECT_EQ(t.m, 3ull << 62);
  EXPECT_EQ(t.exponent, -1074 - 62);
  const TopBits u = top_bits(sum_of({std::ldexp(1.0, 100), 1.0}));
  EXPECT_EQ(u.m, 1ull << 63);
  EXPECT_EQ(u.exponent, 100 - 63);
}

} // namespace
} // namespace sshsum
