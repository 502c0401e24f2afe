// The reader's vector lane for short plain tokens against the byte loop
// (plain_number_token): whenever it takes a token, it must give exactly the
// byte loop's length, digits, point count and sign, and it must take the
// usual tokens.

#include "input/short_plain_token.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace sshsum {
namespace {

// The token in a zeroed block, as the reader's buffer holds its bytes: the
// vector lane reads 16 bytes from the token's start.
struct Padded {
  std::array<char, 48> bytes{};
  explicit Padded(const std::string &text) {
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), size_t{32}));
  }
};

// The window lane's form of the lane, for a token that ends at the first
// blank: whenever it takes the token, short_plain_token takes it too, with
// the same length and digits. Returns whether it took the token.
bool blank_ended_agrees(const Padded &padded) {
  const char *const text = padded.bytes.data();
  const char *const blank =
      static_cast<const char *>(std::memchr(text, ' ', 16));
  PlainDigits digits;
  if (blank == nullptr ||
      !blank_ended_token(text, static_cast<unsigned>(blank - text), digits))
    return false;
  const PlainNumber whole = short_plain_token(text);
  EXPECT_EQ(whole.length, static_cast<std::size_t>(blank - text)) << text;
  EXPECT_EQ(whole.digits.m, digits.m) << text;
  EXPECT_EQ(whole.digits.after_point, digits.after_point) << text;
  EXPECT_EQ(whole.digits.negative, digits.negative) << text;
  return true;
}

std::size_t blank_ended_taken = 0;

// Checks the one rule: the lane declines, or agrees with the byte loop; and
// the window lane's form declines or agrees with the lane. Returns whether
// the lane took the token.
bool agrees(const std::string &text) {
  const Padded padded(text);
  blank_ended_taken += blank_ended_agrees(padded) ? 1 : 0;
  const PlainNumber fast = short_plain_token(padded.bytes.data());
  if (fast.length == 0)
    return false;
  const PlainNumber loop = plain_number_token(padded.bytes.data());
  EXPECT_EQ(fast.length, loop.length) << '"' << text << '"';
  EXPECT_TRUE(fast.collected && loop.collected) << '"' << text << '"';
  EXPECT_EQ(fast.digits.m, loop.digits.m) << '"' << text << '"';
  EXPECT_EQ(fast.digits.after_point, loop.digits.after_point)
      << '"' << text << '"';
  EXPECT_EQ(fast.digits.negative, loop.digits.negative) << '"' << text << '"';
  return true;
}

TEST(ShortPlainToken, TakesTheUsualTokensWithTheirDigits) {
#if !defined(__SSE2__)
  GTEST_SKIP() << "no vector lane on this processor; the byte loop reads all";
#endif
  struct Case {
    const char *text;
    std::uint64_t m;
    int after_point;
    bool negative;
    std::size_t length;
  };
  // Digits, point counts and lengths by hand.
  const Case cases[] = {
      {"-0.0039371164 ", 39371164, 10, true, 13},
      {"1.28444316\n", 128444316, 8, false, 10},
      {"+7)", 7, 0, false, 2},
      {".5,", 5, 1, false, 2},
      {"-.5/", 5, 1, true, 3},
      {"5. ", 5, 0, false, 2},
      {"007\t", 7, 0, false, 3},
      {"123456789012345 ", 123456789012345, 0, false, 15},
      {"9999999.9999999 ", 99999999999999, 7, false, 15},
      {"-99999999999999 ", 99999999999999, 0, true, 15},
      {"0.00000000000001 ", 1, 14, false, 16 /* declined: 16 bytes */},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const Padded padded(c.text);
    const PlainNumber fast = short_plain_token(padded.bytes.data());
    if (c.length == 16) {
      EXPECT_EQ(fast.length, 0u);
      continue;
    }
    EXPECT_EQ(fast.length, c.length);
    EXPECT_EQ(fast.digits.m, c.m);
    EXPECT_EQ(fast.digits.after_point, c.after_point);
    EXPECT_EQ(fast.digits.negative, c.negative);
    EXPECT_TRUE(agrees(c.text));
  }
}

TEST(ShortPlainToken, DeclinesWhatItDoesNotTake) {
  // Each of these is left to the byte loop: no digit, two points, an
  // exponent, a sign inside, a value word, zero (the general lane), a token
  // that reaches the zeros behind the buffered bytes, a carriage return, a
  // repeat count, and 16 bytes or more.
  for (const char *text :
       {"- ", ". ", "-. ", "1.2.3 ", "1E5 ", "1e-5 ", "1-2 ", "1+ ", "NaN ",
        "0 ", "-0.000 ", "12", "1.5\r\n", "3*1.5 ", "1234567890123456 ",
        "-123456789012345 ", "1.23456789012345678 ", "(1.5,2) "}) {
    const Padded padded(text);
    EXPECT_EQ(short_plain_token(padded.bytes.data()).length, 0u)
        << '"' << text << '"';
  }
}

TEST(ShortPlainToken, AgreesWithTheByteLoopOnRandomBytes) {
  // Strings over the bytes that matter, mostly digits, each cut at random
  // and followed by any byte; ten million of them.
  const char alphabet[] = "0123456789012345678901234567890123456789"
                          "..--++  \t\n,/)*eEdDqQ\r\x01Nx";
  std::mt19937_64 random(20261212);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::uniform_int_distribution<int> size(1, 20);
  std::size_t taken = 0;
  for (int n = 0; n < 10'000'000 && !HasFailure(); ++n) {
    std::string text;
    for (int i = size(random); i > 0; --i)
      text += alphabet[pick(random)];
    taken += agrees(text) ? 1 : 0;
  }
#if defined(__SSE2__)
  EXPECT_GT(taken, 100'000u);            // the lane is really exercised
  EXPECT_GT(blank_ended_taken, 10'000u); // and so is the window lane's form
#endif
}

} // namespace
} // namespace sshsum
