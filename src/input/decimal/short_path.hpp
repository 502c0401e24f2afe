#pragma once

// Short path: M * 10^t or M / 10^-t as one x87 operation.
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
// The setting is an argument (X87Setting), not the calling thread's control
// word: the result is a function of the arguments alone. How the operation
// is carried out, with the same result bit for bit:
//   - 53-bit precision, to nearest (the first reading): one rounding to 53
//     bits is exactly what one binary64 operation does where binary64
//     arithmetic is the hardware's own (SSE2 on x86-64, which rounds to
//     nearest for the whole run; flush-to-zero and denormals-are-zero cannot
//     act on these operands and results), several times faster than the
//     x87 round trip.
//   - 64-bit precision, to nearest (the second reading), a division: the
//     binary64 quotient, wherever an exact check shows that the two
//     roundings give it too (short_path_checked.hpp: all but about one
//     quotient in 2,000); the others as below.
//   - Any other setting on x86, and the quotients the check leaves: the
//     operation runs in the x87 unit itself, under the given setting:
//     fld, fmul or fdiv, fstp in one block, with the control word loaded
//     for the block and put back after it when the thread's own word
//     differs (it does not in a run: the reader passes the word in force).
//   - Without an x87 unit: the same two roundings in integer arithmetic
//     (short_path_emulated.cpp).

#include "input/decimal/binary64_rounding.hpp"
#include "input/decimal/short_path_checked.hpp"
#include "input/decimal/short_path_emulated.hpp"
#include "input/decimal/x87_setting.hpp"
#include "numerics/wide_integer.hpp"

#include <array>
#include <bit>
#include <cstdint>

// 1 where the processor has an x87 unit (x86), else 0. A build may set it
// to 0 on x86 as well, to run the emulation there.
#ifndef SSHSUM_HAVE_X87
#if defined(__x86_64__) || defined(__i386__)
#define SSHSUM_HAVE_X87 1
#else
#define SSHSUM_HAVE_X87 0
#endif
#endif

namespace sshsum {

// The one operation: `operand` (an integer held exactly by binary64, below
// 10^27) times 10^t for t >= 0, divided by 10^-t for t < 0; |t| <= 22.
struct ShortOperation {
  double operand;
  int t;
};

namespace short_detail {

// 10^0 .. 10^22, each exact in binary64.
inline constexpr std::array<double, 23> kExactPowers = [] {
  std::array<double, 23> p{};
  double v = 1.0;
  for (auto &x : p) {
    x = v;
    v *= 10.0;
  }
  return p;
}();

#if SSHSUM_HAVE_X87
// The control word the operation runs under for `setting`: the thread's
// word `word` with the setting's precision and rounding, and every
// exception masked, so that no setting of the caller's word can trap.
inline std::uint16_t x87_word_for(std::uint16_t word,
                                  X87Setting setting) noexcept {
  return static_cast<std::uint16_t>((word & ~kX87SettingBits) | 0x003F |
                                    x87_control_bits(setting));
}

inline std::uint16_t x87_word() noexcept {
  std::uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

// One asm block each, so that nothing moves between the control word loads
// and the operation. "st" to "st(7)" clobbered: the block pushes one value
// and pops it again. The operand, the power and the result are plain
// doubles in memory of their own (not fields of a ShortOperation copied
// whole), so that each is loaded from the store that wrote it.
#define SSHSUM_X87_BLOCK(OPERATION, LOAD, RESTORE, ...)                        \
  __asm__ __volatile__(                                                        \
      LOAD "fldl %[m]\n\t" OPERATION " %[p]\n\t"                               \
           "fstpl %[r]\n\t" RESTORE                                            \
      : [r] "=m"(result)                                                       \
      : [m] "m"(operand), [p] "m"(power)__VA_OPT__(, ) __VA_ARGS__             \
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)")

// operand * 10^t (t >= 0) or operand / 10^-t under the control word in
// force, when that is already the word for the setting (x87_word_for).
inline double scale_as_is(double operand, int t) noexcept {
  const double power = kExactPowers[static_cast<unsigned>(t < 0 ? -t : t)];
  double result;
  if (t >= 0)
    SSHSUM_X87_BLOCK("fmull", "", "");
  else
    SSHSUM_X87_BLOCK("fdivl", "", "");
  return result;
}

// The x87 unit's result of operand * 10^t (or operand / 10^-t) under
// `setting`.
inline double scale_in_x87(double operand, int t, X87Setting setting) noexcept {
  const std::uint16_t saved = x87_word();
  const std::uint16_t wanted = x87_word_for(saved, setting);
  if (wanted == saved)
    return scale_as_is(operand, t);
  const double power = kExactPowers[static_cast<unsigned>(t < 0 ? -t : t)];
  double result;
  if (t >= 0)
    SSHSUM_X87_BLOCK("fmull", "fldcw %[w]\n\t",
                     "\n\tfldcw %[s]", [w] "m"(wanted), [s] "m"(saved));
  else
    SSHSUM_X87_BLOCK("fdivl", "fldcw %[w]\n\t",
                     "\n\tfldcw %[s]", [w] "m"(wanted), [s] "m"(saved));
  return result;
}

inline double scale_in_x87(ShortOperation op, X87Setting setting) noexcept {
  return scale_in_x87(op.operand, op.t, setting);
}
#undef SSHSUM_X87_BLOCK

// Whether the thread's control word, as it is now, is already the word for
// `setting`: then a run of operations under it needs no control word loads
// (scale_as_is).
inline bool x87_word_is(X87Setting setting) noexcept {
  const std::uint16_t word = x87_word();
  return word == x87_word_for(word, setting);
}
#endif

// Whether double arithmetic is binary64 arithmetic in hardware that rounds
// each operation once to 53 bits (not x87 arithmetic under the thread's
// precision control).
#if defined(__SSE2_MATH__) || !SSHSUM_HAVE_X87
inline constexpr bool kBinary64Arithmetic = true;
#else
inline constexpr bool kBinary64Arithmetic = false;
#endif

// The operation carried out in the x87 unit, or by its emulation where
// there is none. Out of line: the run's own settings reach it only for a
// multiplication or for a quotient the check leaves, and its memory
// operands would give every caller a stack frame.
[[gnu::noinline]] inline double
scale_by_x87_operation(double operand, int t, X87Setting setting) noexcept {
#if SSHSUM_HAVE_X87
  return scale_in_x87(operand, t, setting);
#else
  return scale_by_power_of_ten_emulated(operand, t, setting);
#endif
}

// A quotient the first check leaves (a few in 512): the exact check, and
// for the rare one it leaves too, the operation itself.
[[gnu::noinline, gnu::cold]] inline double
unclear_quotient_64(double operand, unsigned places, double q) noexcept {
  if (remainder_clears_64(operand, places, q))
    return q;
  return scale_by_x87_operation(operand, -static_cast<int>(places),
                                kX87Nearest64);
}

// operand / 10^places under 64-bit precision, to nearest.
inline double quotient_64(double operand, unsigned places) noexcept {
  const CheckedQuotient q =
      checked_quotient_64(operand, places, kExactPowers[places]);
  return q.clear ? q.value : unclear_quotient_64(operand, places, q.value);
}

} // namespace short_detail

// operand / 10^places (1 <= places <= 22) where it takes neither the x87
// unit nor a call: under the 53-bit setting always, under the 64-bit
// setting when the check clears the binary64 quotient (all but a few
// quotients in 512). Returns false, with `out` unset, otherwise.
inline bool quick_quotient(double operand, unsigned places, X87Setting setting,
                           double &out) noexcept {
  using namespace short_detail;
  if (kBinary64Arithmetic && setting == kX87Nearest53) {
    out = operand / kExactPowers[places];
    return true;
  }
  if (kBinary64Arithmetic && setting == kX87Nearest64) {
    const CheckedQuotient q =
        checked_quotient_64(operand, places, kExactPowers[places]);
    out = q.value;
    return q.clear;
  }
  return false;
}

// The operation's result under `setting`; t = 0 is the operand itself (no
// operation is made).
inline double scale_by_power_of_ten(ShortOperation op,
                                    X87Setting setting) noexcept {
  using namespace short_detail;
  if (op.t == 0)
    return op.operand;
  if (kBinary64Arithmetic && setting == kX87Nearest53)
    return op.t > 0 ? op.operand * kExactPowers[static_cast<unsigned>(op.t)]
                    : op.operand / kExactPowers[static_cast<unsigned>(-op.t)];
  if (kBinary64Arithmetic && setting == kX87Nearest64 && op.t < 0)
    return quotient_64(op.operand, static_cast<unsigned>(-op.t));
  return scale_by_x87_operation(op.operand, op.t, setting);
}

// The division of the short path, operand / 10^places (1 <= places <= 22),
// for a run of operations under one setting: how it is carried out is
// chosen once, for the whole run (the thread's x87 control word must not
// change meanwhile).
class ShortScaler {
public:
  explicit ShortScaler(X87Setting setting) noexcept : setting_(setting) {
    using namespace short_detail;
    if (kBinary64Arithmetic && setting == kX87Nearest53)
      how_ = How::binary64;
    else if (kBinary64Arithmetic && setting == kX87Nearest64)
      how_ = How::binary64_checked;
#if SSHSUM_HAVE_X87
    else if (x87_word_is(setting))
      how_ = How::x87_as_is;
#endif
  }

  // Calls `body` with the division for this setting, a callable
  // (double operand, unsigned places) -> double, chosen here once: a loop
  // in `body` makes no choice per operation.
  template <class Body> decltype(auto) with_division(Body &&body) const {
    using namespace short_detail;
    switch (how_) {
    case How::binary64:
      return body([](double operand, unsigned places) noexcept {
        return operand / kExactPowers[places];
      });
    case How::binary64_checked:
      return body([](double operand, unsigned places) noexcept {
        return quotient_64(operand, places);
      });
#if SSHSUM_HAVE_X87
    case How::x87_as_is:
      return body([](double operand, unsigned places) noexcept {
        return scale_as_is(operand, -static_cast<int>(places));
      });
#endif
    default:
      return body(
          [setting = setting_](double operand, unsigned places) noexcept {
            return scale_by_power_of_ten(
                ShortOperation{operand, -static_cast<int>(places)}, setting);
          });
    }
  }

private:
  enum class How { binary64, binary64_checked, x87_as_is, each_time };
  X87Setting setting_;
  How how_ = How::each_time;
};

// Short path, first kind: M of `digits` significant digits, exact in
// binary64 (below 2^53, or even and of 16 digits), and |t| <= 22, or t > 22
// with t + digits <= 37.
inline ShortOperation short_first_operation(std::uint64_t m, int digits,
                                            int t) noexcept {
  if (t > 22) {
    // t + digits <= 37 leaves digits <= 14: M * 10^(15 - digits) is an exact
    // integer below 10^15, and 10^(t + digits - 15) is at most 10^22.
    const int shift = 15 - digits;
    m *= static_cast<std::uint64_t>(
        short_detail::kExactPowers[static_cast<unsigned>(shift)]);
    t -= shift;
  }
  // Exact in binary64: below 2^53, or even with M / 2 below 2^53.
  return {static_cast<double>(m), t};
}

// Short path, second kind: M held exactly by binary64, |t| <= 22.
inline ShortOperation short_second_operation(UInt128 m, int t) noexcept {
  // M is exact in binary64, so this "rounding" changes nothing.
  return {std::bit_cast<double>(round_to_binary64(m, 0, false).bits), t};
}

inline double short_path_first(std::uint64_t m, int digits, int t,
                               X87Setting setting) noexcept {
  return scale_by_power_of_ten(short_first_operation(m, digits, t), setting);
}

inline double short_path_second(UInt128 m, int t, X87Setting setting) noexcept {
  return scale_by_power_of_ten(short_second_operation(m, t), setting);
}

} // namespace sshsum
