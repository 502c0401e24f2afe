#pragma once

// Long path: M < 10^27 with the dropped-digit flag, any t that the range
// rules let through (-350 <= t <= 308). 64-bit powers of ten and one final
// integer rounding; returns the magnitude.

#include "input/decimal/binary64_rounding.hpp"
#include "numerics/wide_integer.hpp"

namespace sshsum {

RoundedBinary64 long_path(UInt128 m, int t, bool dropped) noexcept;

} // namespace sshsum
