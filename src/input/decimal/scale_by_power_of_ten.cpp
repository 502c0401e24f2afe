// operand * 10^t or operand / 10^-t as the x87 unit computes it, stored to
// binary64 (the contract is in scale_by_power_of_ten.hpp).
//
// The operand and 10^|t| (|t| <= 22; 5^22 < 2^53) are both exact binary64
// values, so the one x87 operation sees exact operands. The x87 unit rounds
// its result to the significand width of the precision control, to nearest,
// and the store to binary64 rounds again:
//   - 53-bit precision control: the operation rounds straight to 53 bits and
//     the store changes nothing: the correctly rounded operand * 10^t.
//   - 64-bit precision control: the exact value rounded to 64 bits, then to
//     53; for a few inputs in 10,000 this differs by one unit in the last
//     place from the correctly rounded value.
// The results lie between 10^-22 and 10^49, far inside the range of both
// formats, so neither rounding can overflow or reach a subnormal.
//
// The setting is an argument, never read from the thread's control word:
// the result is a function of the arguments alone. scale_by_power_of_ten
// takes three steps, with the same result bit for bit:
//   1. 53-bit precision (the first reading): one rounding to 53 bits is
//      exactly what one binary64 operation does where binary64 arithmetic
//      is the hardware's own (kBinary64Arithmetic; SSE2 rounds to nearest
//      for the whole run, and flush-to-zero and denormals-are-zero cannot
//      act on these operands and results).
//   2. 64-bit precision (the second reading), a division: the binary64
//      quotient, wherever an exact check shows that the two roundings give
//      it too (checked_quotient.hpp); the few it leaves go through the
//      second, exact check here, and the rarer ones that one leaves to
//      step 3.
//   3. Everything else (a multiplication under the 64-bit setting, the
//      quotients the checks leave, any operation where binary64 arithmetic
//      is not the hardware's own): x87_operation, the x87 unit itself
//      (x86/x87_operation.cpp) or its emulation in integer arithmetic
//      (emulated/x87_operation.cpp, x87_emulation.cpp), as the build
//      chooses.
#include "input/decimal/scale_by_power_of_ten.hpp"

namespace sshsum {

double quotient_left_by_check(double operand, unsigned places,
                              double q) noexcept {
  if (remainder_clears_64(operand, places, q))
    return q;
  return x87_operation(operand, -static_cast<int>(places), kX87Nearest64);
}

} // namespace sshsum
