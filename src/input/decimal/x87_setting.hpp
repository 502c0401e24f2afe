#pragma once

// The x87 settings of a run's two readings of the data file: the precision
// control at a 53-bit significand (the first reading) or at a 64-bit one
// (the second), rounding to nearest, ties to even, both times. The run sets
// the control word to a setting and passes the same setting down to the
// conversion, which takes it as an argument and never reads the control
// word.
//
// Control word bits 8-9 (precision control): 10 = 53-bit, 11 = 64-bit
// significand; bits 10-11 (rounding control): 00 = to nearest, ties to even.

#include <cstdint>

namespace sshsum {

enum class X87Setting : std::uint8_t { nearest53, nearest64 };

inline constexpr X87Setting kX87Nearest53 = X87Setting::nearest53;
inline constexpr X87Setting kX87Nearest64 = X87Setting::nearest64;

inline constexpr std::uint16_t kX87SettingBits = 0x0F00; // bits 8 to 11

// The control word bits 8 to 11 of a setting.
constexpr std::uint16_t x87_control_bits(X87Setting setting) noexcept {
  return setting == kX87Nearest53 ? 0x0200 : 0x0300;
}

} // namespace sshsum
