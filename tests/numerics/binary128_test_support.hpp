#pragma once

// Helpers shared by the binary128 tests: readable failure messages and the
// outside oracles (the C library's binary128 text conversion and the
// compiler's own binary128 addition, through support/quad.hpp).

#include "numerics/binary128.hpp"

#include "support/quad.hpp"

#include <bit>
#include <cstdio>
#include <ostream>

namespace sshsum {

// Failure messages show the two words, sign and exponent first.
inline void PrintTo(const Binary128 &x, std::ostream *os) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx:%016llx",
                static_cast<unsigned long long>(x.hi),
                static_cast<unsigned long long>(x.lo));
  *os << text;
}

namespace testing_support {

// The binary128 value of a decimal or hexadecimal text.
inline Binary128 q(const char *text) {
  return std::bit_cast<Binary128>(quad_from_text(text));
}

// a + b by the compiler's binary128 arithmetic (a software routine of its
// run-time library), under whatever MXCSR the caller has set. The empty
// volatile statements keep the addition from being folded at compile time
// or moved across an MXCSR write.
inline Binary128 compiler_sum(Binary128 a, Binary128 b) {
  Quad x = std::bit_cast<Quad>(a);
  Quad y = std::bit_cast<Quad>(b);
  __asm__ __volatile__("" : "+m"(x), "+m"(y));
  Quad sum = x + y;
  __asm__ __volatile__("" : "+m"(sum));
  return std::bit_cast<Binary128>(sum);
}

} // namespace testing_support
} // namespace sshsum
