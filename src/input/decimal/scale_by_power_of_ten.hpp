#pragma once

// operand * 10^t (t >= 0) or operand / 10^-t (t < 0), rounded as the x87
// unit rounds it under `setting` and stored to binary64; operand an integer
// in [1, 10^27) held exactly by binary64, |t| <= 22; the result is positive.
//
// Why each step gives the x87 unit's bits: scale_by_power_of_ten.cpp (the
// three steps), checked_quotient.hpp (the division's check),
// x87_emulation.cpp (the unit in integer arithmetic). The processor's own
// x87_operation is chosen by the build: x86/ (the unit itself) or
// emulated/.

#include "input/decimal/checked_quotient.hpp"
#include "input/decimal/x87_setting.hpp"
#include "platform/processor_features.hpp"

#include <array>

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

// The operation in the x87 unit itself, or its emulation where the build
// has none; the contract above.
double x87_operation(double operand, int t, X87Setting setting) noexcept;

// The operation in integer arithmetic, in every build; the contract above.
double scale_by_power_of_ten_emulated(double operand, int t,
                                      X87Setting setting) noexcept;

// A quotient under the 64-bit setting that checked_quotient_64 leaves: the
// exact check, and for the rare one it leaves too, x87_operation. `q` is
// the binary64 quotient.
double quotient_left_by_check(double operand, unsigned places,
                              double q) noexcept;

inline double scale_by_power_of_ten(double operand, int t,
                                    X87Setting setting) noexcept {
  const auto places = static_cast<unsigned>(t < 0 ? -t : t);
  // 1. The 53-bit setting: one binary64 operation.
  if (kBinary64Arithmetic && setting == kX87Nearest53)
    return t > 0 ? operand * kExactPowersOfTen[places]
                 : operand / kExactPowersOfTen[places];
  // 2. A division under the 64-bit setting: the checked binary64 quotient.
  if (kBinary64Arithmetic && t < 0) {
    const CheckedQuotient q =
        checked_quotient_64(operand, places, kExactPowersOfTen[places]);
    return q.clear ? q.value : quotient_left_by_check(operand, places, q.value);
  }
  // 3. The rest: the x87 operation.
  return x87_operation(operand, t, setting);
}

} // namespace sshsum
