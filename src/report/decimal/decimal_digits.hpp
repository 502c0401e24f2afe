#pragma once

// The record that both conversions of binary floating point to decimal text
// fill, with its classes, statuses and rounding modes.

#include <cstdint>
#include <string_view>

namespace sshsum {

// A conversion never computes more than this many significant digits; digits
// requested beyond them are "0".
inline constexpr int kMaxProducedDigits = 37;

// The longest digit string a request may ask for (the widest number field is
// 43 characters). Longer requests are cut to this length, so the fixed buffer
// below can never overflow.
inline constexpr int kMaxRequestedDigits = 120;

// The class of a binary value.
enum class ValueClass : std::int32_t {
  nan = 0,
  zero = 1,
  subnormal = 2,
  normal = 3,
  infinity = 4,
};

// What a conversion produced.
enum class DecimalStatus : std::int32_t {
  digits = 0,    // decimal digits
  nan = 10,      // the text "NaN"
  zero = 11,     // zeros
  infinity = 12, // the text "Infinity"
};

// Rounding modes of a request. Only the low three bits count; 3, 5 and 7
// round as 2, 4 and 6.
enum class DecimalRounding : std::uint8_t {
  nearest_even = 0,
  toward_zero = 1,
  toward_minus = 2,
  toward_plus = 4,
  nearest_away = 6,
};

// Each rounding mode picks a 16-bit mask. The last kept digit is raised by
// one when bit i of the mask is set, with
// i = 8 * sign + 4 * sticky + 2 * lsb + guard.
inline constexpr std::uint16_t kRoundingMasks[8] = {
    0xA8A8, // 0: nearest, ties to even
    0x0000, // 1: toward zero
    0xFA00, // 2: toward minus infinity
    0xFA00, // 3
    0x00FA, // 4: toward plus infinity
    0x00FA, // 5
    0xAAAA, // 6: nearest, ties away from zero
    0xAAAA, // 7
};

inline std::uint16_t rounding_mask(DecimalRounding mode) {
  return kRoundingMasks[static_cast<unsigned>(mode) & 7u];
}

struct DecimalDigits {
  // Position 0 holds "0" as a carry guard; the digits follow from position
  // 1, or start at position 0 when rounding carried out of the first digit.
  char digits[kMaxRequestedDigits + 2] = {};
  std::int32_t first = 0;            // index of the first digit (0 or 1)
  std::int32_t end = 0;              // index one past the last digit
  std::int32_t exponent = 0;         // N: the value is 0.d1d2d3... * 10^N
  ValueClass kind = ValueClass::nan; // class of the input
  bool negative = false;             // the input's sign (never for a NaN)
  DecimalStatus status = DecimalStatus::digits;

  std::string_view text() const {
    return {digits + first, static_cast<std::size_t>(end - first)};
  }
};

} // namespace sshsum
