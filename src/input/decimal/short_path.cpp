// The short path's rare cases, out of line: its callers stay small.
#include "input/decimal/short_path.hpp"

namespace sshsum {

double quotient_left_by_check(double operand, unsigned places,
                              double q) noexcept {
  if (remainder_clears_64(operand, places, q))
    return q;
  return x87_operation(operand, -static_cast<int>(places), kX87Nearest64);
}

} // namespace sshsum
