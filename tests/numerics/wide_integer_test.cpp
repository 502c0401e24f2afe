/*
 * Checks PortableUInt128 against the compiler's unsigned __int128, which acts as the oracle.
 * native and portable convert values between the two forms through the hi and lo words. operands
 * builds a fixed list of word-boundary cases plus 400 seeded random values. The tests run each
 * operator over every pair, each shift count from 0 to 127, and the helpers, some of them in the
 * constant evaluator too.
 */
#include "numerics/wide_integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// The portable 128-bit type against the compiler's unsigned __int128, which
// serves as the oracle on the machines the tests run on.
#if defined(__SIZEOF_INT128__)

namespace sshsum {
namespace {

using Native = unsigned __int128;

// native puts hi above lo; portable splits the value by shifting and truncating, so
// portable(native(x)) gives back x.
Native native(PortableUInt128 x) { return (Native{x.hi} << 64) | x.lo; }
PortableUInt128 portable(Native x) {
  return {static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x)};
}

// Operands that exercise carries and borrows across the word boundary, and
// random words whose bit counts vary.
std::vector<Native> operands() {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  std::vector<Native> v = {0,
                           1,
                           2,
                           kMax,
                           Native{kMax} + 1,
                           Native{1} << 63,
                           Native{1} << 127,
                           ~Native{0},
                           ~Native{0} - 1,
                           (Native{kMax} << 64),
                           (Native{1} << 64) | kMax,
                           Native{0xFFFFFFFFu},
                           Native{0x100000000u},
                           (Native{0xFFFFFFFFu} << 64) | 0xFFFFFFFF00000000u};
  // The fixed seed makes the random operands the same on every run, so a failure repeats.
  std::mt19937_64 rng(20240517);
  for (int i = 0; i < 400; ++i) {
    const Native x = (Native{rng()} << 64) | rng();
    // A right shift by 0 to 127 bits varies the bit length; a shift of 100, for example, leaves at
    // most 28 bits.
    v.push_back(x >> (rng() % 128));
  }
  return v;
}

TEST(WideInteger, PortableMatchesNativeArithmetic) {
  const std::vector<Native> ops = operands();
  for (const Native a : ops)
    for (const Native b : ops) {
      const PortableUInt128 pa = portable(a), pb = portable(b);
      ASSERT_TRUE(native(pa + pb) == a + b);
      ASSERT_TRUE(native(pa - pb) == a - b);
      // Both products wrap modulo 2^128, so they must agree on the wrapped value.
      ASSERT_TRUE(native(pa * pb) == a * b);
      ASSERT_TRUE(native(pa | pb) == (a | b));
      ASSERT_TRUE(native(pa & pb) == (a & b));
      ASSERT_EQ(pa == pb, a == b);
      ASSERT_EQ(pa < pb, a < b);
      ASSERT_EQ(pa <= pb, a <= b);
      ASSERT_EQ(pa > pb, a > b);
      // 128 x 64 and the full 64 x 64 product.
      const auto b64 = static_cast<std::uint64_t>(b);
      ASSERT_TRUE(native(pa * b64) == a * b64);
      const auto a64 = static_cast<std::uint64_t>(a);
      // The native side widens a64 before multiplying, so the high word of full_product is checked
      // as well.
      ASSERT_TRUE(native(PortableUInt128::full_product(a64, b64)) ==
                  Native{a64} * b64);
    }
}

TEST(WideInteger, PortableMatchesNativeShiftsAndConversions) {
  for (const Native a : operands()) {
    const PortableUInt128 pa = portable(a);
    for (int n = 0; n < 128; ++n) {
      // Streaming n into the assertion names the failing shift count.
      ASSERT_TRUE(native(pa << n) == a << n) << n;
      ASSERT_TRUE(native(pa >> n) == a >> n) << n;
    }
    ASSERT_TRUE(native(~pa) == ~a);
    ASSERT_EQ(static_cast<std::uint64_t>(pa), static_cast<std::uint64_t>(a));
  }
}

TEST(WideInteger, Helpers) {
  EXPECT_EQ(bit_length(0), 0);
  EXPECT_EQ(bit_length(1), 1);
  EXPECT_EQ(bit_length(make_uint128(0, ~std::uint64_t{0})), 64);
  EXPECT_EQ(bit_length(make_uint128(1, 0)), 65);
  EXPECT_EQ(bit_length(make_uint128(std::uint64_t{1} << 63, 0)), 128);
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1.
  const UInt128 square = multiply_64x64(~std::uint64_t{0}, ~std::uint64_t{0});
  EXPECT_EQ(high_word(square), ~std::uint64_t{0} - 1);
  EXPECT_EQ(low_word(square), 1u);
  // The constant evaluator takes the same operations.
  static_assert(bit_length(UInt128{5} * 5 * 5 << 70) == 77);
  constexpr PortableUInt128 p = PortableUInt128{5} * 5 * 5 << 70;
  // 125 << 70 puts 125 << 6 in the high word, since 70 = 64 + 6.
  static_assert(p.hi == 125u << 6 && p.lo == 0);
  // (2^64 - 1) * 2 = 2^65 - 2, whose high word is 1.
  static_assert(PortableUInt128::full_product(~0ull, 2).hi == 1);
}

} // namespace
} // namespace sshsum

#endif
