#include "report/explanation_numbers.hpp"

#include "numerics/exact_sum.hpp"

#include <bit>
#include <cstdint>

namespace sshsum {
namespace {

// A decimal number as 0.digits * 10^point, digits without leading or
// trailing zeros (none at all for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

Decimal parse(const std::string &text) {
  Decimal d;
  std::size_t at = 0;
  if (!text.empty() && text[0] == '-') {
    d.negative = true;
    at = 1;
  }
  const std::size_t dot = text.find('.', at);
  const std::string whole =
      text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
  const std::string fraction =
      dot == std::string::npos ? "" : text.substr(dot + 1);
  d.digits = whole + fraction;
  d.point = static_cast<int>(whole.size());
  std::size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0')
    ++lead;
  d.digits.erase(0, lead);
  d.point -= static_cast<int>(lead);
  while (!d.digits.empty() && d.digits.back() == '0')
    d.digits.pop_back();
  if (d.digits.empty())
    d = Decimal{};
  return d;
}

// d rounded to at most n significant digits: to nearest, ties to even, or
// with `up` away from zero (the magnitude never decreases).
Decimal rounded(Decimal d, int n, bool up = false) {
  const auto count = static_cast<std::size_t>(n);
  if (d.digits.size() <= count)
    return d;
  const char next = d.digits[count];
  // Digits are stripped of trailing zeros: any digit after `next` is
  // nonzero, and so is some digit from `next` on.
  const bool rest = d.digits.size() > count + 1;
  const bool odd = ((d.digits[count - 1] - '0') & 1) != 0;
  const bool increment = up || next > '5' || (next == '5' && (rest || odd));
  d.digits.resize(count);
  if (increment) {
    std::size_t k = count;
    while (k > 0 && d.digits[k - 1] == '9')
      d.digits[--k] = '0';
    if (k == 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    } else {
      ++d.digits[k - 1];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0')
    d.digits.pop_back();
  return d;
}

std::string scientific(const Decimal &d, int n) {
  if (d.digits.empty())
    return "0";
  std::string digits = d.digits;
  if (digits.size() < static_cast<std::size_t>(n))
    digits.append(static_cast<std::size_t>(n) - digits.size(), '0');
  std::string out = d.negative ? "-" : "";
  out += digits[0];
  if (digits.size() > 1)
    out += "." + digits.substr(1);
  const int exponent = d.point - 1;
  out += exponent < 0 ? "e-" : "e+";
  const std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
  if (e.size() < 2)
    out += '0';
  return out + e;
}

std::string plain(const Decimal &d) {
  if (d.digits.empty())
    return "0";
  std::string out = d.negative ? "-" : "";
  const int size = static_cast<int>(d.digits.size());
  if (d.point <= 0)
    return out + "0." + std::string(static_cast<std::size_t>(-d.point), '0') +
           d.digits;
  if (d.point >= size)
    return out + d.digits +
           std::string(static_cast<std::size_t>(d.point - size), '0');
  const auto p = static_cast<std::size_t>(d.point);
  return out + d.digits.substr(0, p) + "." + d.digits.substr(p);
}

// The magnitudes of a and b compared: -1, 0 or 1.
int compare_magnitude(const Decimal &a, const Decimal &b) {
  if (a.digits.empty() || b.digits.empty())
    return a.digits.empty() ? (b.digits.empty() ? 0 : -1) : 1;
  if (a.point != b.point)
    return a.point < b.point ? -1 : 1;
  const int c = a.digits.compare(b.digits); // no trailing zeros: exact
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

constexpr char kHexDigits[] = "0123456789abcdef";

// A text that reads back for a decimal of n digits: plain for moderate
// exponents, scientific with all its digits otherwise.
std::string readable(const Decimal &d) {
  const int exponent = d.point - 1;
  if (exponent >= -5 && exponent < 21)
    return plain(d);
  return scientific(d, static_cast<int>(d.digits.size()));
}

// The shortest decimal that reads back to |x| = M * 2^q, M = hi * 2^64 +
// lo below 2^126. The values that read back lie within half an ulp on
// either side (a quarter of one below a power of two): between (4M - 2)
// and (4M + 2) units of 2^(q - 2), or from (4M - 1) below a power of two;
// the ends are left out (a number on one may read back as the other
// neighbour). The nearest decimal of n digits is tried for n = 1, 2, ...
std::string shortest_of(bool negative, std::uint64_t hi, std::uint64_t lo,
                        int q, bool power_of_two) {
  const auto units = [&](std::uint64_t below, std::uint64_t above) {
    std::uint64_t h = (hi << 2) | (lo >> 62);
    const std::uint64_t l = lo << 2;
    const std::uint64_t down = l - below;
    h -= down > l ? 1 : 0;
    const std::uint64_t up = down + above;
    h += up < down ? 1 : 0;
    return dyadic_decimal(false, h, up, q - 2);
  };
  const std::string exact = units(0, 0);
  const Decimal d = parse(exact), low = parse(units(power_of_two ? 1 : 2, 0)),
                high = parse(units(0, 2));
  const std::string sign = negative ? "-" : "";
  for (int n = 1; n <= 40; ++n) {
    const Decimal c = rounded(d, n);
    if (compare_magnitude(c, low) > 0 && compare_magnitude(c, high) < 0)
      return sign + readable(c);
  }
  return sign + exact;
}

// The C99 hexadecimal form of a binary value with biased exponent e (all
// ones: an infinity or a NaN), its bias, and its trailing significand
// (fraction_hi, fraction_lo) of `digits` hexadecimal digits, the high part
// holding the digits beyond 16.
std::string hex_form(bool negative, int e, int all_ones, int bias,
                     std::uint64_t fraction_hi, std::uint64_t fraction_lo,
                     int digits) {
  std::string out = negative ? "-" : "";
  const bool zero_fraction = (fraction_hi | fraction_lo) == 0;
  if (e == all_ones)
    return out + (zero_fraction ? "inf" : "nan");
  if (e == 0 && zero_fraction)
    return out + "0x0p+0";
  std::string hex;
  for (int k = digits - 1; k >= 0; --k) {
    const std::uint64_t word = k >= 16 ? fraction_hi : fraction_lo;
    hex += kHexDigits[(word >> (4 * (k % 16))) & 0xF];
  }
  while (!hex.empty() && hex.back() == '0')
    hex.pop_back();
  const int exponent = (e == 0 ? 1 : e) - bias;
  out += e == 0 ? "0x0" : "0x1";
  if (!hex.empty())
    out += "." + hex;
  out += exponent < 0 ? "p-" : "p+";
  return out + std::to_string(exponent < 0 ? -exponent : exponent);
}

// A finite binary64 value exactly.
std::string exact_text(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t f = bits & 0xFFFFFFFFFFFFFull;
  return dyadic_decimal((bits >> 63) != 0, 0, e == 0 ? f : f | (1ull << 52),
                        (e == 0 ? 1 : e) - 1075);
}

} // namespace

std::string significant_text(const std::string &decimal, int digits) {
  return scientific(rounded(parse(decimal), digits), digits);
}

std::string significant_text_up(const std::string &decimal, int digits) {
  return scientific(rounded(parse(decimal), digits, true), digits);
}

std::string number_text(const std::string &decimal) {
  const Decimal d = rounded(parse(decimal), 3);
  const int exponent = d.point - 1;
  if (d.digits.empty() || (exponent >= -3 && exponent <= 5))
    return plain(d);
  return scientific(d, 3);
}

std::string approximate_decimal(double m, int exponent) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(m);
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t significand = (bits & 0xFFFFFFFFFFFFFull) | (1ull << 52);
  return dyadic_decimal(false, 0, significand, e - 1075 + exponent);
}

std::string shortest_text(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t f = bits & 0xFFFFFFFFFFFFFull;
  const bool negative = (bits >> 63) != 0;
  if (e == 0x7FF)
    return (negative ? "-" : "") + std::string(f != 0 ? "nan" : "inf");
  if (e == 0 && f == 0)
    return negative ? "-0" : "0";
  return shortest_of(negative, 0, e == 0 ? f : f | (1ull << 52),
                     (e == 0 ? 1 : e) - 1075, e > 1 && f == 0);
}

std::string hex_text(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int e = static_cast<int>((bits >> 52) & 0x7FF);
  return hex_form((bits >> 63) != 0, e, 0x7FF, 1023, 0,
                  bits & 0xFFFFFFFFFFFFFull, 13);
}

std::string shortest_text(const Binary128 &x) {
  const bool negative = (x.hi >> 63) != 0;
  const int e = static_cast<int>((x.hi >> 48) & 0x7FFF);
  const std::uint64_t fraction_hi = x.hi & 0xFFFFFFFFFFFFull;
  const std::string sign = negative ? "-" : "";
  if (e == 0x7FFF)
    return sign + ((fraction_hi | x.lo) != 0 ? "nan" : "inf");
  if (e == 0 && (fraction_hi | x.lo) == 0)
    return sign + "0";
  return shortest_of(
      negative, e == 0 ? fraction_hi : fraction_hi | (1ull << 48), x.lo,
      (e == 0 ? 1 : e) - 16383 - 112, e > 1 && (fraction_hi | x.lo) == 0);
}

std::string hex_text(const Binary128 &x) {
  const int e = static_cast<int>((x.hi >> 48) & 0x7FFF);
  return hex_form((x.hi >> 63) != 0, e, 0x7FFF, 16383, x.hi & 0xFFFFFFFFFFFFull,
                  x.lo, 28);
}

std::string fixed_text(double x, int places) {
  Decimal d = parse(exact_text(x));
  if (d.digits.empty())
    d.negative = false;
  // One leading zero digit, so that even a value below the last place
  // keeps a digit to round.
  d.digits.insert(d.digits.begin(), '0');
  ++d.point;
  const int keep = d.point + places;
  Decimal r = keep <= 0 ? Decimal{} : rounded(d, keep);
  // The zero put in front stays there unless the rounding carried into it.
  if (!r.digits.empty() && r.digits[0] == '0') {
    r.digits.erase(0, 1);
    --r.point;
  }
  if (r.digits.empty())
    r.negative = false;
  std::string text = plain(r);
  const std::size_t dot = text.find('.');
  const std::size_t have = dot == std::string::npos ? 0 : text.size() - dot - 1;
  if (dot == std::string::npos && places > 0)
    text += '.';
  return text + std::string(static_cast<std::size_t>(places) - have, '0');
}

std::string scientific_text(double x, int digits) {
  return significant_text(exact_text(x), digits);
}

} // namespace sshsum
