// The window lane's scanner against the general scan: whenever
// short_token_digits takes a token, scan_decimal_token must find the same
// digits, point count and sign in its text; and it must take every token of
// the short plain shape.

#include "input/decimal/decimal_token.hpp"
#include "input/decimal/short_token.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace sshsum {
namespace {

// The token in a zeroed block, as the reader's buffer holds its bytes: the
// scanner reads 16 bytes from the token's start.
struct Padded {
  std::array<char, 48> bytes{};
  explicit Padded(const std::string &text) {
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), size_t{32}));
  }
};

// [sign] digits [. digits], at least one nonzero digit, at most 15 bytes:
// the shape the scanner must take, checked a byte at a time.
bool short_plain_shape(const std::string &text) {
  if (text.empty() || text.size() > 15)
    return false;
  std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
  bool digit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '1' && text[i] <= '9')
      digit = true;
    else if (text[i] == '0')
      continue;
    else if (text[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  return digit;
}

// The one rule: the scanner takes exactly the short plain shape, and what it
// gives is what the general scan collects. Returns whether it took the token.
bool agrees(const std::string &text) {
  const Padded padded(text);
  ShortTokenDigits digits{};
  const bool taken = short_token_digits(
      padded.bytes.data(), static_cast<unsigned>(text.size()), digits);
  EXPECT_EQ(taken, short_plain_shape(text)) << '"' << text << '"';
  if (!taken)
    return false;
  const DecimalToken token = scan_decimal_token(text.data(), text.size());
  EXPECT_EQ(token.form, TokenForm::number) << '"' << text << '"';
  EXPECT_EQ(token.lead, digits.m) << '"' << text << '"';
  EXPECT_EQ(token.t0, -digits.after_point) << '"' << text << '"';
  EXPECT_EQ(token.sign == '-', digits.negative) << '"' << text << '"';
  return true;
}

TEST(ShortToken, TakesTheUsualTokensWithTheirDigits) {
  struct Case {
    const char *text;
    std::uint64_t m;
    int after_point;
    bool negative;
  };
  // Digits and point counts by hand.
  const Case cases[] = {
      {"-0.0039371164", 39371164, 10, true},
      {"1.28444316", 128444316, 8, false},
      {"+7", 7, 0, false},
      {".5", 5, 1, false},
      {"-.5", 5, 1, true},
      {"5.", 5, 0, false},
      {"007", 7, 0, false},
      {"123456789012345", 123456789012345, 0, false},
      {"9999999.9999999", 99999999999999, 7, false},
      {"-99999999999999", 99999999999999, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const Padded padded(c.text);
    ShortTokenDigits digits{};
    ASSERT_TRUE(short_token_digits(padded.bytes.data(),
                                   static_cast<unsigned>(std::strlen(c.text)),
                                   digits));
    EXPECT_EQ(digits.m, c.m);
    EXPECT_EQ(digits.after_point, c.after_point);
    EXPECT_EQ(digits.negative, c.negative);
    EXPECT_TRUE(agrees(c.text));
  }
}

TEST(ShortToken, DeclinesWhatItDoesNotTake) {
  // Each of these is left to the general scan: no digit, two points, an
  // exponent, a sign inside, a value word, a carriage return, a repeat
  // count, no byte, 16 bytes or more, and zeros (whose sign rule is the
  // general path's).
  for (const char *text :
       {"-", ".", "-.", "0", "-0.000", "+.0", "1.2.3", "1E5", "1e-5", "1-2",
        "1+", "NaN", "1.5\r", "3*1.5", "", "1234567890123456",
        "-123456789012345", "1.23456789012345678", "(1.5"}) {
    EXPECT_FALSE(agrees(text)) << '"' << text << '"';
  }
}

TEST(ShortToken, AgreesWithTheGeneralScanOnRandomBytes) {
  // Strings over the bytes that matter, mostly digits; ten million of them.
  const char alphabet[] = "0123456789012345678901234567890123456789"
                          "..--++eEdDqQ\r\x01N*";
  std::mt19937_64 random(20261212);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::uniform_int_distribution<int> size(1, 17);
  std::size_t taken = 0;
  for (int n = 0; n < 10'000'000 && !HasFailure(); ++n) {
    std::string text;
    for (int i = size(random); i > 0; --i)
      text += alphabet[pick(random)];
    taken += agrees(text) ? 1 : 0;
  }
  EXPECT_GT(taken, 100'000u); // the scanner is really exercised
}

TEST(ShortToken, FindsTheEndsOfTokensInAWindow) {
  // Bit i for every space and tab among the 64 bytes up to the first line
  // feed, and for that line feed; nothing after it, and no other byte
  // (carriage return, comma, NUL) ends a short plain token.
  std::array<char, kWindowBytes + 16> window{};
  const char pattern[] = "1 2\t3\r4,5 ";
  for (unsigned i = 0; i < kWindowBytes; ++i)
    window[i] = pattern[i % 10];
  window[kWindowBytes] = ' '; // beyond the window: not looked at
  std::uint64_t blanks = 0;
  for (unsigned i = 0; i < kWindowBytes; ++i)
    if (window[i] == ' ' || window[i] == '\t')
      blanks |= std::uint64_t{1} << i;
  const WindowEnds none = ends_in_window(window.data());
  EXPECT_EQ(none.ends, blanks);
  EXPECT_EQ(none.line_feed, 0u);
  window[40] = '\n';
  window[50] = '\n';
  const WindowEnds at_40 = ends_in_window(window.data());
  const std::uint64_t bit_40 = std::uint64_t{1} << 40;
  EXPECT_EQ(at_40.line_feed, bit_40);
  EXPECT_EQ(at_40.ends, (blanks & (bit_40 - 1)) | bit_40);
}

} // namespace
} // namespace sshsum
