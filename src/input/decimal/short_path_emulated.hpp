#pragma once

// The short path's one x87 operation in integer arithmetic, for processors
// without an x87 unit: an exact integer operand times or divided by an exact
// power of ten, rounded first to the significand width of the precision
// control and then, by the store, to binary64, both times in the direction
// of the rounding control. Bit for bit what the x87 unit computes for the
// short path's operands (checked against the real unit on x86).

#include "input/decimal/x87_setting.hpp"

namespace sshsum {

// operand * 10^t for t >= 0, operand / 10^-t for t < 0, as the x87 unit
// under `setting` computes it from the two binary64 operands and stores it
// to binary64.
// Preconditions (what the short path hands over): `operand` is an integer
// from 1 to below 10^27 held exactly by binary64, and |t| <= 22. The result
// is positive; the caller applies the sign.
double scale_by_power_of_ten_emulated(double operand, int t,
                                      X87Setting setting) noexcept;

} // namespace sshsum
