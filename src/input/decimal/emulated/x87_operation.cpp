// The x87 operation where the build has no x87 unit: its emulation in
// integer arithmetic, which gives the unit's bits.
#include "input/decimal/scale_by_power_of_ten.hpp"

namespace sshsum {

double x87_operation(double operand, int t, X87Setting setting) noexcept {
  return scale_by_power_of_ten_emulated(operand, t, setting);
}

} // namespace sshsum
