// The nearest binary64 of a decimal number, against the C library's strtod
// (correctly rounded in glibc) and cases worked by hand.

#include "numerics/nearest_binary64.hpp"
#include "numerics/splitmix64.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace sshsum {
namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

double nearest(const std::string &token) {
  const std::optional<DecimalNumber> d = decimal_number(token);
  EXPECT_TRUE(d.has_value()) << token;
  return d ? nearest_binary64(*d) : 0.0;
}

// The token shapes of the data file, the words refused, and values whose
// rounding is known: ties to even, the smallest subnormal and half of it,
// the largest finite value and beyond.
TEST(NearestBinary64, ShapesAndKnownValues) {
  struct Case {
    const char *token;
    std::uint64_t bits;
  };
  const Case cases[] = {
      {"1.5D+03", 0x4097700000000000ull}, // 1500
      {"1.0-5", bits(0.00001)},           // a sign alone starts the exponent
      {"-2.5q0", 0xC004000000000000ull},  // -2.5
      {"+.5", 0x3FE0000000000000ull},     // 0.5
      {"0.000", 0x0000000000000000ull},   // zero
      {"-0", 0x8000000000000000ull},      // negative zero
      {"9007199254740993", 0x4340000000000000ull}, // 2^53 + 1: a tie, to even
      {"9007199254740995", 0x4340000000000002ull}, // 2^53 + 3: a tie, up
      {"4.9406564584124654e-324", 0x0000000000000001ull}, // 2^-1074
      {"2.4703282292062327e-324", 0x0000000000000000ull}, // its half: to even
      {"2.4703282292062328e-324", 0x0000000000000001ull}, // above half
      {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFFull},  // the largest
      {"1.7976931348623159e308", 0x7FF0000000000000ull},  // beyond: infinity
      {"1e-400", 0x0000000000000000ull},
  };
  for (const Case &c : cases)
    EXPECT_EQ(bits(nearest(c.token)), c.bits) << c.token;
  for (const char *word : {"NaN", "inf", "-Infinity", "1E", "e5", "1.5E+"})
    EXPECT_FALSE(decimal_number(word).has_value()) << word;
}

// Random tokens of 1 to 30 digits, with exponents across the whole range
// and plain, against strtod, which rounds correctly in glibc (the Windows
// C library does not promise it); the token entry and the number entry
// agree.
TEST(NearestBinary64, AgreesWithStrtod) {
#ifdef _WIN32
  GTEST_SKIP() << "the C library's strtod is not the oracle here";
#endif
  SplitMix64 random{2026};
  for (int n = 0; n < 20000; ++n) {
    const int digits = 1 + static_cast<int>(random.next() % 30);
    std::string token = random.next() % 2 ? "-" : "";
    for (int k = 0; k < digits; ++k) {
      token += static_cast<char>('0' + random.next() % 10);
      if (k == 0 && digits > 1 && random.next() % 2)
        token += '.';
    }
    if (random.next() % 2) {
      const int exponent = static_cast<int>(random.next() % 700) - 350;
      token += "e" + std::to_string(exponent);
    }
    const std::uint64_t want = bits(std::strtod(token.c_str(), nullptr));
    EXPECT_EQ(bits(nearest(token)), want) << token;
    EXPECT_EQ(bits(nearest_binary64(std::string_view(token)).value_or(0.5)),
              want)
        << token;
  }
}

} // namespace
} // namespace sshsum
