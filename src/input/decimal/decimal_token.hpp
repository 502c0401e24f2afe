#pragma once

// Stage 1 of the decimal conversion: the syntax of one token and the
// collection of its significant digits.
//
// Accepted forms (letters in either case):
//   [sign] digits-with-at-most-one-"." [exponent]
//   [sign] INF | INFINITY | NAN
// where the exponent is one of D, E, Q followed by an optional sign and
// optional digits ("1.5E" and "1.5E+" are 1.5), or a sign directly followed
// by at least one digit ("1.0-5" is 1.0E-5). The mantissa may hold no digit
// at all ("." and "-" are zero). Anything else is malformed.

#include "numerics/powers_of_ten.hpp"
#include "numerics/wide_integer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sshsum {

enum class TokenForm : std::uint8_t {
  number,
  infinity,
  not_a_number,
  malformed
};

// The reader keeps at most 27 significant digits: the first 18 in `lead`,
// the next up to 9 in `tail`. Every further digit only sets `dropped` when
// it is nonzero.
inline constexpr int kKeptDigits = 27;
inline constexpr int kLeadDigits = 18;

struct DecimalToken {
  TokenForm form = TokenForm::malformed;
  char sign = 0;              // '+', '-', or 0 when no sign was written
  bool digit_written = false; // the mantissa holds at least one digit
  bool huge_exponent = false; // over 6 exponent digits after leading zeros
  bool exponent_negative = false;
  bool dropped = false;    // a nonzero digit beyond the 27th
  std::int64_t digits = 0; // D: all significant digits, trailing zeros too
  std::int64_t t0 = 0;     // written exponent - digits after the point
  std::uint64_t lead = 0;  // significant digits 1 to 18 as an integer
  std::uint32_t tail = 0;  // significant digits 19 to 27 as an integer
  int tail_digits = 0;     // how many digits `tail` holds (0 to 9)
  friend bool operator==(const DecimalToken &, const DecimalToken &) = default;
};

// M, the integer of the kept digits (below 10^27 < 2^90).
inline UInt128 kept_digits_value(const DecimalToken &token) {
  if (token.tail_digits == 0)
    return token.lead;
  return multiply_64x64(
             token.lead,
             kSmallPowersOfTen[static_cast<std::size_t>(token.tail_digits)]) +
         token.tail;
}

namespace token_detail {

inline bool is_digit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// Eight bytes, first byte lowest, all ASCII digits? (Each byte plus 0x46
// carries into bit 7 exactly when it is above '9'; each byte minus '0'
// borrows into bit 7 exactly when it is below '0'.)
inline bool eight_digits(std::uint64_t v) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  return (((v + 0x46 * ones) | (v - 0x30 * ones)) & (0x80 * ones)) == 0;
}

// The value of eight ASCII digits, first byte most significant: pairs, then
// quadruples, then the whole, each step one multiply-add per lane.
inline std::uint32_t eight_digit_value(std::uint64_t v) {
  v -= 0x3030303030303030;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;   // 4 lanes of 0..99
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF; // 2 lanes of 0..9999
  return static_cast<std::uint32_t>((v * 10000 + (v >> 32)) & 0xFFFFFFFF);
}

// The same for four bytes.
inline bool four_digits(std::uint32_t v) {
  constexpr std::uint32_t ones = 0x01010101;
  return (((v + 0x46 * ones) | (v - 0x30 * ones)) & (0x80 * ones)) == 0;
}

inline std::uint32_t four_digit_value(std::uint32_t v) {
  v -= 0x30303030;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF; // 2 lanes of 0..99
  return (v * 100 + (v >> 16)) & 0xFFFF;
}

// Collects significant digits from p on; the caller has skipped every
// leading zero, so each digit here counts toward D. Returns the first byte
// that is not a digit.
inline const char *collect_digits(const char *p, const char *end,
                                  DecimalToken &tok) {
  const char *const first = p;
  if (end - p <= kLeadDigits - tok.digits) {
    // Common case: even if every byte left is a digit, all of them fit in
    // `lead`; no count is needed until the end.
    std::uint64_t lead = tok.lead;
    while (end - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      if (!eight_digits(v))
        break;
      lead = lead * 100000000 + eight_digit_value(v);
      p += 8;
    }
    if (end - p >= 4) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      if (four_digits(v)) {
        lead = lead * 10000 + four_digit_value(v);
        p += 4;
      }
    }
    for (; p != end && is_digit(*p); ++p)
      lead = lead * 10 + static_cast<unsigned>(*p - '0');
    tok.lead = lead;
    tok.digits += p - first;
    return p;
  }
  // Long mantissas: the first 18 digits eight at a time while that many
  // remain, then one at a time into `lead`, `tail` or the dropped flag.
  while (tok.digits <= kLeadDigits - 8 && end - p >= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if (!eight_digits(v))
      break;
    tok.lead = tok.lead * 100000000 + eight_digit_value(v);
    tok.digits += 8;
    p += 8;
  }
  for (; p != end && is_digit(*p); ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (tok.digits < kLeadDigits) {
      tok.lead = tok.lead * 10 + d;
    } else if (tok.digits < kKeptDigits) {
      tok.tail = tok.tail * 10 + d;
      ++tok.tail_digits;
    } else {
      tok.dropped |= d != 0;
    }
    ++tok.digits;
  }
  return p;
}

// The value of the n digits (1 <= n <= 8) that end at `end`, where the 8
// bytes before `end` lie within the token: they are read as one word, the
// 8 - n before the digits taken as "0"s. Sets `bad` when one of the n bytes
// is not a digit.
inline std::uint32_t digits_before(const char *end, unsigned n, bool &bad) {
  std::uint64_t word;
  std::memcpy(&word, end - 8, 8);
  const std::uint64_t before = (std::uint64_t{1} << (8 * (8 - n))) - 1;
  word = (word & ~before) | (0x3030303030303030 & before);
  bad |= !eight_digits(word);
  return eight_digit_value(word);
}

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

inline bool equals_word(const char *p, const char *end, const char *word) {
  const std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(end - p) != n)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if ((p[i] | 0x20) != word[i])
      return false;
  return true;
}

} // namespace token_detail

// Reads the whole token; `form` is malformed unless every byte was used.
// `t0` is meaningful only when `huge_exponent` is false. Defined here so
// that the conversion inlines it.
inline DecimalToken scan_decimal_token(const char *text,
                                       std::size_t length) noexcept {
  using namespace token_detail;
  DecimalToken tok;
  const char *p = text;
  const char *const end = text + length;

  // 1. Optional sign.
  if (p != end && (*p == '+' || *p == '-'))
    tok.sign = *p++;

  // 2. The words, whole and nothing after them.
  if (p != end && ((*p | 0x20) == 'i' || (*p | 0x20) == 'n')) {
    if (equals_word(p, end, "inf") || equals_word(p, end, "infinity"))
      tok.form = TokenForm::infinity;
    else if (equals_word(p, end, "nan"))
      tok.form = TokenForm::not_a_number;
    return tok;
  }

  // 3. Mantissa: leading zeros are skipped, before and after the point.
  const char *const mantissa = p;
  while (p != end && *p == '0')
    ++p;
  p = collect_digits(p, end, tok);
  bool point = false;
  if (p != end && *p == '.') {
    point = true;
    const char *const fraction = ++p;
    if (tok.digits == 0)
      while (p != end && *p == '0')
        ++p;
    p = collect_digits(p, end, tok);
    tok.t0 = -(p - fraction);
  }
  tok.digit_written = p - mantissa > (point ? 1 : 0);

  // 4. Optional exponent: a letter with optional sign and digits, or a sign
  //    with at least one digit.
  if (p != end) {
    const char c = static_cast<char>(*p | 0x20);
    const bool letter = c == 'd' || c == 'e' || c == 'q';
    if (!letter && *p != '+' && *p != '-')
      return tok; // malformed
    if (letter)
      ++p;
    if (p != end && (*p == '+' || *p == '-'))
      tok.exponent_negative = *p++ == '-';
    if (const std::ptrdiff_t n = end - p; n >= 1 && n <= 3) {
      // The usual exponent: one to three digits ending the token, read
      // without looking for the end of the digits.
      unsigned exponent = 0;
      bool digits_only = true;
      for (std::ptrdiff_t i = 0; i < n; ++i) {
        const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
        digits_only &= d < 10;
        exponent = exponent * 10 + d;
      }
      if (!digits_only)
        return tok; // malformed
      tok.t0 += tok.exponent_negative ? -std::int64_t{exponent}
                                      : std::int64_t{exponent};
      tok.form = TokenForm::number;
      return tok;
    }
    const char *const first = p;
    while (p != end && *p == '0')
      ++p;
    const char *const significant = p;
    std::int64_t exponent = 0;
    for (; p != end && is_digit(*p); ++p)
      if (p - significant < 7) // 7 digits tell "more than 6"; no overflow
        exponent = exponent * 10 + (*p - '0');
    if (p != end || (!letter && p == first))
      return tok; // trailing bytes, or a bare sign with no digit
    tok.huge_exponent = p - significant > 6;
    tok.t0 += tok.exponent_negative ? -exponent : exponent;
  }
  tok.form = TokenForm::number;
  return tok;
}

// The shape that numbers printed to be read back take,
//   [sign] d "." f digits, letter [sign] 1 to 3 digits
// with d in 1..9 (so every digit is significant), 8 <= f <= 26 (so D =
// 1 + f <= 27: nothing is dropped) and a letter of D, E or Q: the DecimalToken
// that scan_decimal_token gives for it, read in words instead of a byte at a
// time. Returns false, leaving `tok` as it was, for any other token.
//   1. The exponent from the end: up to three digits, an optional sign, the
//      letter. The fraction is what lies between the point and the letter.
//   2. `lead` takes d and the fraction's first 17 digits: d, then the first
//      eight as one word, then the next a = min(f - 8, 9); `tail` the
//      b = f - 17 after them, when f > 17 (span_value).
inline bool scan_scientific_token(const char *text, std::size_t length,
                                  DecimalToken &tok) noexcept {
  using namespace token_detail;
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
  // 1. The exponent's digits, from the last one back (at most three, all
  //    within the token: its last five bytes lie after the point).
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
