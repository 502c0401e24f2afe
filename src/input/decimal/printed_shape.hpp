#pragma once

// The second lane text_to_binary64 keeps before its general scan: the shape
// that numbers printed to be read back take,
//   [sign] d "." f digits, letter [sign] 1 to 3 digits
// with d in 1..9 (so every digit is significant), 8 <= f <= 26 (so
// D = 1 + f <= 27: nothing is dropped) and a letter of D, E or Q. It gives
// the DecimalToken that scan_decimal_token gives for such a token, read in
// words instead of a byte at a time, and the conversion goes on from there
// as for any token. Without it the general scan makes the conversion of
// such tokens (17 to 20 digits, "1.2345678901234567890e-123") about 0.77
// times as fast as fast_float (doc/PERFORMANCE.md).
//
// Steps:
//   1. The exponent from the end: up to three digits, an optional sign, the
//      letter. The fraction is what lies between the point and the letter.
//   2. `lead` takes d and the fraction's first 17 digits: d, then the first
//      eight as one word, then the next a = min(f - 8, 9); `tail` the
//      b = f - 17 after them, when f > 17 (span_value).
// Any other token gives false and leaves `tok` as it was.

#include "input/decimal/decimal_token.hpp"
#include "input/decimal/digit_bytes.hpp"
#include "numerics/powers_of_ten.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sshsum {

namespace printed_shape_detail {

// The value of the n digits (0 <= n <= 9) from `first` on, where the 8
// bytes before first + n lie within the token (digits_before; for n = 9 the
// first digit, then a word). Sets `bad` when a byte of them is not a digit.
inline std::uint64_t span_value(const char *first, unsigned n, bool &bad) {
  if (n == 0)
    return 0;
  if (n <= 8)
    return digits_before(first + n, n, bad);
  const auto d = static_cast<unsigned char>(*first - '0');
  bad |= d > 9;
  return d * std::uint64_t{100000000} + digits_before(first + 9, 8, bad);
}

} // namespace printed_shape_detail

inline bool printed_shape_token(const char *text, std::size_t length,
                                DecimalToken &tok) noexcept {
  using namespace printed_shape_detail;
  // 2 + 8 + 2 bytes at least; 1 + 2 + 26 + 5 at most.
  if (length < 12 || length > 34)
    return false;
  const char *p = text;
  const char *const end = text + length;
  char sign = 0;
  if (*p == '+' || *p == '-')
    sign = *p++;
  const auto first = static_cast<unsigned char>(p[0] - '0');
  if (first - 1u > 8u || p[1] != '.')
    return false;
  // 1.
  const char *q = end;
  unsigned exponent = 0;
  for (unsigned scale = 1; scale <= 100 && is_digit(q[-1]); scale *= 10)
    exponent += static_cast<unsigned>(*--q - '0') * scale;
  if (q == end)
    return false;
  bool negative = false;
  if (q[-1] == '+' || q[-1] == '-')
    negative = *--q == '-';
  const char letter = static_cast<char>(*--q | 0x20);
  if (letter != 'e' && letter != 'd' && letter != 'q')
    return false;
  const char *const fraction = p + 2;
  const std::ptrdiff_t f = q - fraction;
  if (f < 8 || f > 26)
    return false;
  // 2.
  std::uint64_t word;
  std::memcpy(&word, fraction, 8);
  bool bad = !eight_digits(word);
  const auto a = static_cast<unsigned>(f - 8 < 9 ? f - 8 : 9);
  const unsigned b = static_cast<unsigned>(f) - 8 - a;
  const std::uint64_t lead =
      (first * std::uint64_t{100000000} + eight_digit_value(word)) *
          kSmallPowersOfTen[a] +
      span_value(fraction + 8, a, bad);
  const std::uint64_t tail = span_value(fraction + 17, b, bad);
  if (bad)
    return false;
  tok.form = TokenForm::number;
  tok.sign = sign;
  tok.digit_written = true;
  tok.huge_exponent = false;
  tok.exponent_negative = negative;
  tok.dropped = false;
  tok.digits = 1 + f;
  tok.t0 = -f + (negative ? -std::int64_t{exponent} : std::int64_t{exponent});
  tok.lead = lead;
  tok.tail = static_cast<std::uint32_t>(tail);
  tok.tail_digits = static_cast<int>(b);
  return true;
}

} // namespace sshsum
