#pragma once

// The two fields of the x87 control word that decide the short path's
// result: the precision control (the significand width the one x87
// operation rounds to) and the rounding control (the direction of that
// rounding and of the store to binary64). The conversion takes them as an
// argument; the reader reads the control word in force once per dataset and
// passes its setting down.
//
// Control word bits 8-9: 00 = 24-bit significand, 01 reserved, 10 = 53-bit,
// 11 = 64-bit. Bits 10-11: 00 = to nearest, ties to even, 01 = toward -inf,
// 10 = toward +inf, 11 = toward zero.

#include <cstdint>

namespace sshsum {

enum class X87Precision : std::uint8_t { bits24, bits53, bits64 };

enum class X87Rounding : std::uint8_t {
  nearest_even,
  down,       // toward -infinity
  up,         // toward +infinity
  toward_zero // truncation
};

struct X87Setting {
  X87Precision precision;
  X87Rounding rounding;
  // Both fields in one comparison (a setting is compared on every
  // conversion).
  friend constexpr bool operator==(X87Setting a, X87Setting b) {
    return a.packed() == b.packed();
  }
  constexpr unsigned packed() const {
    return static_cast<unsigned>(precision) | static_cast<unsigned>(rounding)
                                                  << 8;
  }
};

// The settings of a run: the first reading of the data file, and the
// reading into the extended copy after the switch to a 64-bit significand.
inline constexpr X87Setting kX87Nearest53{X87Precision::bits53,
                                          X87Rounding::nearest_even};
inline constexpr X87Setting kX87Nearest64{X87Precision::bits64,
                                          X87Rounding::nearest_even};

inline constexpr std::uint16_t kX87SettingBits = 0x0F00; // bits 8 to 11

// The control word bits 8 to 11 of a setting.
constexpr std::uint16_t x87_control_bits(X87Setting setting) noexcept {
  constexpr std::uint16_t precision[3] = {0x0000, 0x0200, 0x0300};
  return static_cast<std::uint16_t>(
      precision[static_cast<int>(setting.precision)] |
      static_cast<int>(setting.rounding) << 10);
}

} // namespace sshsum
