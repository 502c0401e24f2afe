#pragma once

// Binary128 accumulator plus one binary64 addend, the step of both binary128
// sums, in integer arithmetic on 64-bit words.

#include "numerics/binary128.hpp"

namespace sshsum {

// binary128_add(acc, widen_to_binary128(x)), bit for bit: the NaN,
// infinity and zero rules of binary128_add, and for finite operands the
// exact sum rounded once to 113 bits, to nearest with ties to even. It
// reads no floating-point state and raises no status flag, so MXCSR and
// the x87 control word (whatever they hold) change nothing.
Binary128 binary128_add_binary64(Binary128 acc, double x);

} // namespace sshsum
