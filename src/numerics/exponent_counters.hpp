#pragma once

// Counters of binary64 significands, one for each sign and exponent field,
// in the manner of R. M. Neal's small superaccumulator ("Fast exact
// summation using small and large superaccumulators", arXiv:1505.05571,
// 2015): the values of a block are added to the counter of their top 12
// bits, in units of their ulp, and a sum that keeps its values apart by
// exponent then takes each counter at once instead of each value. Used by
// the exact method and the fixed-point method.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sshsum {

// One counter for each value of the top 12 bits of a binary64: its sign
// (the upper half of the counters) and its exponent field.
inline constexpr int kExponentFields = 2048;
inline constexpr int kExponentCounters = 2 * kExponentFields;
// The exponent field of infinities and NaNs.
inline constexpr int kSpecialExponentField = 2047;
// Values added to the counters between two folds: each adds its
// significand, below 2^53, so a counter stays below 2048 * 2^53 = 2^64.
inline constexpr std::size_t kValuesBetweenCounterFolds = 2048;
// Runs shorter than this are better added value by value: clearing and
// folding the counters would cost more than they save.
inline constexpr std::size_t kShortestCountedRun = 256;

// Adds the significand 2^52 + fraction of every value of block (at most
// kValuesBetweenCounterFolds values) to counters[its top 12 bits], in
// units of its ulp 2^(field - 1075). Zeros and subnormals (field 0) have no
// hidden bit and their ulp is 2^-1074: the caller puts their counters
// right. Infinities and NaNs go to the counters of field 2047. Returns
// which of the 64 groups of 64 counters (the top 6 bits of a value: its
// sign and the top 5 bits of its field) saw a value: bit g for
// counters[64 g .. 64 g + 63].
std::uint64_t count_significands(std::uint64_t *counters,
                                 std::span<const double> block);

} // namespace sshsum
