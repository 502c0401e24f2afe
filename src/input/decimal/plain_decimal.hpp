#pragma once

// The fast lane for the data file's usual tokens: at most 16 bytes of the
// form [sign] digits [. digits], with at least one nonzero digit and no
// exponent. The general rules give for such a token:
//   - no "." or nothing after it: t = 0 and D <= 16: the integer path;
//   - otherwise at most 15 digits are written, so D <= 15, and
//     t = -(digits after the point), |t| <= 15: the short path, first kind,
//     on M = all the digits as one integer (leading zeros add nothing).
// Any other token returns false and takes the general stages. The most
// usual shape, "[sign]d.ddddd" of 8 to 16 bytes, is read without a loop
// (one_digit_point_digits).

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
#include <cstring>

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

// The data file's most usual shape, "[sign]d.ddddd": one digit before the
// point and the token 8 to 16 bytes long, so 5 to 14 digits after the point
// (f). Its digits without a loop:
//   1. The last 8 bytes of the token, read at once. For f <= 8 the bytes
//      before the fraction in them (the point, the first digit, the sign)
//      are taken as "0"s; for f > 8 they are the fraction's last 8 digits,
//      and its first f - 8 digits are read as the 8 bytes from the fraction's
//      start, moved up to the end of the word with "0"s before them.
//   2. Each word must be 8 ASCII digits; its value by eight_digit_value.
//   3. M = d * 10^f + the fraction's value: at most 15 digits, below 2^53.
// Returns false for any other token, and for one whose M is 0.
inline bool one_digit_point_digits(const char *text, std::size_t length,
                                   PlainDigits &out) noexcept {
  if (length - 8 > 8) // below 8 bytes (wraps) or over 16
    return false;
  const char *p = text;
  bool negative = false;
  if (*p == '-' || *p == '+')
    negative = *p++ == '-';
  const auto first = static_cast<unsigned char>(p[0] - '0');
  if (first > 9 || p[1] != '.')
    return false;
  const char *const fraction = p + 2;
  const char *const end = text + length;
  const auto f = static_cast<unsigned>(end - fraction); // 5 .. 14
  // Each word is checked where it is read: fewer values live at once, and
  // the lane needs no saved registers.
  bool bad = false;
  std::uint64_t value;
  if (f <= 8) {
    value = token_detail::digits_before(end, f, bad);
    if (bad)
      return false;
  } else {
    std::uint64_t head;
    std::memcpy(&head, fraction, 8);
    const unsigned shift = 8 * (16 - f); // 16 .. 56
    head = (head << shift) | (0x3030303030303030 >> (64 - shift));
    value = token_detail::digits_before(end, 8, bad);
    if (bad || !token_detail::eight_digits(head))
      return false;
    value += std::uint64_t{token_detail::eight_digit_value(head)} * 100000000;
  }
  const std::uint64_t m = first * kSmallPowersOfTen[f] + value;
  if (m == 0)
    return false;
  out = {m, static_cast<int>(f), negative};
  return true;
}

// The lane's result for a token of the usual shape (one_digit_point_digits)
// when its division is a quick one (quick_quotient): M / 10^f, the short
// path's first kind. False for every other token; the caller then takes the
// other lane or the general stages, which give the same for this one.
// Always inlined: the conversion's fastest path, which makes no call, so
// that its caller needs no stack frame of its own.
[[gnu::always_inline]] inline bool
convert_usual_decimal(const char *text, std::size_t length, X87Setting setting,
                      PlainDecimal &out) noexcept {
  PlainDigits digits;
  if (!one_digit_point_digits(text, length, digits))
    return false;
  // M < 10^15 < 2^53: exact as a double, by a signed conversion.
  const double m = static_cast<double>(static_cast<std::int64_t>(digits.m));
  if (!quick_quotient(m, static_cast<unsigned>(digits.after_point), setting,
                      out.magnitude))
    return false;
  out.negative = digits.negative;
  out.path = ConversionPath::short_first;
  return true;
}

// The lane's result for any plain token of at most 16 bytes.
inline bool convert_plain_decimal(const char *text, std::size_t length,
                                  X87Setting setting,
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
      // as the eight bytes that end the token.
      bool bad = false;
      const std::uint32_t v =
          token_detail::digits_before(end, static_cast<unsigned>(rest), bad);
      if (!bad) {
        m = m * kSmallPowersOfTen[static_cast<std::size_t>(rest)] + v;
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
