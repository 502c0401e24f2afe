#pragma once

// The decimal input conversion: text to binary64. Two entries, one for each
// scanner of the token grammar:
//   - text_to_binary64: any token's text. One general scan
//     (scan_decimal_token) collects its digits and exponent, one choice
//     takes the path (choose_conversion_path), the path gives the magnitude.
//   - short_token_to_binary64: the digits record of a short plain token,
//     which the reader's window lane collects while it finds the token
//     (short_token.hpp); the same value as text_to_binary64 gives
//     for the token's text.

#include "input/decimal/conversion_path.hpp"
#include "input/decimal/short_path.hpp"
#include "input/decimal/x87_setting.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace sshsum {

// Status of a decimal conversion.
enum class ConversionStatus : std::int64_t {
  ok = 0,
  malformed = 3, // text not of an accepted form
  too_large = 8, // magnitude beyond binary64
};

struct Binary64Conversion {
  double value;
  ConversionStatus status;
};

// Turns the text of one numeric token (at least one byte; no blank, comma or
// asterisk) into a binary64 value. `setting` is the x87 precision and
// rounding control that the short path's one x87 operation runs under
// (kX87Nearest53 for the first reading of the data file, kX87Nearest64 for
// the second); the result depends on nothing else, in particular not on
// the calling thread's control word.
Binary64Conversion text_to_binary64(const char *text, std::size_t length,
                                    X87Setting setting) noexcept;

// The digits of a short plain token, [sign] digits [. digits] with at most
// 15 digits, not all zeros: M, all its digits as one integer (leading zeros
// add nothing), the count of digits after the point, and the sign.
struct ShortTokenDigits {
  std::uint64_t m; // 1 to below 10^15
  int after_point; // 0 to 15
  bool negative;
};

// The value text_to_binary64 gives for such a token, from its digits. The
// general rules give: t = -after_point, D <= 15 (so M < 2^53 and |t| <=
// 15): the integer path at t = 0, where M itself is the value, else the
// short path with few digits, M / 10^after_point under `setting`. No
// digit dropped, no range rule can act. The sign is set last, by a bit
// operation (the magnitude is positive).
inline double short_token_to_binary64(const ShortTokenDigits &digits,
                                      X87Setting setting) noexcept {
  // M < 10^15 < 2^53: exact as a double, by a signed conversion.
  const double m = static_cast<double>(static_cast<std::int64_t>(digits.m));
  const double magnitude =
      scale_by_power_of_ten(m, -digits.after_point, setting);
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                               (std::uint64_t{digits.negative} << 63));
}

} // namespace sshsum
