#pragma once

// The fast lane for the data file's usual tokens: at most 16 bytes of the
// form [sign] digits [. digits], with at least one nonzero digit and no
// exponent. The general rules give for such a token:
//   - no "." or nothing after it: t = 0 and D <= 16: the integer path;
//   - otherwise at most 15 digits are written, so D <= 15, and
//     t = -(digits after the point), |t| <= 15: the short path, first kind,
//     on M = all the digits as one integer (leading zeros add nothing).
// Any other token returns false and takes the general stages.

#include "input/decimal/conversion_path.hpp"
#include "input/decimal/decimal_token.hpp"
#include "input/decimal/integer_path.hpp"
#include "input/decimal/short_path.hpp"
#include "input/decimal/x87_setting.hpp"
#include "numerics/powers_of_ten.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace sshsum {

struct PlainDecimal {
  double magnitude;
  bool negative;
  ConversionPath path;
};

// The digits of a plain token: M, all its digits as one integer (nonzero),
// the count of digits after the point, and the sign.
struct PlainDigits {
  std::uint64_t m;
  int after_point;
  bool negative;
};

// The lane's result for a plain token of at most 16 bytes, from its digits.
inline PlainDecimal plain_decimal_magnitude(const PlainDigits &digits,
                                            X87Setting setting) noexcept {
  if (digits.after_point == 0)
    return {integer_path(digits.m), digits.negative, ConversionPath::integer};
  // D is only used for t > 22, which cannot occur here.
  return {short_path_first(digits.m, 15, -digits.after_point, setting),
          digits.negative, ConversionPath::short_first};
}

// The same with its sign: the value text_to_binary64 gives for the token.
// The reader, which collects the digits while it scans a plain token,
// converts it through this, without a second pass over the text.
inline double plain_decimal_value(const PlainDigits &digits,
                                  X87Setting setting) noexcept {
  const PlainDecimal plain = plain_decimal_magnitude(digits, setting);
  return plain.negative ? -plain.magnitude : plain.magnitude;
}

// plain_decimal_value for a token of at most 15 digits (M < 10^15, so the
// integer path is M itself and the short path's first operation divides M
// by 10^after_point), with the short path's division given
// (ShortScaler::with_division). The sign is set by a bit operation: the
// magnitude is positive.
template <class Division>
inline double short_decimal_value(const PlainDigits &digits,
                                  const Division &divide) noexcept {
  // M < 10^15 < 2^53: exact as a double, by a signed conversion.
  const double m = static_cast<double>(static_cast<std::int64_t>(digits.m));
  const double magnitude =
      digits.after_point == 0
          ? m
          : divide(m, static_cast<unsigned>(digits.after_point));
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                               (std::uint64_t{digits.negative} << 63));
}

// Always inlined: the conversion's fast path, whose caller then needs no
// call and no stack frame of its own.
[[gnu::always_inline]] inline bool
convert_plain_decimal(const char *text, std::size_t length, X87Setting setting,
                      PlainDecimal &out) noexcept {
  if (length > 16)
    return false;
  const char *p = text;
  const char *const end = text + length;
  PlainDigits digits{0, 0, false};
  if (p != end && (*p == '-' || *p == '+'))
    digits.negative = *p++ == '-';
  std::uint64_t m = 0;
  for (; p != end && token_detail::is_digit(*p); ++p)
    m = m * 10 + static_cast<unsigned>(*p - '0');
  if (p != end && *p == '.') {
    const char *const fraction = ++p;
    if (end - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      if (token_detail::eight_digits(v)) {
        m = m * 100000000 + token_detail::eight_digit_value(v);
        p += 8;
      }
    }
    if (const std::ptrdiff_t rest = end - p;
        rest > 0 && rest < 8 && end - text >= 8) {
      // The last one to seven bytes, all digits if the token is plain, read
      // as the eight bytes that end the token with the bytes before them
      // taken as leading "0"s.
      std::uint64_t v;
      std::memcpy(&v, end - 8, 8);
      const std::uint64_t before = (std::uint64_t{1} << (8 * (8 - rest))) - 1;
      v = (v & ~before) | (0x3030303030303030 & before);
      if (token_detail::eight_digits(v)) {
        m = m * kSmallPowersOfTen[static_cast<std::size_t>(rest)] +
            token_detail::eight_digit_value(v);
        p = end;
      }
    }
    if (end - p >= 4) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      if (token_detail::four_digits(v)) {
        m = m * 10000 + token_detail::four_digit_value(v);
        p += 4;
      }
    }
    for (; p != end && token_detail::is_digit(*p); ++p)
      m = m * 10 + static_cast<unsigned>(*p - '0');
    digits.after_point = static_cast<int>(p - fraction);
  }
  if (p != end || m == 0)
    return false;
  digits.m = m;
  out = plain_decimal_magnitude(digits, setting);
  return true;
}

} // namespace sshsum
