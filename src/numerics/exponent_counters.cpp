#include "numerics/exponent_counters.hpp"

#include <bit>

namespace sshsum {
namespace {

// Bit g of a mask, for each group g: looked up, it takes fewer
// instructions a value than a shift by a variable count.
struct GroupBits {
  std::uint64_t bit[64];
};
constexpr GroupBits group_bits() {
  GroupBits table{};
  for (int g = 0; g < 64; ++g)
    table.bit[g] = std::uint64_t{1} << g;
  return table;
}
constexpr GroupBits kGroupBits = group_bits();

} // namespace

std::uint64_t count_significands(std::uint64_t *counters,
                                 std::span<const double> block) {
  constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
  const double *x = block.data();
  const std::size_t n = block.size();
  std::uint64_t touched[4] = {};
  std::size_t k = 0;
  // Four values a step, for fewer loop instructions a value.
  for (; k + 4 <= n; k += 4) {
    const std::uint64_t b0 = std::bit_cast<std::uint64_t>(x[k]);
    const std::uint64_t b1 = std::bit_cast<std::uint64_t>(x[k + 1]);
    const std::uint64_t b2 = std::bit_cast<std::uint64_t>(x[k + 2]);
    const std::uint64_t b3 = std::bit_cast<std::uint64_t>(x[k + 3]);
    counters[b0 >> 52] += (b0 & kFractionMask) | kHidden;
    counters[b1 >> 52] += (b1 & kFractionMask) | kHidden;
    counters[b2 >> 52] += (b2 & kFractionMask) | kHidden;
    counters[b3 >> 52] += (b3 & kFractionMask) | kHidden;
    touched[0] |= kGroupBits.bit[b0 >> 58];
    touched[1] |= kGroupBits.bit[b1 >> 58];
    touched[2] |= kGroupBits.bit[b2 >> 58];
    touched[3] |= kGroupBits.bit[b3 >> 58];
  }
  for (; k < n; ++k) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(x[k]);
    counters[b >> 52] += (b & kFractionMask) | kHidden;
    touched[0] |= kGroupBits.bit[b >> 58];
  }
  return touched[0] | touched[1] | touched[2] | touched[3];
}

} // namespace sshsum
