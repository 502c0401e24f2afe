#pragma once

// The short path's x87 operation itself: an exact binary64 operand times or
// divided by an exact power of ten 10^|t| (|t| <= 22) in the x87 unit under
// a given precision and rounding control, the result stored to binary64.
// Where the build has no x87 unit, its integer emulation
// (short_path_emulated.hpp) gives the same bits.

#include "input/decimal/x87_setting.hpp"
#include "platform/processor_features.hpp"

namespace sshsum {

// operand * 10^t for t >= 0, operand / 10^-t for t < 0, under `setting`:
// the x87 unit where there is one, else the emulation. Preconditions as for
// scale_by_power_of_ten_emulated.
double x87_operation(double operand, int t, X87Setting setting) noexcept;

#if SSHSUM_HAVE_X87
// The x87 unit itself: fld, fmul or fdiv, fstp in one block, with the
// control word for `setting` (every exception masked) loaded for the block
// and the thread's own word put back after it.
double scale_in_x87(double operand, int t, X87Setting setting) noexcept;
#endif

} // namespace sshsum
