#pragma once

// The reader's common token, found with a few vector instructions instead of
// a loop over its bytes: the 16 bytes from the token's first one are
// classified at once, the token's extent and its point are read off two
// 16-bit masks, and its digits are turned into one integer without a loop.
//
// It handles only what the plain lane collects, and only when the token and
// the byte after it lie within the 16 bytes:
//   [sign] digits [. digits]   at least one digit, at most one point,
// followed by a byte that ends a plain number; at most 15 bytes, nonzero.
// For such a token it gives exactly what plain_number_token gives; for
// anything else it gives length 0, and plain_number_token decides. Without
// SSE2 (the aarch64 build) it always gives length 0.
//
// The digits, step by step, for a token of `length` bytes with its point
// (if any) at `at`:
//   1. Each byte minus "0": a digit's value where the byte is a digit inside
//      the token, 0 everywhere else (sign, point, the bytes after it).
//   2. The point closed up: from `at` on, every place takes the value of
//      the place after it. The token's `slots` = length - (1 if a point)
//      places now hold its digits in order, with a leading 0 for a sign,
//      and the places after them hold 0.
//   3. The 16 places read as a 16-digit decimal number V (place 0 the most
//      significant), in three rounds of multiply-and-add: pairs, fours,
//      eights; then V = high eight * 10^8 + low eight < 10^16 < 2^64.
//   4. V = M * 10^k exactly, k = 16 - slots (the places after the digits
//      are 0), so M = (V / 2^k) / 5^k: a shift, then a multiplication by
//      the inverse of 5^k modulo 2^64, which is exact because 5^k divides
//      V / 2^k and M < 2^64.

#include "input/number_token.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sshsum {

namespace short_token_detail {

// The inverse of 5^k modulo 2^64, k = 0..16 (5^k is odd, so it has one):
// Newton's iteration x <- x * (2 - a * x) doubles the correct low bits,
// starting from x = a (correct to 3 bits for odd a); six rounds give 64+.
constexpr std::uint64_t inverse_mod_2_64(std::uint64_t a) {
  std::uint64_t x = a;
  for (int round = 0; round < 6; ++round)
    x *= 2 - a * x;
  return x;
}

constexpr std::array<std::uint64_t, 17> inverse_powers_of_five() {
  std::array<std::uint64_t, 17> table{};
  std::uint64_t power = 1;
  for (std::size_t k = 0; k < table.size(); ++k, power *= 5)
    table[k] = inverse_mod_2_64(power);
  return table;
}

inline constexpr std::array<std::uint64_t, 17> kInverseFivePowers =
    inverse_powers_of_five();

// kFirstBytes[n]: 16 bytes, the first n of them all ones, the others 0.
struct alignas(16) ByteMask {
  unsigned char bytes[16];
};
inline constexpr auto kFirstBytes = [] {
  std::array<ByteMask, 17> masks{};
  for (std::size_t n = 0; n < masks.size(); ++n)
    for (std::size_t at = 0; at < n; ++at)
      masks[n].bytes[at] = 0xFF;
  return masks;
}();

} // namespace short_token_detail

#if defined(__SSE2__)
// The 16 bytes from a token's first one, classified (steps 1 and 2 of the
// extent): each byte minus "0", which bytes are digits and which points.
struct TokenBytes {
  __m128i bytes;
  __m128i values;   // each byte minus "0"
  __m128i is_digit; // all ones where a digit
  unsigned digits;  // bit i: byte i is a digit
  unsigned points;  // bit i: byte i is a point
};

inline TokenBytes classify_token_bytes(const char *text) noexcept {
  TokenBytes t;
  t.bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
  t.values = _mm_sub_epi8(t.bytes, _mm_set1_epi8('0'));
  t.is_digit =
      _mm_cmpeq_epi8(_mm_min_epu8(t.values, _mm_set1_epi8(9)), t.values);
  t.digits = static_cast<unsigned>(_mm_movemask_epi8(t.is_digit));
  t.points = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(t.bytes, _mm_set1_epi8('.'))));
  return t;
}

// Steps 1 to 4 of the digits: M for a token of `length` bytes (at most 15)
// whose bytes are all digits but for a leading sign and at most one point,
// at place `at` (16: none).
inline std::uint64_t token_significand(const TokenBytes &t, unsigned length,
                                       unsigned at) noexcept {
  using namespace short_token_detail;
  const auto mask = [](unsigned n) {
    return _mm_load_si128(
        reinterpret_cast<const __m128i *>(kFirstBytes[n].bytes));
  };
  // 1. Digit values inside the token, 0 elsewhere.
  __m128i d = _mm_and_si128(_mm_and_si128(t.values, t.is_digit), mask(length));
  // 2. The point closed up: places before `at` keep their value, the others
  // take the value of the place after them.
  const __m128i before_point = mask(at);
  d = _mm_or_si128(_mm_and_si128(before_point, d),
                   _mm_andnot_si128(before_point, _mm_srli_si128(d, 1)));
  // 3. V, the 16 places as one decimal number.
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_set1_epi32(0x0001000A);     // 10, 1 per pair
  const __m128i hundreds = _mm_set1_epi32(0x00010064); // 100, 1
  const __m128i myriads = _mm_set1_epi32(0x00012710);  // 10000, 1
  const __m128i pairs = _mm_packs_epi32(
      _mm_madd_epi16(_mm_unpacklo_epi8(d, zero), tens),
      _mm_madd_epi16(_mm_unpackhi_epi8(d, zero), tens)); // 8 x 0..99
  const __m128i fours = _mm_madd_epi16(pairs, hundreds); // 4 x 0..9999
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), myriads);
  const auto high = static_cast<std::uint64_t>(
      static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights)));
  const auto low = static_cast<std::uint64_t>(
      static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4))));
  const std::uint64_t v = high * 100000000 + low;
  // 4. M = V / 10^k.
  const unsigned slots = length - (at < 16 ? 1u : 0u);
  const unsigned k = 16 - slots;
  return (v >> k) * kInverseFivePowers[k];
}

// The digits of a token of `length` bytes whose bytes are classified in
// `t`, all digits but for a leading sign and the point bits `point` (at
// most one): false when M is 0 (the token is left to the general scan).
inline bool token_digits(const TokenBytes &t, const char *text, unsigned length,
                         unsigned point, PlainDigits &out) noexcept {
  const unsigned at =
      point != 0 ? static_cast<unsigned>(std::countr_zero(point)) : 16;
  const std::uint64_t m = token_significand(t, length, at);
  if (m == 0)
    return false;
  out = PlainDigits{m, at < 16 ? static_cast<int>(length - at - 1) : 0,
                    text[0] == '-'};
  return true;
}
#endif

inline PlainNumber short_plain_token(const char *text) noexcept {
#if defined(__SSE2__)
  // Reads the 16 bytes from `text`: within the buffered bytes and the zero
  // slack behind them whenever `text` is a buffered byte (RecordInput).
  const TokenBytes t = classify_token_bytes(text);
  const unsigned sign = plain_detail::is_sign(text[0]) ? 1u : 0u;
  // The token ends at the first byte (after the sign) that is neither a
  // digit nor a point; 16 when all of them are.
  const unsigned others = ~(t.digits | t.points) & 0xFFFFu & ~sign;
  const unsigned length =
      static_cast<unsigned>(std::countr_zero(others | 0x10000u));
  const unsigned inside = (1u << length) - 1;
  const unsigned point = t.points & inside;
  if (length == 16 || (t.digits & inside) == 0 || (point & (point - 1)) != 0 ||
      !plain_detail::ends_plain_number(text[length]))
    return {};
  PlainNumber out;
  if (!token_digits(t, text, length, point, out.digits))
    return {};
  out.length = length;
  out.collected = true;
  return out;
#else
  (void)text;
  return {};
#endif
}

// The same for a token known to end at a blank, the window lane's case:
// the `length` bytes from `text`, text[length] a blank. Gives the digits
// when the token is [sign] digits [. digits] of at most 15 bytes with at
// least one digit, at most one point and a nonzero digit: then
// short_plain_token(text) gives length `length` and the same digits.
// Anything else gives false (and short_plain_token decides).
inline bool blank_ended_token(const char *text, unsigned length,
                              PlainDigits &out) noexcept {
#if defined(__SSE2__)
  if (length - 1 >= 15) // 0, or more than 15
    return false;
  const TokenBytes t = classify_token_bytes(text);
  const unsigned sign = plain_detail::is_sign(text[0]) ? 1u : 0u;
  const unsigned inside = (1u << length) - 1;
  const unsigned point = t.points & inside;
  if (((t.digits | t.points | sign) & inside) != inside ||
      (t.digits & inside) == 0 || (point & (point - 1)) != 0)
    return false;
  return token_digits(t, text, length, point, out);
#else
  (void)text;
  (void)length;
  (void)out;
  return false;
#endif
}

} // namespace sshsum
