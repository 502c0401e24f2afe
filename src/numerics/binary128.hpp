#pragma once

#include "platform/processor_features.hpp"
#include <cstdint>

namespace sshsum {

// One IEEE 754 binary128 value in its 16-byte interchange layout, least
// significant byte first. On this little-endian machine `lo` holds the words
// W0 and W1 and `hi` the words W2 and W3: sign in bit 63 of `hi`, the 15-bit
// biased exponent (bias 16383) in bits 62..48, and the 112-bit trailing
// significand in the low 48 bits of `hi` followed by all of `lo`.
struct Binary128 {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;

  friend bool operator==(const Binary128 &, const Binary128 &) = default;
};

static_assert(sizeof(Binary128) == 16);

// The compiler's own binary128 type: __float128 on x86, long double on
// 64-bit ARM (where long double is IEEE binary128, in software). Used only
// for the arithmetic of two finite values; the NaN, infinity and zero rules
// are ours.
#if SSHSUM_X86
using CompilerBinary128 = __float128;
#else
using CompilerBinary128 = long double;
static_assert(sizeof(long double) == 16 && __LDBL_MANT_DIG__ == 113,
              "long double is not binary128 here");
#endif

} // namespace sshsum
