// The stated behaviour of the decimal output conversion, case by case.

#include "report/decimal/decimal_output.hpp"

#include "report/decimal/binary_operand.hpp"
#include "report/decimal/decimal_exponent.hpp"

#include "support/quad.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

extern "C" {}

namespace sshsum {
namespace {

Binary128 quad(Quad v) { return std::bit_cast<Binary128>(v); }

std::string digits_of(const DecimalDigits &d) { return std::string(d.text()); }

struct SignificantCase {
  double x;
  int n;
  const char *digits;
  int first;
  int exponent;
};

TEST(DecimalOutputSignificant, StatedBinary64Examples) {
  const double max = std::numeric_limits<double>::max();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const SignificantCase cases[] = {
      {0.1, 17, "10000000000000001", 1, 0},
      {0.1, 16, "1000000000000000", 1, 0},
      {0.1, 20, "10000000000000000555", 1, 0},
      {2.5, 1, "2", 1, 1}, // tie to even
      {3.5, 1, "4", 1, 1},
      {9.5, 1, "1", 0, 2}, // carry out of the first digit
      {max, 17, "17976931348623157", 1, 309},
      {max, 16, "1797693134862316", 1, 309},
      {tiny, 16, "4940656458412465", 1, -323},
      // 37 digits, then "0" up to the 40 requested.
      {0.1, 40, "1000000000000000055511151231257827021000", 1, 0},
      // Exactly halfway; 10^-14 rounded to 128 bits lies below the true
      // power, so the 128-bit scaled value falls just below the midpoint.
      {11059753148725.599609375, 22, "1105975314872559960937", 1, 14},
      {1.0E23, 20, "99999999999999991611", 1, 23},
  };
  for (const auto &c : cases) {
    const DecimalDigits d =
        significant_digit_conversion(c.x, c.n, DecimalRounding::nearest_even);
    EXPECT_EQ(digits_of(d), c.digits) << c.x << " to " << c.n;
    EXPECT_EQ(d.first, c.first) << c.x << " to " << c.n;
    EXPECT_EQ(d.exponent, c.exponent) << c.x << " to " << c.n;
    EXPECT_EQ(d.status, DecimalStatus::digits);
    EXPECT_EQ(d.digits[0], d.first == 0 ? '1' : '0'); // the carry guard
  }
  EXPECT_EQ(
      significant_digit_conversion(tiny, 16, DecimalRounding::nearest_even)
          .kind,
      ValueClass::subnormal);
  EXPECT_EQ(
      significant_digit_conversion(-max, 16, DecimalRounding::nearest_even)
          .kind,
      ValueClass::normal);
  EXPECT_TRUE(
      significant_digit_conversion(-max, 16, DecimalRounding::nearest_even)
          .negative);
}

TEST(DecimalOutputSignificant, StatedBinary128Examples) {
  const Binary128 tenth = quad(SSHSUM_QUAD(1.0) / 10);
  EXPECT_EQ(digits_of(significant_digit_conversion(
                tenth, 34, DecimalRounding::nearest_even)),
            "1000000000000000000000000000000000");
  EXPECT_EQ(
      significant_digit_conversion(tenth, 34, DecimalRounding::nearest_even)
          .exponent,
      0);
  EXPECT_EQ(digits_of(significant_digit_conversion(
                tenth, 37, DecimalRounding::nearest_even)),
            "1000000000000000000000000000000000048");
  EXPECT_EQ(digits_of(significant_digit_conversion(
                quad(SSHSUM_QUAD(2.0) / 3), 33, DecimalRounding::nearest_even)),
            "666666666666666666666666666666667");
}

TEST(DecimalOutputSpecial, NaNInfinityAndZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {nan, -nan}) {
    const DecimalDigits d =
        significant_digit_conversion(x, 16, DecimalRounding::nearest_even);
    EXPECT_EQ(digits_of(d), "NaN");
    EXPECT_EQ(d.first, 0);
    EXPECT_EQ(d.exponent, 3);
    EXPECT_EQ(d.kind, ValueClass::nan);
    EXPECT_EQ(d.status, DecimalStatus::nan);
  }
  const DecimalDigits minus_inf =
      fixed_conversion(-inf, 24, 17, DecimalRounding::nearest_even);
  EXPECT_EQ(digits_of(minus_inf), "Infinity");
  EXPECT_EQ(minus_inf.exponent, 8);
  EXPECT_EQ(minus_inf.kind, ValueClass::infinity);
  EXPECT_TRUE(minus_inf.negative);
  EXPECT_EQ(minus_inf.status, DecimalStatus::infinity);
  EXPECT_EQ(
      significant_digit_conversion(inf, 3, DecimalRounding::nearest_even).kind,
      ValueClass::infinity);

  const DecimalDigits zero =
      significant_digit_conversion(0.0, 5, DecimalRounding::nearest_even);
  EXPECT_EQ(digits_of(zero), "00000");
  EXPECT_EQ(zero.first, 0);
  EXPECT_EQ(zero.exponent, 1);
  EXPECT_EQ(zero.kind, ValueClass::zero);
  EXPECT_EQ(zero.status, DecimalStatus::zero);
  const DecimalDigits minus_zero =
      fixed_conversion(-0.0, 24, 17, DecimalRounding::nearest_even);
  EXPECT_EQ(digits_of(minus_zero), std::string(18, '0')); // min(f + 1, w)
  EXPECT_EQ(minus_zero.kind, ValueClass::zero);
  EXPECT_TRUE(minus_zero.negative);
  EXPECT_EQ(
      digits_of(fixed_conversion(0.0, 5, 17, DecimalRounding::nearest_even)),
      "00000");

  // Binary128: quiet and signalling NaN, infinity, negative zero.
  Binary128 snan;
  snan.hi = 0x7FFF000000000000ull;
  snan.lo = 1;
  EXPECT_EQ(
      significant_digit_conversion(snan, 34, DecimalRounding::nearest_even)
          .status,
      DecimalStatus::nan);
  EXPECT_EQ(significant_digit_conversion(quad(-quad_infinity()), 34,
                                         DecimalRounding::nearest_even)
                .kind,
            ValueClass::infinity);
  EXPECT_TRUE(significant_digit_conversion(quad(-quad_infinity()), 34,
                                           DecimalRounding::nearest_even)
                  .negative);
  EXPECT_EQ(significant_digit_conversion(quad(-SSHSUM_QUAD(0.0)), 34,
                                         DecimalRounding::nearest_even)
                .kind,
            ValueClass::zero);
  EXPECT_TRUE(significant_digit_conversion(quad(-SSHSUM_QUAD(0.0)), 34,
                                           DecimalRounding::nearest_even)
                  .negative);
}

struct FixedCase {
  double x;
  int w;
  int f;
  const char *digits;
  int first;
  int exponent;
  DecimalStatus status;
};

TEST(DecimalOutputFixed, StatedExamplesAndPlaces) {
  const FixedCase cases[] = {
      {123.456, 24, 17, "12345600000000000307", 1, 3, DecimalStatus::digits},
      {1.5, 24, 0, "2", 1, 1, DecimalStatus::digits},
      {2.5, 24, 0, "2", 1, 1, DecimalStatus::digits},
      {0.5, 24, 0, "0", 0, 1, DecimalStatus::zero}, // f + N = 0, a tie to even
      {0.006, 24, 2, "1", 0, -1, DecimalStatus::digits}, // one unit of 0.01
      {0.004, 24, 2, "000", 0, 1, DecimalStatus::zero},  // rounds to zero
      {0.0004, 24, 2, "000", 0, 1, DecimalStatus::zero}, // f + N < 0
      // Cut to w: 20 digits wanted, 5 produced, rounded at the fifth.
      {123.456, 5, 17, "12346", 1, 3, DecimalStatus::digits},
      // 9.96 to one place: the carry makes N = 2 and f + N = 3 digits.
      {9.96, 24, 1, "100", 0, 2, DecimalStatus::digits},
      // 0.0999... (binary64 0.09999999999999999167...) to 15 places.
      {0.09999999999999999, 24, 15, "100000000000000", 0, 0,
       DecimalStatus::digits},
      // 0.1 to 40 places: 40 digits wanted, 37 computed, then "0".
      {0.1, 60, 40, "1000000000000000055511151231257827021000", 1, 0,
       DecimalStatus::digits},
  };
  for (const auto &c : cases) {
    const DecimalDigits d =
        fixed_conversion(c.x, c.w, c.f, DecimalRounding::nearest_even);
    EXPECT_EQ(digits_of(d), c.digits) << c.x << " f=" << c.f;
    EXPECT_EQ(d.first, c.first) << c.x << " f=" << c.f;
    EXPECT_EQ(d.exponent, c.exponent) << c.x << " f=" << c.f;
    EXPECT_EQ(d.status, c.status) << c.x << " f=" << c.f;
  }
}

// The five modes on both sides of a tie and just off it.
TEST(DecimalOutputModes, MasksDecideTheLastDigit) {
  struct Case {
    double x;
    int mode;
    const char *digits;
    int exponent;
  };
  const Case cases[] = {
      // 2.5 and 3.5 to one digit: exact ties.
      {2.5, 0, "2", 1},
      {3.5, 0, "4", 1},
      {2.5, 1, "2", 1},
      {-2.5, 1, "2", 1},
      {2.5, 2, "2", 1},
      {-2.5, 2, "3", 1},
      {2.5, 4, "3", 1},
      {-2.5, 4, "2", 1},
      {2.5, 6, "3", 1},
      {-2.5, 7, "3", 1},
      {2.5, 5, "3", 1},
      {-2.5, 3, "3", 1},
      // 2.25 to one digit: below the tie, inexact.
      {2.25, 0, "2", 1},
      {2.25, 4, "3", 1},
      {-2.25, 2, "3", 1},
      {2.25, 6, "2", 1},
      // 2.0 to one digit is exact: no directed mode moves it.
      {2.0, 2, "2", 1},
      {2.0, 4, "2", 1},
      {-2.0, 2, "2", 1},
      // 9.75 toward plus infinity carries out of the first digit.
      {9.75, 4, "1", 2},
  };
  for (const auto &c : cases) {
    const DecimalDigits d = significant_digit_conversion(
        c.x, 1, static_cast<DecimalRounding>(c.mode));
    EXPECT_EQ(digits_of(d), c.digits) << c.x << " mode " << c.mode;
    EXPECT_EQ(d.exponent, c.exponent) << c.x << " mode " << c.mode;
  }
  // Toward plus infinity a tiny positive value reaches one unit of the last
  // place; toward zero it does not.
  EXPECT_EQ(
      digits_of(fixed_conversion(1.0E-10, 24, 2, DecimalRounding::toward_plus)),
      "1");
  EXPECT_EQ(
      fixed_conversion(1.0E-10, 24, 2, DecimalRounding::toward_plus).exponent,
      -1);
  EXPECT_EQ(
      fixed_conversion(1.0E-10, 24, 2, DecimalRounding::toward_zero).status,
      DecimalStatus::zero);
  EXPECT_EQ(
      fixed_conversion(-1.0E-10, 24, 2, DecimalRounding::toward_plus).status,
      DecimalStatus::zero);
}

// Exact powers of ten: the stored power may lie on either side of the true
// one, yet the digits are "1" and zeros with the right exponent in both
// tiers and every digit count. In the other modes (never used by the
// report) the 128-bit tier takes its digits as they come, one unit off in
// the last digit at most: "1" and zeros ending in "1", or all nines with
// the exponent one lower; but never "0" and nines, which a power stored
// below the true one would leave as they come. Binary128 holds the powers
// exactly up to 10^48; both signs.
TEST(DecimalOutputSignificant, ExactPowersOfTen) {
  const DecimalRounding modes[] = {
      DecimalRounding::nearest_even, DecimalRounding::toward_zero,
      DecimalRounding::toward_minus, DecimalRounding::toward_plus,
      DecimalRounding::nearest_away};
  Quad p = 1;
  for (int k = 0; k <= 48; ++k, p *= 10) {
    for (int n : {1, 5, 16, 17, 18, 20, 28, 34, 37}) {
      for (const DecimalRounding mode : modes) {
        for (const Quad x : {p, -p}) {
          std::vector<DecimalDigits> results = {
              significant_digit_conversion(quad(x), n, mode)};
          if (k <= 22)
            results.push_back(
                significant_digit_conversion(static_cast<double>(x), n, mode));
          for (const DecimalDigits &d : results) {
            SCOPED_TRACE("1e" + std::to_string(k) + " to " + std::to_string(n) +
                         " digits, mode " +
                         std::to_string(static_cast<int>(mode)) +
                         (x < 0 ? ", negative" : ""));
            const std::string text = digits_of(d);
            const std::string exact = "1" + std::string(n - 1, '0');
            if (mode == DecimalRounding::nearest_even || n <= 17) {
              EXPECT_EQ(text, exact);
              EXPECT_EQ(d.exponent, k + 1);
            } else if (text == std::string(n, '9')) {
              EXPECT_EQ(d.exponent, k);
            } else {
              EXPECT_EQ(text.substr(0, n - 1), exact.substr(0, n - 1));
              EXPECT_EQ(d.exponent, k + 1);
            }
          }
        }
      }
    }
  }
}

// The estimate is N or N - 1 at both ends of every 16-bit step of G, over
// the normal binary128 exponent range (binary64 lies inside it); subnormal
// values are normalized first and follow the same rule.
TEST(DecimalOutputExponent, EstimateIsNOrOneLess) {
  for (int e = -16382; e <= 16383; e += (e > -400 && e < 400) ? 1 : 7) {
    for (std::uint32_t g : {0u, 1u, 0x4D10u, 0x8000u, 0xFFFFu}) {
      Quad low = quad_ldexp(SSHSUM_QUAD(1.0) + g / SSHSUM_QUAD(65536.0), e);
      Quad high =
          quad_ldexp(SSHSUM_QUAD(1.0) + (g + 1) / SSHSUM_QUAD(65536.0), e);
      high = quad_nextafter(high, 0);
      for (Quad v : {low, high}) {
        const BinaryOperand op = unpack_operand(quad(v));
        ASSERT_EQ(op.binary_exponent(), e);
        const int estimate = estimate_decimal_exponent(op);
        // floor(log10 v) + 1, away from the ambiguous exact powers.
        const Quad l = quad_log10(v);
        const Quad fl = quad_floor(l);
        if (l - fl < SSHSUM_QUAD(1e-25) || fl + 1 - l < SSHSUM_QUAD(1e-25))
          continue;
        const int n = static_cast<int>(fl) + 1;
        EXPECT_TRUE(estimate == n || estimate == n - 1)
            << "e=" << e << " g=" << g << " estimate " << estimate;
      }
    }
  }
  // The smallest binary128 subnormal, 2^-16494 = 6.4751751194380251e-4966,
  // and the smallest binary64 subnormal, 4.94e-324: N = -4965 and -323.
  const Binary128 smallest{1, 0};
  const int e128 = estimate_decimal_exponent(unpack_operand(smallest));
  EXPECT_TRUE(e128 == -4965 || e128 == -4966);
  EXPECT_EQ(
      significant_digit_conversion(smallest, 5, DecimalRounding::nearest_even)
          .exponent,
      -4965);
  EXPECT_EQ(
      significant_digit_conversion(smallest, 5, DecimalRounding::nearest_even)
          .kind,
      ValueClass::subnormal);
  const int e64 = estimate_decimal_exponent(
      unpack_operand(std::numeric_limits<double>::denorm_min()));
  EXPECT_TRUE(e64 == -323 || e64 == -324);
}

TEST(DecimalOutputSignificant, RequestsAreBroughtIntoRange) {
  // Counts beyond the buffer are cut to it; counts below one give one digit.
  const DecimalDigits wide =
      significant_digit_conversion(0.5, 100000, DecimalRounding::nearest_even);
  EXPECT_EQ(wide.end - wide.first, kMaxRequestedDigits);
  EXPECT_EQ(digits_of(significant_digit_conversion(
                0.5, 0, DecimalRounding::nearest_even)),
            "5");
  EXPECT_EQ(digits_of(fixed_conversion(0.25, 100000, -3,
                                       DecimalRounding::nearest_even)),
            "0");
  const DecimalDigits huge_places =
      fixed_conversion(0.25, 40, 1 << 30, DecimalRounding::nearest_even);
  EXPECT_EQ(digits_of(huge_places), "25" + std::string(38, '0'));
}

} // namespace
} // namespace sshsum
