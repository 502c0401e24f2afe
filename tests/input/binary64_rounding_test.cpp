// The long path's rounding of a 128-bit product (top bit 127 or 126) against
// the general rounding of any 128-bit value: the same bits and overflow flag
// for products whose guard and sticky bits sit on every edge (exact halves,
// one bit either side, all ones that carry into the next binade) and for
// exponents on every edge of the normal range, where the product rounding
// hands over to the general one (subnormal results, 2^1024).
#include "input/decimal/binary64_rounding.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace sshsum {
namespace {

TEST(ProductRounding, AgreesWithTheGeneralRounding) {
  std::mt19937_64 rng(20261214);
  // Low bits of the high word below the 53 kept bits (10 or 11 of them) and
  // the low word, in shapes that decide the rounding.
  const auto tail = [&rng](int shape, int drop) -> std::uint64_t {
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    switch (shape) {
    case 0:
      return half; // exactly half, if the low word is zero
    case 1:
      return half - 1;
    case 2:
      return (std::uint64_t{1} << drop) - 1; // all ones
    case 3:
      return 0;
    default:
      return rng() & ((std::uint64_t{1} << drop) - 1);
    }
  };
  const int edges[] = {-1250, -1200, -1151, -1150, -1149, -1148, -1100,
                       -1000, 0,     800,   895,   896,   897,   898};
  for (int i = 0; i < 200000; ++i) {
    const int top = static_cast<int>(rng() & 1);
    const int drop = 10 + top;
    std::uint64_t high = (std::uint64_t{1} << (62 + top)) |
                         (rng() & ((std::uint64_t{1} << (62 + top)) - 1));
    if (rng() % 4 == 0) // kept bits all ones: a round up carries out
      high |= ~((std::uint64_t{1} << drop) - 1) & // bits drop .. 62 + top
              (~std::uint64_t{0} >> (1 - top));
    high = (high & ~((std::uint64_t{1} << drop) - 1)) |
           tail(static_cast<int>(rng() % 6), drop);
    const std::uint64_t low = rng() % 3 == 0 ? 0 : rng();
    const UInt128 y = make_uint128(high, low);
    const int exponent = i % 3 == 0 ? edges[rng() % std::size(edges)] +
                                          static_cast<int>(rng() % 5) - 2
                                    : static_cast<int>(rng() % 2400) - 1250;
    const bool sticky = rng() % 4 == 0;
    const RoundedBinary64 want = round_to_binary64(y, exponent, sticky);
    const RoundedBinary64 got = round_product_to_binary64(y, exponent, sticky);
    ASSERT_EQ(got.bits, want.bits) << std::hex << high << " " << low << " "
                                   << std::dec << exponent << " " << sticky;
    ASSERT_EQ(got.overflow, want.overflow);
  }
}

} // namespace
} // namespace sshsum
