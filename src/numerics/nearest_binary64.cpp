#include "numerics/nearest_binary64.hpp"

#include "numerics/powers_of_ten.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace sshsum {
namespace {

// A natural number in 32-bit limbs, least significant first, no leading
// zero limb (zero: no limbs).
using Natural = std::vector<std::uint32_t>;

void trim(Natural &a) {
  while (!a.empty() && a.back() == 0)
    a.pop_back();
}

// a = a * f + add.
void multiply_add(Natural &a, std::uint32_t f, std::uint32_t add) {
  std::uint64_t carry = add;
  for (std::uint32_t &limb : a) {
    const std::uint64_t v = std::uint64_t{limb} * f + carry;
    limb = static_cast<std::uint32_t>(v);
    carry = v >> 32;
  }
  if (carry != 0)
    a.push_back(static_cast<std::uint32_t>(carry));
}

// a * 2^bits.
Natural shifted_left(const Natural &a, long bits) {
  if (a.empty())
    return a;
  Natural out(static_cast<std::size_t>(bits / 32), 0);
  const int s = static_cast<int>(bits % 32);
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : a) {
    out.push_back(s == 0 ? limb : (limb << s) | carry);
    carry = s == 0 ? 0 : limb >> (32 - s);
  }
  out.push_back(carry);
  trim(out);
  return out;
}

long bit_length(const Natural &a) {
  return a.empty()
             ? 0
             : static_cast<long>(a.size()) * 32 - std::countl_zero(a.back());
}

int compare(const Natural &a, const Natural &b) {
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  for (std::size_t k = a.size(); k-- > 0;)
    if (a[k] != b[k])
      return a[k] < b[k] ? -1 : 1;
  return 0;
}

// a -= b, for a >= b.
void subtract(Natural &a, const Natural &b) {
  std::uint64_t borrow = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const std::uint64_t v =
        std::uint64_t{a[k]} - (k < b.size() ? b[k] : 0) - borrow;
    a[k] = static_cast<std::uint32_t>(v);
    borrow = (v >> 32) != 0 ? 1 : 0;
  }
  trim(a);
}

// a * 10^n.
void times_power_of_ten(Natural &a, long n) {
  for (; n >= 9; n -= 9)
    multiply_add(a, 1000000000u, 0);
  static constexpr auto kSmall = integer_powers<9>(10);
  if (n > 0)
    multiply_add(
        a, static_cast<std::uint32_t>(kSmall[static_cast<std::size_t>(n)]), 0);
}

double from_bits(bool negative, std::uint64_t magnitude) {
  return std::bit_cast<double>(magnitude |
                               (negative ? std::uint64_t{1} << 63 : 0));
}

constexpr std::uint64_t kInfinity = 0x7FF0000000000000ull;

constexpr auto kPowers = integer_powers<20>(10);

// m * 10^exponent for m below 10^15 and |exponent| at most 19: both
// factors exact binary64 numbers, one operation rounds once.
double few_digits(std::uint64_t m, long exponent, bool negative) {
  const auto p = static_cast<double>(
      kPowers[static_cast<std::size_t>(exponent < 0 ? -exponent : exponent)]);
  const auto x = static_cast<double>(m); // below 10^15: exact
  const double v = exponent < 0 ? x / p : x * p;
  return negative ? -v : v;
}

} // namespace

std::optional<DecimalNumber> decimal_number(std::string_view t) {
  DecimalNumber d;
  std::size_t at = 0;
  if (at < t.size() && (t[at] == '+' || t[at] == '-'))
    d.negative = t[at++] == '-';
  // 1. The mantissa's digits, the point among them.
  long after_point = 0;
  bool point = false, any = false;
  for (; at < t.size(); ++at) {
    if (t[at] == '.' && !point) {
      point = true;
    } else if (t[at] >= '0' && t[at] <= '9') {
      any = true;
      if (!(d.digits.empty() && t[at] == '0'))
        d.digits += t[at];
      after_point += point ? 1 : 0;
    } else {
      break;
    }
  }
  if (!any)
    return std::nullopt;
  // 2. The exponent: a letter and an optional sign, or a sign alone.
  long exponent = 0;
  if (at < t.size()) {
    const char c = t[at];
    const bool letter =
        c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
    if (!letter && c != '+' && c != '-')
      return std::nullopt;
    at += letter ? 1 : 0;
    bool minus = false;
    if (at < t.size() && (t[at] == '+' || t[at] == '-'))
      minus = t[at++] == '-';
    if (at == t.size())
      return std::nullopt;
    for (; at < t.size(); ++at) {
      if (t[at] < '0' || t[at] > '9')
        return std::nullopt;
      // Beyond 10^6 the number is zero or infinite whatever its digits.
      exponent = std::min(exponent * 10 + (t[at] - '0'), 1000000L);
    }
    exponent = minus ? -exponent : exponent;
  }
  // 3. The leading zeros are dropped already; the trailing ones move into
  // the exponent.
  d.exponent = exponent - after_point;
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  return d;
}

double nearest_binary64(const DecimalNumber &d) {
  const auto length = static_cast<long>(d.digits.size());
  // 1. Zero, and the numbers certainly beyond either end: below 10^-324
  // (less than half of 2^-1074) or at least 10^309.
  if (length == 0 || length + d.exponent < -323)
    return from_bits(d.negative, 0);
  if (length + d.exponent > 309)
    return from_bits(d.negative, kInfinity);
  // 2. Few digits and a small power of ten: both exact binary64 numbers,
  // and one operation rounds once.
  static constexpr auto kPowers = integer_powers<20>(10);
  if (length <= 15 && d.exponent >= -19 && d.exponent <= 19) {
    std::uint64_t digits = 0;
    for (const char c : d.digits)
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    const auto m = static_cast<double>(digits); // below 10^15: exact
    const auto p = static_cast<double>(kPowers[static_cast<std::size_t>(
        d.exponent < 0 ? -d.exponent : d.exponent)]);
    const double v = d.exponent < 0 ? m / p : m * p;
    return d.negative ? -v : v;
  }
  // 3. The number as N / D in integers.
  Natural n, den{1};
  for (const char c : d.digits)
    multiply_add(n, 10, static_cast<std::uint32_t>(c - '0'));
  if (d.exponent >= 0)
    times_power_of_ten(n, d.exponent);
  else
    times_power_of_ten(den, -d.exponent);
  // 4. E with 2^E <= N / D < 2^(E + 1).
  long e = bit_length(n) - bit_length(den);
  if (compare(shifted_left(n, e < 0 ? -e : 0),
              shifted_left(den, e > 0 ? e : 0)) < 0)
    --e;
  // 5. The unit of the result, 2^k: 52 bits below 2^E, never below
  // 2^-1074; q = floor(N / (D 2^k)) < 2^53 and the remainder, by binary
  // long division.
  const long k = std::max(e - 52, -1074L);
  Natural r = shifted_left(n, k < 0 ? -k : 0);
  const Natural divisor = shifted_left(den, k > 0 ? k : 0);
  std::uint64_t q = 0;
  for (int bit = 53; bit >= 0; --bit) {
    const Natural part = shifted_left(divisor, bit);
    if (compare(r, part) >= 0) {
      subtract(r, part);
      q |= std::uint64_t{1} << bit;
    }
  }
  // 6. Rounded to nearest, ties to even, by twice the remainder.
  const int half = compare(shifted_left(r, 1), divisor);
  if (half > 0 || (half == 0 && (q & 1) != 0))
    ++q;
  long unit = k;
  if (q == std::uint64_t{1} << 53) {
    q >>= 1;
    ++unit;
  }
  // 7. The bits: a subnormal below 2^52 units of 2^-1074, an infinity
  // from 2^1024.
  if (q < (std::uint64_t{1} << 52))
    return from_bits(d.negative, q);
  if (unit + 52 > 1023)
    return from_bits(d.negative, kInfinity);
  const auto biased = static_cast<std::uint64_t>(unit + 1075);
  return from_bits(d.negative, (biased << 52) | (q & 0xFFFFFFFFFFFFFull));
}

std::optional<double> nearest_binary64(std::string_view token) {
  // 1. A plain token, [sign] digits [. digits], of at most 15 significant
  // digits, at most 19 after the point: the digits as one integer.
  std::size_t at = 0;
  const bool negative = !token.empty() && token[0] == '-';
  at += !token.empty() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
  std::uint64_t m = 0;
  int significant = 0;
  long after_point = 0;
  bool point = false, plain = at < token.size();
  for (; plain && at < token.size(); ++at) {
    const char c = token[at];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9' && significant < 15) {
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      significant += m != 0 ? 1 : 0;
      after_point += point ? 1 : 0;
    } else {
      plain = false;
    }
  }
  if (plain && after_point <= 19 && token.back() != '.' &&
      token.find_first_of("0123456789") != std::string_view::npos)
    return few_digits(m, -after_point, negative);
  // 2. Any other number.
  const std::optional<DecimalNumber> d = decimal_number(token);
  if (!d)
    return std::nullopt;
  return nearest_binary64(*d);
}

} // namespace sshsum
