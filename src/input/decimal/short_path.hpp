#pragma once

// Short path: M * 10^t or M / 10^-t as one x87 operation, and the one entry
// that carries that operation out under a setting (scale_by_power_of_ten).
//
// M and 10^|t| (|t| <= 22; 5^22 < 2^53) are both exact binary64 values, so
// the one x87 operation sees exact operands. The x87 unit rounds its result
// to the significand width of the precision control (in the direction of
// the rounding control), and the store to binary64 rounds again:
//   - 53-bit precision control: the operation rounds straight to 53 bits and
//     the store changes nothing: the correctly rounded M * 10^t.
//   - 64-bit precision control: the exact value rounded to 64 bits, then to
//     53; for about one input in 8,000 this differs by one unit in the last
//     place from the correctly rounded value.
// The results lie between 10^-22 and 10^49, far inside the range of both
// formats, so neither rounding can overflow or reach a subnormal.
//
// The setting is an argument (X87Setting), never read from the thread's
// control word: the result is a function of the arguments alone. How
// scale_by_power_of_ten carries the operation out, with the same result
// bit for bit:
//   1. 53-bit precision, to nearest (the first reading): one rounding to 53
//      bits is exactly what one binary64 operation does where binary64
//      arithmetic is the hardware's own (kBinary64Arithmetic; SSE2 rounds
//      to nearest for the whole run, and flush-to-zero and
//      denormals-are-zero cannot act on these operands and results).
//   2. 64-bit precision, to nearest (the second reading), a division: the
//      binary64 quotient, wherever an exact check shows that the two
//      roundings give it too (short_path_checked.hpp: all but about one
//      quotient in 2,000).
//   3. Everything else (a multiplication under the 64-bit setting, the
//      quotients the check leaves, the other settings): the x87 operation
//      itself, or its integer emulation where there is no x87 unit
//      (x87_operation.hpp).

#include "input/decimal/binary64_rounding.hpp"
#include "input/decimal/short_path_checked.hpp"
#include "input/decimal/x87_operation.hpp"
#include "input/decimal/x87_setting.hpp"
#include "numerics/wide_integer.hpp"
#include "platform/processor_features.hpp"

#include <array>
#include <bit>
#include <cstdint>

namespace sshsum {

// 10^0 .. 10^22, each exact in binary64.
inline constexpr std::array<double, 23> kExactPowersOfTen = [] {
  std::array<double, 23> p{};
  double v = 1.0;
  for (auto &x : p) {
    x = v;
    v *= 10.0;
  }
  return p;
}();

// A quotient under the 64-bit setting that the first check of step 2 leaves
// (a few in 512): the exact check, and for the rare one it leaves too, the
// x87 operation (step 3). `q` is the binary64 quotient.
double quotient_left_by_check(double operand, unsigned places,
                              double q) noexcept;

// operand * 10^t for t > 0, operand / 10^-t for t < 0, as the x87 unit
// computes it under `setting` and stores it to binary64; for t = 0 every
// step gives the operand itself (10^0 = 1 is exact). `operand` is an
// integer from 1 to below 10^27 held exactly by binary64, |t| <= 22; the
// result is positive.
inline double scale_by_power_of_ten(double operand, int t,
                                    X87Setting setting) noexcept {
  const auto places = static_cast<unsigned>(t < 0 ? -t : t);
  if (kBinary64Arithmetic && setting == kX87Nearest53) // step 1
    return t > 0 ? operand * kExactPowersOfTen[places]
                 : operand / kExactPowersOfTen[places];
  if (kBinary64Arithmetic && setting == kX87Nearest64 && t < 0) { // step 2
    const CheckedQuotient q =
        checked_quotient_64(operand, places, kExactPowersOfTen[places]);
    return q.clear ? q.value : quotient_left_by_check(operand, places, q.value);
  }
  return x87_operation(operand, t, setting); // step 3
}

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
