// The binary128 sums' step, binary128_add_binary64, on arbitrary
// accumulators and chains of arbitrary binary64 addends under arbitrary
// MXCSR modes (flush-to-zero, denormals-are-zero, rounding control).
//
// Input: byte 0 the modes (bits 0-1 rounding control, bit 2 flush-to-zero,
// bit 3 denormals-are-zero, bit 4 see below); byte 1 a signed exponent gap;
// bytes 2..17 the accumulator; then 8 bytes per addend, at most 64. With
// bit 4 set the accumulator's exponent field is replaced by the first
// addend's widened exponent plus the gap (kept within 0..32766), which puts
// most inputs where alignment, carries, ties and cancellation happen. Each
// step's result is the next step's accumulator. Checks at every step:
//   - the result equals binary128_add(acc, widen_to_binary128(x)) run
//     under the same MXCSR;
//   - without NaN operands or opposite infinities, it equals the sum of
//     the compiler's binary128 arithmetic under the IEEE default MXCSR;
//   - MXCSR is left as it was, status flags included.

#include "binary128_fuzz_oracle.hpp"
#include "numerics/binary128_add_binary64.hpp"
#include "numerics/binary128_arith.hpp"
#include "numerics/binary128_fields.hpp"
#include "platform/processor_identification.hpp"
#include "platform/processor_state.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace sshsum;
using sshsum::fuzzing::check;
using sshsum::fuzzing::ieee_sum;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  constexpr std::size_t kHeader = 18;
  constexpr std::size_t kMaxAddends = 64;
  if (size < kHeader + 8)
    return 0;
  static const bool daz_ok = (read_mxcsr_mask() & kMxcsrDenormalsAreZero) != 0;
  const std::uint8_t modes = data[0];
  std::uint32_t mxcsr = kMxcsrMasks | ((modes & 3u) << 13);
  if (modes & 4)
    mxcsr |= kMxcsrFlushToZero;
  if ((modes & 8) && daz_ok)
    mxcsr |= kMxcsrDenormalsAreZero;

  Binary128 acc;
  std::memcpy(&acc, data + 2, 16);
  const std::size_t count = (size - kHeader) / 8;
  double x;
  std::memcpy(&x, data + kHeader, 8);
  if (modes & 16) {
    const int gap = static_cast<std::int8_t>(data[1]);
    const Binary128 first = widen_to_binary128(x);
    int e = static_cast<int>(biased_exponent(first)) + gap;
    e = e < 0 ? 0 : e > 32766 ? 32766 : e;
    acc.hi = (acc.hi & ~(std::uint64_t{0x7FFF} << 48)) |
             (static_cast<std::uint64_t>(e) << 48);
  }

  const std::uint32_t saved = read_mxcsr();
  for (std::size_t k = 0; k < count && k < kMaxAddends; ++k) {
    std::memcpy(&x, data + kHeader + 8 * k, 8);
    const Binary128 wide = widen_to_binary128(x);
    write_mxcsr(mxcsr);
    const Binary128 sum = binary128_add_binary64(acc, x);
    check(read_mxcsr() == mxcsr);
    const Binary128 general = binary128_add(acc, wide);
    check(sum == general);
    if (!is_nan(acc) && !is_nan(wide) &&
        !(is_infinity(acc) && is_infinity(wide) &&
          sign_of(acc) != sign_of(wide)))
      check(sum == ieee_sum(acc, wide));
    acc = sum;
  }
  write_mxcsr(saved);
  return 0;
}
