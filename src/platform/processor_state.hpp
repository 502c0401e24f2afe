#pragma once

// The two floating-point control registers of an x86 processor: the SSE
// control and status register (MXCSR) and the x87 control word. Everything
// above this layer speaks in terms of these.
//
// On a processor without them (64-bit ARM) both are kept in software, one
// pair per thread, with the values an x86 process starts with; the code
// whose results depend on them (the binary64 sums and extremes, the short
// path of the decimal input conversion) reads them and applies their rules
// itself. kHardwareFpControl says which of the two this build has.

#include "platform/processor_features.hpp"
#include <cstdint>

namespace sshsum {

#if SSHSUM_X86

inline constexpr bool kHardwareFpControl = true;

inline std::uint32_t read_mxcsr() {
  std::uint32_t value;
  __asm__ __volatile__("stmxcsr %0" : "=m"(value));
  return value;
}

inline void write_mxcsr(std::uint32_t value) {
  __asm__ __volatile__("ldmxcsr %0" : : "m"(value));
}

inline std::uint16_t read_x87_control_word() {
  std::uint16_t value;
  __asm__ __volatile__("fnstcw %0" : "=m"(value));
  return value;
}

inline void write_x87_control_word(std::uint16_t value) {
  __asm__ __volatile__("fldcw %0" : : "m"(value));
}

#else

inline constexpr bool kHardwareFpControl = false;

namespace emulated {
inline thread_local std::uint32_t mxcsr = 0x1F80;       // all masked
inline thread_local std::uint16_t x87_control = 0x037F; // 64-bit, nearest
} // namespace emulated

inline std::uint32_t read_mxcsr() { return emulated::mxcsr; }
inline void write_mxcsr(std::uint32_t value) { emulated::mxcsr = value; }
inline std::uint16_t read_x87_control_word() { return emulated::x87_control; }
inline void write_x87_control_word(std::uint16_t value) {
  emulated::x87_control = value;
}

#endif

// MXCSR bits.
inline constexpr std::uint32_t kMxcsrFlags = 0x003F;
inline constexpr std::uint32_t kMxcsrDenormalsAreZero = 0x0040;
inline constexpr std::uint32_t kMxcsrMasks = 0x1F80;
inline constexpr std::uint32_t kMxcsrRounding = 0x6000;
inline constexpr std::uint32_t kMxcsrFlushToZero = 0x8000;

// x87 control word fields.
inline constexpr std::uint16_t kX87Masks = 0x003F;
inline constexpr std::uint16_t kX87Precision = 0x0300;
inline constexpr std::uint16_t kX87Precision53 = 0x0200;
inline constexpr std::uint16_t kX87Precision64 = 0x0300;
inline constexpr std::uint16_t kX87Rounding = 0x0C00;

} // namespace sshsum
