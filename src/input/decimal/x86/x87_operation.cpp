// The x87 operation in the x87 unit itself: fld, fmul or fdiv, fstp in one
// block, with the control word for the setting (every exception masked)
// loaded for the block and the thread's own word put back after it.
#include "input/decimal/scale_by_power_of_ten.hpp"

#include <cstdint>

namespace sshsum {

double x87_operation(double operand, int t, X87Setting setting) noexcept {
  const double power = kExactPowersOfTen[static_cast<unsigned>(t < 0 ? -t : t)];
  std::uint16_t saved;
  __asm__ __volatile__("fnstcw %0" : "=m"(saved));
  // The thread's word with the setting's precision and rounding, and every
  // exception masked, so that no setting of the caller's word can trap.
  const auto wanted = static_cast<std::uint16_t>(
      (saved & ~kX87SettingBits) | 0x003F | x87_control_bits(setting));
  double result;
  // One asm block, so that nothing moves between the control word loads
  // and the operation. "st" to "st(7)" clobbered: the block pushes one
  // value and pops it again.
#define SSHSUM_X87_SCALE(OPERATION)                                            \
  __asm__ __volatile__(                                                        \
      "fldcw %[w]\n\tfldl %[m]\n\t" OPERATION                                  \
      " %[p]\n\tfstpl %[r]\n\tfldcw %[s]"                                      \
      : [r] "=m"(result)                                                       \
      : [m] "m"(operand), [p] "m"(power), [w] "m"(wanted), [s] "m"(saved)      \
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")
  if (t >= 0)
    SSHSUM_X87_SCALE("fmull");
  else
    SSHSUM_X87_SCALE("fdivl");
#undef SSHSUM_X87_SCALE
  return result;
}

} // namespace sshsum
