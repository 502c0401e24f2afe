#pragma once

// The one lane text_to_binary64 keeps before its general scan: the data
// file's usual shape, "[sign]d.ddddd", one digit before the point and the
// token 8 to 16 bytes long, so 5 to 14 digits after the point (f). Its
// digits go into the same record as the reader's window lane collects
// (ShortTokenDigits), and from there to the same conversion entry
// (short_token_to_binary64). A run's tokens rarely come this way (the
// window lane takes them); the benchmark of the conversion alone does,
// and without this lane the general scan's loops over a varying number of
// digits make the conversion 0.6 times as fast as fast_float on such
// tokens (doc/PERFORMANCE.md).
//
// Its digits without a loop:
//   1. The last 8 bytes of the token, read at once. For f <= 8 the bytes
//      before the fraction in them (the point, the first digit, the sign)
//      are taken as "0"s; for f > 8 they are the fraction's last 8 digits,
//      and its first f - 8 digits are read as the 8 bytes from the
//      fraction's start, moved up to the end of the word with "0"s before
//      them.
//   2. Each word must be 8 ASCII digits; its value by eight_digit_value.
//   3. M = d * 10^f + the fraction's value: at most 15 digits, below 2^53.
// Any other token, and one whose M is 0, gives false.

#include "input/decimal/digit_bytes.hpp"
#include "input/decimal/text_to_binary64.hpp"
#include "numerics/powers_of_ten.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sshsum {

inline bool usual_shape_digits(const char *text, std::size_t length,
                               ShortTokenDigits &out) noexcept {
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
  bool bad = false;
  std::uint64_t value;
  if (f <= 8) { // 1.
    value = digits_before(end, f, bad);
  } else {
    std::uint64_t head;
    std::memcpy(&head, fraction, 8);
    const unsigned shift = 8 * (16 - f); // 16 .. 56
    head = (head << shift) | (0x3030303030303030 >> (64 - shift));
    value = digits_before(end, 8, bad);
    bad |= !eight_digits(head); // 2.
    value += std::uint64_t{eight_digit_value(head)} * 100000000;
  }
  const std::uint64_t m = first * kSmallPowersOfTen[f] + value; // 3.
  if (bad || m == 0)
    return false;
  out = {m, static_cast<int>(f), negative};
  return true;
}

} // namespace sshsum
