#pragma once

// What the binary128 fuzzers compare against: the compiler's binary128
// addition, run under the IEEE default MXCSR (round to nearest, no
// flush-to-zero, no denormals-are-zero) whatever the caller's modes.

#include "numerics/binary128.hpp"
#include "platform/processor_state.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace sshsum::fuzzing {

// Ends the run (a finding) when a check fails.
inline void check(bool ok) {
  if (!ok)
    std::abort();
}

inline Binary128 ieee_sum(Binary128 a, Binary128 b) {
  const std::uint32_t caller = read_mxcsr();
  write_mxcsr(kMxcsrMasks);
  CompilerBinary128 x = std::bit_cast<CompilerBinary128>(a);
  CompilerBinary128 y = std::bit_cast<CompilerBinary128>(b);
  // Kept opaque, so that the addition runs here, under the IEEE modes.
  __asm__ __volatile__("" : "+x"(x), "+x"(y));
  CompilerBinary128 s = x + y;
  __asm__ __volatile__("" : "+x"(s));
  write_mxcsr(caller);
  return std::bit_cast<Binary128>(s);
}

} // namespace sshsum::fuzzing
