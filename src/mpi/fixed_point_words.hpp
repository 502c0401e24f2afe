#pragma once

// The fixed-point sum's state as 64-bit integers that processes add with
// MPI_SUM (MPI_INT64_T), and the state of the whole from those sums.
//
// A state with its carries propagated has limbs 1..5 in [0, 2^46) and the
// top limb in [-2^62, 2^62) (summation_fixed_point.hpp). The limbs 1..5 of
// P states add up without overflow for any P up to 2^16; the top limbs
// could not (two of 2^62 already pass 2^63). So the top limb goes out as
// two words in radix 2^46, a high word in [-2^16, 2^16) and a low word in
// [0, 2^46), and every word sums within the int64 range:
//   word 0   the top limb's high part (floor of top / 2^46)
//   word 1   the top limb's low part (top mod 2^46)
//   word 2-6 limbs 1..5
//   word 7   1 when the state had no result (a value out of range), else 0
// From the sums, the state of the whole is put together by the sum's own
// carries (normalise and merge), which also decide whether it is out of
// range: the result is the one merging the P states would give.

#include "numerics/summation_fixed_point.hpp"

#include <cstdint>

namespace sshsum {

inline constexpr int kFixedPointWords = kFixedPointLimbs + 2;
// The most processes whose words sum without overflow.
inline constexpr int kFixedPointMostProcesses = 1 << 16;

struct FixedPointWords {
  std::int64_t words[kFixedPointWords] = {};
};

// The words of one process's state (its carries propagated first).
FixedPointWords fixed_point_words(const FixedPointSum &state);

// The state of the whole from the word-by-word sums over at most
// kFixedPointMostProcesses processes: carries propagated, out of range
// when any state was or when the sum reaches 2^154 in magnitude.
FixedPointSum fixed_point_from_word_sums(const FixedPointWords &sums);

} // namespace sshsum
