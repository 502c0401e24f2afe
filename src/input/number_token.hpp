#pragma once

#include "input/decimal/plain_decimal.hpp"
#include "input/decimal/x87_setting.hpp"
#include "input/record_input.hpp"

#include <cstddef>
#include <cstdint>

namespace sshsum {

// A scanned number token: a converted value, or a repeat count "r*".
struct NumberToken {
  bool repeat = false;    // the token ended at "*"; the position is on it
  double value = 0.0;     // the converted value (not a repeat)
  std::int32_t count = 0; // the repeat count as written (a repeat)
};

// Scans the number token that starts at the position, checking the byte
// rules of each byte, and converts it under the x87 setting `setting`.
// Returns 0, 59 (a byte rule), 64 (refused by the conversion,
// or a repeat count that is no 32-bit integer), 39 or 98. The position is
// left on the byte that ended the token.
int scan_number_token(RecordInput &in, X87Setting setting, NumberToken &token);

// A plain number token found whole in the buffer (plain_number_token).
struct PlainNumber {
  std::size_t length = 0; // of the token's text; 0: not a plain token
  // The token is [sign] digits [. digits] of at most 16 bytes with a
  // nonzero digit, the form of the conversion's plain lane: `digits` holds
  // what that lane collects from it.
  bool collected = false;
  PlainDigits digits{0, 0, false};
};

namespace plain_detail {

inline bool is_digit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

inline bool is_sign(char c) { return c == '+' || c == '-'; }

// Bytes that end a number, other than "*" and the carriage return: space,
// tab, comma, slash, ")" and the line feed that ends the record.
inline bool ends_plain_number(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')' || c == '\n';
}

inline const char *skip_digits(const char *p) {
  while (is_digit(*p))
    ++p;
  return p;
}

} // namespace plain_detail

// The common token, checked over the buffered bytes from `text` on, where
// the byte after the last one buffered is the NUL sentinel (RecordInput):
//   [sign] digits [. digits] [exponent]
// with at least one mantissa digit, where the exponent is a letter D, E or Q
// (either case) with optional digits or with a sign and at least one digit,
// or a sign and at least one digit; and the byte after it is a space, tab,
// comma, slash, ")" or line feed, never the sentinel. Such a token passes
// every byte rule of scan_number_token, ends where that scan ends it and is
// no repeat count, so its text goes to the conversion as it stands; its
// digits are collected on the way for the conversion's plain lane. Anything
// else (a value word, "*", a carriage return, a byte-rule error, a token
// that runs on to the end of the buffered bytes) gives length 0 and is left
// to scan_number_token.
inline PlainNumber plain_number_token(const char *text) noexcept {
  using namespace plain_detail;
  PlainNumber out;
  const char *p = text;
  if (is_sign(*p))
    out.digits.negative = *p++ == '-';
  const char *const mantissa = p;
  std::uint64_t m = 0; // wraps for more than 19 digits, then unused
  for (; is_digit(*p); ++p)
    m = m * 10 + static_cast<unsigned>(*p - '0');
  const bool point = *p == '.';
  if (point) {
    const char *const fraction = ++p;
    for (; is_digit(*p); ++p)
      m = m * 10 + static_cast<unsigned>(*p - '0');
    out.digits.after_point = static_cast<int>(p - fraction);
  }
  if (p - mantissa == (point ? 1 : 0))
    return {}; // no mantissa digit
  if (ends_plain_number(*p)) {
    out.length = static_cast<std::size_t>(p - text);
    out.collected = out.length <= 16 && m != 0;
    out.digits.m = m;
    return out;
  }
  const char c = static_cast<char>(*p | 0x20);
  if (c == 'd' || c == 'e' || c == 'q') {
    ++p;
    if (is_sign(*p)) {
      const char *const digits = ++p;
      p = skip_digits(p);
      if (p == digits)
        return {}; // "1E+"
    } else {
      p = skip_digits(p);
    }
  } else if (is_sign(*p)) {
    const char *const digits = ++p;
    p = skip_digits(p);
    if (p == digits)
      return {}; // "1-"
  }
  if (!ends_plain_number(*p))
    return {};
  out.length = static_cast<std::size_t>(p - text);
  return out;
}

} // namespace sshsum
