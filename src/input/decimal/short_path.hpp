#pragma once

// Short path: the operand and the power of ten of its one operation
// (M * 10^t or M / 10^-t), which scale_by_power_of_ten carries out under
// the reading's x87 setting.

#include "input/decimal/binary64_rounding.hpp"
#include "input/decimal/scale_by_power_of_ten.hpp"
#include "input/decimal/x87_setting.hpp"
#include "numerics/wide_integer.hpp"

#include <bit>
#include <cstdint>

namespace sshsum {

// The one operation of a short path: `operand` times 10^t for t >= 0,
// divided by 10^-t for t < 0; |t| <= 22.
struct ShortOperation {
  double operand;
  int t;
};

// Short path with few digits: M of `digits` significant digits, exact in
// binary64 (below 2^53, or even and of 16 digits), and |t| <= 22, or t > 22
// with t + digits <= 37.
inline ShortOperation few_digits_operation(std::uint64_t m, int digits,
                                           int t) noexcept {
  if (t > 22) {
    // t + digits <= 37 leaves digits <= 14: M * 10^(15 - digits) is an exact
    // integer below 10^15, and 10^(t + digits - 15) is at most 10^22.
    const int shift = 15 - digits;
    m *= static_cast<std::uint64_t>(
        kExactPowersOfTen[static_cast<unsigned>(shift)]);
    t -= shift;
  }
  // Exact in binary64: below 2^53, or even with M / 2 below 2^53.
  return {static_cast<double>(m), t};
}

// Short path with more digits: M held exactly by binary64, |t| <= 22.
inline ShortOperation exact_long_operation(UInt128 m, int t) noexcept {
  // M is exact in binary64, so this "rounding" changes nothing.
  return {std::bit_cast<double>(round_to_binary64(m, 0, false).bits), t};
}

inline double scale_by_power_of_ten(ShortOperation op,
                                    X87Setting setting) noexcept {
  return scale_by_power_of_ten(op.operand, op.t, setting);
}

} // namespace sshsum
