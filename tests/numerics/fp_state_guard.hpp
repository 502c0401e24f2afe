#pragma once

// Test helpers for the floating-point control state. Every test that
// changes MXCSR or the x87 control word holds an FpStateGuard, which puts
// both back (and clears any x87 exception flag it raised) when the test
// ends.

#include "platform/processor_identification.hpp"
#include "platform/processor_state.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sshsum::testing_support {

class FpStateGuard {
public:
  FpStateGuard()
      : mxcsr_(read_mxcsr()), x87_control_(read_x87_control_word()) {}
  ~FpStateGuard() {
    clear_x87_exception_flags();
    write_x87_control_word(x87_control_);
    write_mxcsr(mxcsr_);
  }
  FpStateGuard(const FpStateGuard &) = delete;
  FpStateGuard &operator=(const FpStateGuard &) = delete;

private:
  std::uint32_t mxcsr_;
  std::uint16_t x87_control_;
};

// The MXCSR of the analysis: every exception masked, rounding to nearest,
// flush-to-zero on, denormals-are-zero as asked.
inline std::uint32_t analysis_mxcsr(bool denormals_are_zero) {
  return kMxcsrMasks | kMxcsrFlushToZero |
         (denormals_are_zero ? kMxcsrDenormalsAreZero : 0u);
}

// Whether this processor accepts the denormals-are-zero bit in MXCSR (the
// software state of a processor without the unit always does).
inline bool denormals_are_zero_supported() {
  return !kHardwareFpControl ||
         (read_mxcsr_mask() & kMxcsrDenormalsAreZero) != 0;
}

// Whether the unit applies denormals-are-zero to the result of a maximum,
// as a processor that accepts the bit does: max(+0.0, smallest subnormal)
// is then +0.0 (both operands are zeros, and the second one, read as zero,
// is the result). The SSE unit of an emulator (qemu-i386, for the i686
// build's tests) compares the operands as zeros but returns the subnormal.
inline bool denormals_are_zero_in_min_max() {
#if defined(__SSE2__)
  if (!kHardwareFpControl || !denormals_are_zero_supported())
    return true;
  FpStateGuard guard;
  write_mxcsr(kMxcsrMasks | kMxcsrDenormalsAreZero);
  volatile double subnormal = 4.9406564584124654e-324;
  const double larger =
      _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(0.0), _mm_set_sd(subnormal)));
  return std::bit_cast<std::uint64_t>(larger) == 0;
#else
  return true;
#endif
}

// A test run once with denormals-are-zero off (parameter false) and once on
// (true), always under the analysis's flush-to-zero; the state is restored
// afterwards.
class AnalysisModesTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (daz() && !denormals_are_zero_supported())
      GTEST_SKIP() << "no denormals-are-zero on this processor";
    write_mxcsr(analysis_mxcsr(daz()));
  }
  bool daz() const { return GetParam(); }
  FpStateGuard guard_;
};

} // namespace sshsum::testing_support
