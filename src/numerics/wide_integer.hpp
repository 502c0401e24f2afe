#pragma once

// Unsigned 128-bit integer arithmetic for the decimal conversions: the one
// place that knows whether the compiler has a 128-bit integer type.
//
// `UInt128` is the compiler's unsigned __int128 where it has one, and
// otherwise `PortableUInt128`, two 64-bit words with the operations the
// conversions use. Defining SSHSUM_PORTABLE_UINT128 selects the portable
// type on any compiler, so that the whole program can be tried with it; the
// portable type is always compiled, so that a test can check it against the
// compiler's type.
//
// Both behave as integers modulo 2^128: +, -, * and << wrap; shifts take a
// count from 0 to 127. Conversion to std::uint64_t keeps the low 64 bits and
// is explicit. Everything is constexpr: the power-of-ten tables use it at
// compile time.

#include <bit>
#include <compare>
#include <cstdint>

namespace sshsum {

struct PortableUInt128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;

  constexpr PortableUInt128() = default;
  constexpr PortableUInt128(std::uint64_t value) : lo(value) {}
  constexpr PortableUInt128(std::uint64_t high, std::uint64_t low)
      : hi(high), lo(low) {}

  explicit constexpr operator std::uint64_t() const { return lo; }

  // Members compare high word first: the order of the integers.
  friend constexpr bool operator==(const PortableUInt128 &,
                                   const PortableUInt128 &) = default;
  friend constexpr std::strong_ordering
  operator<=>(const PortableUInt128 &, const PortableUInt128 &) = default;

  friend constexpr PortableUInt128 operator+(PortableUInt128 a,
                                             PortableUInt128 b) {
    const std::uint64_t low = a.lo + b.lo;
    return {a.hi + b.hi + (low < a.lo ? 1u : 0u), low};
  }
  friend constexpr PortableUInt128 operator-(PortableUInt128 a,
                                             PortableUInt128 b) {
    return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
  }
  friend constexpr PortableUInt128 operator*(PortableUInt128 a,
                                             PortableUInt128 b) {
    // The full product of the low words, plus the two cross products,
    // which only reach the high word (their upper halves fall beyond 2^128).
    PortableUInt128 r = full_product(a.lo, b.lo);
    r.hi += a.hi * b.lo + a.lo * b.hi;
    return r;
  }
  friend constexpr PortableUInt128 operator<<(PortableUInt128 a, int n) {
    if (n == 0)
      return a;
    if (n >= 64)
      return {a.lo << (n - 64), 0};
    return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
  }
  friend constexpr PortableUInt128 operator>>(PortableUInt128 a, int n) {
    if (n == 0)
      return a;
    if (n >= 64)
      return {0, a.hi >> (n - 64)};
    return {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
  }
  friend constexpr PortableUInt128 operator|(PortableUInt128 a,
                                             PortableUInt128 b) {
    return {a.hi | b.hi, a.lo | b.lo};
  }
  friend constexpr PortableUInt128 operator&(PortableUInt128 a,
                                             PortableUInt128 b) {
    return {a.hi & b.hi, a.lo & b.lo};
  }
  friend constexpr PortableUInt128 operator~(PortableUInt128 a) {
    return {~a.hi, ~a.lo};
  }

  constexpr PortableUInt128 &operator+=(PortableUInt128 b) {
    return *this = *this + b;
  }
  constexpr PortableUInt128 &operator-=(PortableUInt128 b) {
    return *this = *this - b;
  }
  constexpr PortableUInt128 &operator*=(PortableUInt128 b) {
    return *this = *this * b;
  }
  constexpr PortableUInt128 &operator<<=(int n) { return *this = *this << n; }
  constexpr PortableUInt128 &operator>>=(int n) { return *this = *this >> n; }
  constexpr PortableUInt128 &operator|=(PortableUInt128 b) {
    return *this = *this | b;
  }
  constexpr PortableUInt128 &operator&=(PortableUInt128 b) {
    return *this = *this & b;
  }

  // a * b exactly, from four 32-by-32-bit products:
  //   a * b = ah*bh 2^64 + (ah*bl + al*bh) 2^32 + al*bl.
  // The terms at 2^32 are split into their halves: the low halves and the
  // high half of al*bl add up to `mid`, below 3 * 2^32, whose own high half
  // joins the high word with the high halves of the cross products.
  static constexpr PortableUInt128 full_product(std::uint64_t a,
                                                std::uint64_t b) {
    const std::uint64_t al = a & 0xFFFFFFFFu, ah = a >> 32;
    const std::uint64_t bl = b & 0xFFFFFFFFu, bh = b >> 32;
    const std::uint64_t ll = al * bl;
    const std::uint64_t hl = ah * bl;
    const std::uint64_t lh = al * bh;
    const std::uint64_t hh = ah * bh;
    const std::uint64_t mid =
        (ll >> 32) + (hl & 0xFFFFFFFFu) + (lh & 0xFFFFFFFFu);
    return {hh + (hl >> 32) + (lh >> 32) + (mid >> 32),
            (mid << 32) | (ll & 0xFFFFFFFFu)};
  }
};

#if defined(__SIZEOF_INT128__) && !defined(SSHSUM_PORTABLE_UINT128)
using UInt128 = unsigned __int128;
#else
using UInt128 = PortableUInt128;
#endif

// The 64-bit words of a 128-bit integer, and the integer of two words.
constexpr std::uint64_t high_word(UInt128 x) {
  return static_cast<std::uint64_t>(x >> 64);
}
constexpr std::uint64_t low_word(UInt128 x) {
  return static_cast<std::uint64_t>(x);
}
constexpr UInt128 make_uint128(std::uint64_t high, std::uint64_t low) {
  return (UInt128{high} << 64) | UInt128{low};
}

// a * b, exactly (the 64-by-64-bit full product).
constexpr UInt128 multiply_64x64(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__) && !defined(SSHSUM_PORTABLE_UINT128)
  return static_cast<UInt128>(a) * b;
#else
  return PortableUInt128::full_product(a, b);
#endif
}

// The number of bits up to and including the highest 1 (0 for zero).
constexpr int bit_length(UInt128 x) {
  const std::uint64_t hi = high_word(x);
  return hi != 0 ? 128 - std::countl_zero(hi)
                 : 64 - std::countl_zero(low_word(x));
}

// Arrays of 64-bit words, most significant first.

// out[0 .. na + nb - 1] = a[0 .. na - 1] * b[0 .. nb - 1], exactly
// (na, nb <= 2).
inline void multiply_words(const std::uint64_t *a, int na,
                           const std::uint64_t *b, int nb, std::uint64_t *out) {
  const int n = na + nb;
  for (int i = 0; i < n; ++i)
    out[i] = 0;
  // Schoolbook from the least significant words: word i of a (counted from
  // the low end) times word j of b lands in word i + j of the product. Each
  // step fits 128 bits: (2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1.
  for (int i = 0; i < na; ++i) {
    std::uint64_t carry = 0;
    const std::uint64_t ai = a[na - 1 - i];
    for (int j = 0; j < nb; ++j) {
      std::uint64_t &slot = out[n - 1 - (i + j)];
      const UInt128 t = multiply_64x64(ai, b[nb - 1 - j]) + slot + carry;
      slot = low_word(t);
      carry = high_word(t);
    }
    out[n - 1 - (i + nb)] = carry;
  }
}

// w[0 .. n - 1] <<= 1, the top bit dropped.
inline void shift_words_left_1(std::uint64_t *w, int n) {
  for (int i = 0; i < n - 1; ++i)
    w[i] = (w[i] << 1) | (w[i + 1] >> 63);
  w[n - 1] <<= 1;
}

} // namespace sshsum
