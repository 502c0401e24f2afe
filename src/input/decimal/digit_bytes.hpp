#pragma once

// Bytes of decimal text: a digit, a sign, and eight or four digits read as
// one word (first byte lowest, the usual little-endian load), or the last
// few digits of such a word.

#include <cstdint>
#include <cstring>

namespace sshsum {

// "0" to "9". Takes a byte as char or as the int of a peek (kEndOfRecord
// and negative error values are no digits).
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

constexpr bool is_sign(int c) { return c == '+' || c == '-'; }

// Eight bytes, all ASCII digits? (Each byte plus 0x46 carries into bit 7
// exactly when it is above '9'; each byte minus '0' borrows into bit 7
// exactly when it is below '0'.)
constexpr bool eight_digits(std::uint64_t v) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  return (((v + 0x46 * ones) | (v - 0x30 * ones)) & (0x80 * ones)) == 0;
}

// The value of eight ASCII digits, first byte most significant: pairs, then
// quadruples, then the whole, each step one multiply-add per lane.
constexpr std::uint32_t eight_digit_value(std::uint64_t v) {
  v -= 0x3030303030303030;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;   // 4 lanes of 0..99
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF; // 2 lanes of 0..9999
  return static_cast<std::uint32_t>((v * 10000 + (v >> 32)) & 0xFFFFFFFF);
}

// The same for four bytes.
constexpr bool four_digits(std::uint32_t v) {
  constexpr std::uint32_t ones = 0x01010101;
  return (((v + 0x46 * ones) | (v - 0x30 * ones)) & (0x80 * ones)) == 0;
}

constexpr std::uint32_t four_digit_value(std::uint32_t v) {
  v -= 0x30303030;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF; // 2 lanes of 0..99
  return (v * 100 + (v >> 16)) & 0xFFFF;
}

// The value of the n digits (1 <= n <= 8) that end at `end`, where the 8
// bytes before `end` may be read: they are read as one word, the 8 - n
// before the digits taken as "0"s. Sets `bad` when one of the n bytes is
// not a digit.
inline std::uint32_t digits_before(const char *end, unsigned n, bool &bad) {
  std::uint64_t word;
  std::memcpy(&word, end - 8, 8);
  const std::uint64_t before = (std::uint64_t{1} << (8 * (8 - n))) - 1;
  word = (word & ~before) | (0x3030303030303030 & before);
  bad |= !eight_digits(word);
  return eight_digit_value(word);
}

} // namespace sshsum
