#include "numerics/exact_sum.hpp"

#include "numerics/binary128_fields.hpp"
#include "numerics/wide_integer.hpp"

#include <algorithm>
#include <bit>
#include <vector>

namespace sshsum {
namespace {

constexpr int kBits = ExactSum::kWords * 64;

// Adds (or subtracts) the integer hi * 2^64 + lo, shifted left by `shift`
// bits, to the words; the carry (or borrow) runs up to the top word, where
// it wraps as two's complement does.
void add_shifted(std::uint64_t *words, std::uint64_t hi, std::uint64_t lo,
                 int shift, bool negative) {
  if (shift < 0) { // below the accumulator's unit: dropped
    const int down = -shift;
    if (down >= 128)
      return;
    const UInt128 v = make_uint128(hi, lo) >> down;
    hi = high_word(v);
    lo = low_word(v);
    shift = 0;
  }
  const int w = shift / 64, s = shift % 64;
  std::uint64_t part[3] = {lo, hi, 0};
  if (s != 0) {
    part[2] = hi >> (64 - s);
    part[1] = (hi << s) | (lo >> (64 - s));
    part[0] = lo << s;
  }
  std::uint64_t carry = 0;
  for (int k = w; k < ExactSum::kWords; ++k) {
    const std::uint64_t v = k - w < 3 ? part[k - w] : 0;
    if (k - w >= 3 && carry == 0)
      break;
    UInt128 t;
    if (negative) {
      t = UInt128{words[k]} - UInt128{v} - UInt128{carry};
      carry = high_word(t) != 0 ? 1 : 0;
    } else {
      t = UInt128{words[k]} + UInt128{v} + UInt128{carry};
      carry = high_word(t);
    }
    words[k] = low_word(t);
  }
}

void count_special(ExactSum &sum, bool nan, bool negative) {
  if (nan)
    ++sum.nans;
  else if (negative)
    ++sum.negative_infinities;
  else
    ++sum.positive_infinities;
}

// Adds x, or -x for Direction::subtract, to the accumulator.
enum class Direction { add, subtract };
void accumulate_binary64(ExactSum &sum, double x, Direction direction) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const bool negative =
      ((bits >> 63) != 0) != (direction == Direction::subtract);
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t f = bits & 0xFFFFFFFFFFFFFull;
  if (e == 0x7FF) {
    count_special(sum, f != 0, negative);
    return;
  }
  if (e == 0) // zero or subnormal: f units of 2^-1074
    add_shifted(sum.words, 0, f, 0, negative);
  else // (2^52 + f) * 2^(e - 1075) = (2^52 + f) units shifted by e - 1
    add_shifted(sum.words, 0, f | (1ull << 52), e - 1, negative);
}

bool is_negative(const ExactSum &sum) {
  return (sum.words[ExactSum::kWords - 1] >> 63) != 0;
}

// The magnitude of the finite part.
void magnitude(const ExactSum &sum, std::uint64_t (&out)[ExactSum::kWords]) {
  std::copy(std::begin(sum.words), std::end(sum.words), out);
  if (!is_negative(sum))
    return;
  std::uint64_t carry = 1; // -x = ~x + 1
  for (auto &w : out) {
    w = ~w + carry;
    carry = (carry != 0 && w == 0) ? 1 : 0;
  }
}

// The index of the highest set bit, -1 for zero.
int highest_bit(const std::uint64_t *words, int count) {
  for (int k = count - 1; k >= 0; --k)
    if (words[k] != 0)
      return k * 64 + 63 - std::countl_zero(words[k]);
  return -1;
}

// Bits [from, from + 64) of the words (bits beyond either end are zero).
std::uint64_t bits_at(const std::uint64_t *words, int count, int from) {
  if (from <= -64)
    return 0;
  if (from < 0)
    return words[0] << -from;
  const int w = from / 64, s = from % 64;
  const std::uint64_t low = w < count ? words[w] >> s : 0;
  const std::uint64_t high =
      (s != 0 && w + 1 < count) ? words[w + 1] << (64 - s) : 0;
  return low | high;
}

bool any_bit_below(const std::uint64_t *words, int position) {
  for (int k = 0; k < position / 64; ++k)
    if (words[k] != 0)
      return true;
  const int s = position % 64;
  return s != 0 && (words[position / 64] & ((1ull << s) - 1)) != 0;
}

// Decimal digits of the integer held in 32-bit limbs (least significant
// first), which are consumed.
std::string integer_digits(std::vector<std::uint32_t> limbs) {
  std::string chunks; // 9 digits per chunk, least significant chunk first
  while (!limbs.empty() && limbs.back() == 0)
    limbs.pop_back();
  std::string out;
  std::vector<std::uint32_t> pieces;
  while (!limbs.empty()) {
    std::uint64_t remainder = 0;
    for (std::size_t k = limbs.size(); k-- > 0;) {
      const std::uint64_t v = (remainder << 32) | limbs[k];
      limbs[k] = static_cast<std::uint32_t>(v / 1000000000u);
      remainder = v % 1000000000u;
    }
    pieces.push_back(static_cast<std::uint32_t>(remainder));
    while (!limbs.empty() && limbs.back() == 0)
      limbs.pop_back();
  }
  if (pieces.empty())
    return "0";
  out = std::to_string(pieces.back());
  for (std::size_t k = pieces.size() - 1; k-- > 0;) {
    const std::string piece = std::to_string(pieces[k]);
    out.append(9 - piece.size(), '0');
    out += piece;
  }
  return out;
}

// Decimal digits of the fraction F / 2^(32 * limbs.size()), the limbs least
// significant first (consumed); empty for zero.
std::string fraction_digits(std::vector<std::uint32_t> limbs) {
  std::string out;
  const auto nonzero = [&limbs] {
    return std::any_of(limbs.begin(), limbs.end(),
                       [](std::uint32_t l) { return l != 0; });
  };
  while (nonzero()) {
    std::uint64_t carry = 0;
    for (auto &l : limbs) {
      const std::uint64_t v = std::uint64_t{l} * 1000000000u + carry;
      l = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    const std::string piece = std::to_string(carry);
    out.append(9 - piece.size(), '0');
    out += piece;
  }
  while (!out.empty() && out.back() == '0')
    out.pop_back();
  return out;
}

// The decimal of the integer in `words` (count 64-bit words) times
// 2^exponent.
std::string decimal_of(bool negative, const std::uint64_t *words, int count,
                       int exponent) {
  const int top = highest_bit(words, count);
  if (top < 0)
    return "0";
  // The integer part: bits at and above -exponent; the fraction: below.
  const int f = exponent < 0 ? -exponent : 0;
  const int shift = exponent > 0 ? exponent : 0;
  std::vector<std::uint32_t> integer;
  for (int from = f; from <= top; from += 32)
    integer.push_back(static_cast<std::uint32_t>(bits_at(words, count, from)));
  if (shift > 0) { // the integer shifted left: limbs of zeros, then bits
    std::vector<std::uint32_t> shifted(static_cast<std::size_t>(shift / 32), 0);
    const int s = shift % 32;
    std::uint32_t carry = 0;
    for (const std::uint32_t l : integer) {
      shifted.push_back(s == 0 ? l : (l << s) | carry);
      carry = s == 0 ? 0 : l >> (32 - s);
    }
    shifted.push_back(carry);
    integer = std::move(shifted);
  }
  std::vector<std::uint32_t> fraction;
  if (f > 0) {
    // The f fraction bits aligned to the top of whole limbs.
    const int limbs = (f + 31) / 32;
    for (int k = 0; k < limbs; ++k) {
      const int from = f - 32 * (limbs - k);
      std::uint64_t v = bits_at(words, count, from);
      if (from < 0) // only the bits from 0 belong; lower ones are zeros
        v &= ~std::uint64_t{0} << -from;
      fraction.push_back(static_cast<std::uint32_t>(v));
    }
  }
  std::string out = negative ? "-" : "";
  out += integer_digits(std::move(integer));
  const std::string digits = fraction_digits(std::move(fraction));
  if (!digits.empty())
    out += "." + digits;
  return out;
}

} // namespace

void add_exact(ExactSum &sum, double x) {
  accumulate_binary64(sum, x, Direction::add);
}

void subtract_exact(ExactSum &sum, double x) {
  accumulate_binary64(sum, x, Direction::subtract);
}

void add_exact(ExactSum &sum, const Binary128 &x) {
  const bool negative = (x.hi >> 63) != 0;
  const int e = static_cast<int>((x.hi >> 48) & 0x7FFF);
  const std::uint64_t hi = x.hi & 0xFFFFFFFFFFFFull;
  if (e == 0x7FFF) {
    count_special(sum, (hi | x.lo) != 0, negative);
    return;
  }
  // value = M * 2^(e - 16383 - 112) = M units of 2^-1074 shifted left by
  // e - 15421 (e = 0: M without its hidden bit, the exponent of e = 1).
  if (e == 0)
    add_shifted(sum.words, hi, x.lo, 1 - 15421, negative);
  else
    add_shifted(sum.words, hi | (1ull << 48), x.lo, e - 15421, negative);
}

void add_exact_scaled(ExactSum &sum, std::uint64_t magnitude, bool negative,
                      int exponent) {
  // magnitude units of 2^exponent = magnitude units of 2^-1074 shifted left
  // by exponent + 1074.
  add_shifted(sum.words, 0, magnitude, exponent - kExactSumLowExponent,
              negative);
}

void add_exact(ExactSum &sum, const ExactSum &other) {
  std::uint64_t carry = 0;
  for (int k = 0; k < ExactSum::kWords; ++k) {
    const UInt128 t =
        UInt128{sum.words[k]} + UInt128{other.words[k]} + UInt128{carry};
    sum.words[k] = low_word(t);
    carry = high_word(t);
  }
  sum.nans += other.nans;
  sum.positive_infinities += other.positive_infinities;
  sum.negative_infinities += other.negative_infinities;
}

void subtract_exact(ExactSum &sum, const ExactSum &other) {
  std::uint64_t borrow = 0;
  for (int k = 0; k < ExactSum::kWords; ++k) {
    const UInt128 t =
        UInt128{sum.words[k]} - UInt128{other.words[k]} - UInt128{borrow};
    sum.words[k] = low_word(t);
    borrow = high_word(t) != 0 ? 1 : 0;
  }
  sum.nans += other.nans;
  sum.positive_infinities += other.negative_infinities;
  sum.negative_infinities += other.positive_infinities;
}

bool is_finite(const ExactSum &sum) {
  return sum.nans == 0 && sum.positive_infinities == 0 &&
         sum.negative_infinities == 0;
}

int sign_of(const ExactSum &sum) {
  if (is_negative(sum))
    return -1;
  return highest_bit(sum.words, ExactSum::kWords) < 0 ? 0 : 1;
}

double rounded_to_binary64(const ExactSum &sum) {
  std::uint64_t mag[ExactSum::kWords];
  magnitude(sum, mag);
  const std::uint64_t sign = is_negative(sum) ? 1ull << 63 : 0;
  const int top = highest_bit(mag, ExactSum::kWords);
  if (top < 0)
    return 0.0;
  constexpr std::uint64_t kInfinity = 0x7FF0000000000000ull;
  if (top >= 1074 + 1024)
    return std::bit_cast<double>(sign | kInfinity);
  // The lowest bit kept: 52 below the top, but never below 2^-1074.
  int low = std::max(top - 52, 0);
  std::uint64_t m = bits_at(mag, ExactSum::kWords, low) &
                    ((std::uint64_t{1} << (top - low + 1)) - 1);
  if (low > 0) {
    const bool half = ((bits_at(mag, ExactSum::kWords, low - 1)) & 1) != 0;
    const bool sticky = any_bit_below(mag, low - 1);
    if (half && (sticky || (m & 1) != 0))
      ++m;
    if (m == (std::uint64_t{1} << 53)) {
      m >>= 1;
      ++low;
    }
  }
  if (m < (std::uint64_t{1} << 52)) // subnormal (low is 0)
    return std::bit_cast<double>(sign | m);
  const std::uint64_t biased = static_cast<std::uint64_t>(low) + 1;
  if (biased >= 2047)
    return std::bit_cast<double>(sign | kInfinity);
  return std::bit_cast<double>(sign | (biased << 52) |
                               (m & 0xFFFFFFFFFFFFFull));
}

int ulp_exponent(double x) {
  const int e =
      static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7FF);
  if (e == 0x7FF)
    return 971;
  return (e == 0 ? 1 : e) - 1075;
}

std::string exact_decimal(const ExactSum &sum, int scale) {
  std::uint64_t mag[ExactSum::kWords];
  magnitude(sum, mag);
  return decimal_of(is_negative(sum), mag, ExactSum::kWords,
                    kExactSumLowExponent + scale);
}

std::string dyadic_decimal(bool negative, std::uint64_t high, std::uint64_t low,
                           int exponent) {
  const std::uint64_t words[2] = {low, high};
  return decimal_of(negative && (high | low) != 0, words, 2, exponent);
}

namespace {

// The top 64 bits of the sum's magnitude (none for zero), one unit more
// when `up` and a bit below them is set.
TopBits top_bits_of(const ExactSum &sum, bool up) {
  std::uint64_t mag[ExactSum::kWords];
  magnitude(sum, mag);
  const int top = highest_bit(mag, ExactSum::kWords);
  if (top < 0)
    return {};
  // 1. The top 64 bits.
  TopBits t{bits_at(mag, ExactSum::kWords, top - 63),
            top - 63 + kExactSumLowExponent};
  // 2. Rounded up: one more unit when a bit below them is set; a carry out
  // of the 64 bits leaves 2^64 = 2^63 * 2.
  if (up && top > 63 && any_bit_below(mag, top - 63) && ++t.m == 0) {
    t.m = std::uint64_t{1} << 63;
    ++t.exponent;
  }
  return t;
}

} // namespace

TopBits top_bits(const ExactSum &sum) { return top_bits_of(sum, false); }

TopBits top_bits_up(const ExactSum &sum) { return top_bits_of(sum, true); }

int compare_magnitudes(const ExactSum &a, int scale_a, const ExactSum &b,
                       int scale_b) {
  std::uint64_t ma[ExactSum::kWords], mb[ExactSum::kWords];
  magnitude(a, ma);
  magnitude(b, mb);
  const int ta = highest_bit(ma, ExactSum::kWords);
  const int tb = highest_bit(mb, ExactSum::kWords);
  // 1. Zeros, then the places of the highest bits.
  if (ta < 0 || tb < 0)
    return (ta >= 0) - (tb >= 0);
  if (ta + scale_a != tb + scale_b)
    return ta + scale_a < tb + scale_b ? -1 : 1;
  // 2. The bits below, 64 at a time from the top, until both have none
  // left (bits_at gives zeros below bit 0).
  for (int k = 63; ta - k > -64 || tb - k > -64; k += 64) {
    const std::uint64_t x = bits_at(ma, ExactSum::kWords, ta - k);
    const std::uint64_t y = bits_at(mb, ExactSum::kWords, tb - k);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return 0;
}

} // namespace sshsum
