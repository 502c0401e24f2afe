#pragma once

// The window lane's scanner: the reader's common token read from its bytes
// and its length alone, given where it ends.
//
// A short plain token is
//   [sign] digits [. digits]   at least one nonzero digit, at most one point,
// at most 15 bytes, ended by a blank (space or tab) or by the line feed that
// ends the record. Such a token passes every byte rule of the reader and is
// no repeat count, and the general scan gives it the digits collected here
// (the glossary of token shapes is in decimal/decimal_token.hpp).
//
// The window: the 64 bytes from a token's first byte, with the bytes that
// can end a short plain token found at once (ends_in_window), so that the
// tokens of a window are read one after the other without looking for
// their ends byte by byte. A token is then read from its `length` bytes
// (short_token_digits), the 16 bytes from its first one classified at once
// and its digits turned into one integer without a loop:
//   1. Each byte minus "0": a digit's value where the byte is a digit inside
//      the token, 0 everywhere else (sign, point, the bytes after it).
//   2. The point closed up: from its place `at` on, every place takes the
//      value of the place after it. The token's `slots` = length - (1 if a
//      point) places now hold its digits in order, with a leading 0 for a
//      sign, and the places after them hold 0.
//   3. The 16 places read as a 16-digit decimal number V (place 0 the most
//      significant), in three rounds of multiply-and-add: pairs, fours,
//      eights; then V = high eight * 10^8 + low eight < 10^16 < 2^64.
//   4. V = M * 10^k exactly, k = 16 - slots (the places after the digits
//      are 0), so M = (V / 2^k) / 5^k: a shift, then a multiplication by
//      the inverse of 5^k modulo 2^64 (kInversesOfFive), which is exact
//      because 5^k divides V / 2^k and M < 2^64.
// Without SSE2 the same is done a byte at a time.

#include "input/decimal/digit_bytes.hpp"
#include "input/decimal/text_to_binary64.hpp"
#include "numerics/powers_of_ten.hpp"
#include "platform/processor_features.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if SSHSUM_HAVE_SSE2
#include <emmintrin.h>
#endif

namespace sshsum {

// The bytes a window covers, and the most a short plain token holds.
inline constexpr unsigned kWindowBytes = 64;
inline constexpr unsigned kShortTokenBytes = 15;

// The bytes of a window that can end a short plain token: bit i set when
// window[i] is a blank (space or tab), or the first line feed among the
// kWindowBytes bytes from `window` (the end of the record), and no bit
// after that line feed. `line_feed` is that line feed's bit, or 0.
struct WindowEnds {
  std::uint64_t ends;
  std::uint64_t line_feed;
};

inline WindowEnds ends_in_window(const char *window) noexcept {
  std::uint64_t blanks = 0;
  std::uint64_t line_feeds = 0;
#if SSHSUM_HAVE_SSE2
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i line_feed = _mm_set1_epi8('\n');
  for (unsigned at = 0; at < kWindowBytes; at += 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(window + at));
    const __m128i blank =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab));
    blanks |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm_movemask_epi8(blank)))
              << at;
    line_feeds |= static_cast<std::uint64_t>(static_cast<unsigned>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed))))
                  << at;
  }
#else
  for (unsigned at = 0; at < kWindowBytes; ++at) {
    blanks |= std::uint64_t{window[at] == ' ' || window[at] == '\t'} << at;
    line_feeds |= std::uint64_t{window[at] == '\n'} << at;
  }
#endif
  const std::uint64_t first = line_feeds & (0 - line_feeds);
  return {first != 0 ? (blanks & (first - 1)) | first : blanks, first};
}

#if SSHSUM_HAVE_SSE2
namespace short_token_detail {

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

inline __m128i first_bytes(unsigned n) noexcept {
  return _mm_load_si128(
      reinterpret_cast<const __m128i *>(kFirstBytes[n].bytes));
}

} // namespace short_token_detail
#endif

// The digits of the `length` bytes from `text` when they are a short plain
// token (the byte after them is taken to end it): true with `out` set, or
// false for any other bytes (a zero such as "-0.0" included: its sign
// rule is the general path's). Reads the 16 bytes from `text`.
inline bool short_token_digits(const char *text, unsigned length,
                               ShortTokenDigits &out) noexcept {
  if (length - 1 >= kShortTokenBytes) // 0, or more than 15
    return false;
  const unsigned sign = is_sign(text[0]) ? 1u : 0u;
#if SSHSUM_HAVE_SSE2
  using namespace short_token_detail;
  const __m128i bytes =
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digit_bytes =
      _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const auto digits = static_cast<unsigned>(_mm_movemask_epi8(digit_bytes));
  const auto points = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
  const unsigned inside = (1u << length) - 1;
  const unsigned point = points & inside;
  if (((digits | points | sign) & inside) != inside || (digits & inside) == 0 ||
      (point & (point - 1)) != 0)
    return false;
  const unsigned at =
      point != 0 ? static_cast<unsigned>(std::countr_zero(point)) : 16;
  // 1.
  __m128i d =
      _mm_and_si128(_mm_and_si128(values, digit_bytes), first_bytes(length));
  // 2.
  const __m128i before_point = first_bytes(at);
  d = _mm_or_si128(_mm_and_si128(before_point, d),
                   _mm_andnot_si128(before_point, _mm_srli_si128(d, 1)));
  // 3.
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
  // 4.
  const unsigned slots = length - (point != 0 ? 1u : 0u);
  const unsigned k = 16 - slots;
  const std::uint64_t m = (v >> k) * kInversesOfFive[k];
  out = {m, point != 0 ? static_cast<int>(length - at - 1) : 0, text[0] == '-'};
  return m != 0;
#else
  std::uint64_t m = 0;
  int after_point = -1; // no point yet
  for (unsigned i = sign; i < length; ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      m = m * 10 + static_cast<unsigned>(c - '0');
      if (after_point >= 0)
        ++after_point;
    } else if (c == '.' && after_point < 0) {
      after_point = 0;
    } else {
      return false;
    }
  }
  out = {m, after_point < 0 ? 0 : after_point, text[0] == '-'};
  return m != 0;
#endif
}

} // namespace sshsum
