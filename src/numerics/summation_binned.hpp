#pragma once

// Reproducible binned summation, after
//   P. Ahrens, J. Demmel, H. D. Nguyen, "Algorithms for Efficient
//   Reproducible Floating Point Summation", ACM Transactions on
//   Mathematical Software 46(3), 2020 (the technical report "Efficient
//   Reproducible Floating Point Summation and BLAS", UC Berkeley
//   EECS-2016-121, has the same sections),
// which builds on J. Demmel, H. D. Nguyen, "Fast reproducible
// floating-point summation", ARITH 21, 2013.
//
// The exponent range is cut into bins of W = 40 bits. Every value is split
// into its "slices", one per bin (the value rounded to the bin's last bit,
// ties away from zero, less the slices of the greater bins), and the state
// keeps the exact sums of the slices in the K = 3 greatest bins that any
// value reached. Those sums are computed without error in binary64, so the
// state depends on the multiset of the values alone, never on their order
// or on how they were split into parts and merged (the paper's Theorem
// "indexed sum unique"); the result is computed from the state by a fixed
// sequence of binary64 additions, so it is reproducible too.
//
// Binary64 (the paper's Table "binning scheme", double column):
//   p = 53, e_max = 1023, e_min = -1022, epsilon = 2^-53;
//   W = 40 (the paper needs (p + 1) / 2 < W < p - 2, i.e. 27 < W < 51);
//   i_max = floor((e_max - e_min + p - 1) / W) - 1 = 51, bins 0..51;
//   bin i is the exponents (a_i, b_i] with a_i = e_max + 1 - (i + 1) W
//   = 984 - 40 i and b_i = a_i + W: bin 0 is (984, 1024], bin 51 is
//   (-1056, -1016]. Parts of values below 2^-1056 are rounded into bin 51
//   or dropped (so subnormals count to multiples of 2^-1055).
// The state of K folds with index I keeps bins I .. I+K-1 (folds whose bin
// would pass i_max are unused and stay zero). Fold k has two binary64
// fields (Y_k)_P "primary" and (Y_k)_C "carry" that stand for
//   Y_k = ((Y_k)_P - 1.5 * 2^(a+53)) + (Y_k)_C * 2^(a+51),  a = a_(I+k),
// with (Y_k)_P kept in [1.5, 1.75) * 2^(a+53) between operations. Bin 0
// would need a primary field near 2^1037, beyond binary64, so it is kept
// scaled by 2^-(p-W+1) = 2^-14: (Y_0)_P = 1.5 * 2^1023 + (its part)/2^14.
//
// Limits (the paper's Section "Renormalize"): the primary fields take at
// most 2^(p-W-2) = 2^11 = 2048 deposits between renormalisations; the
// carry fields count renormalisations exactly while below 2^53, so a state
// holds the exact indexed sum of at most (2^53 - 1) * 2^11 (about 2^64)
// values in all, merges included.
//
// Error (the paper's Section "Error bound", without overflow): for n values
// with T their exact sum, the result R satisfies
//   |R - T| < (1 + c) n max(2^(W(1-K)) max|x|, 2^(e_min-1)) + c |T|,
//   c = 7 epsilon / (1 - 6 sqrt(epsilon)) (about 7 * 2^-53),
// i.e. about n 2^-80 max|x| + 7 * 2^-53 |T| for K = 3.
//
// NaN and the infinities (the paper's Section "Exceptions"): they are
// recorded in the first primary field, with the meaning of IEEE addition:
// a NaN, or both +inf and -inf, make the result NaN; +inf (-inf) alone,
// any number of times, makes it +inf (-inf). The NaN is always the quiet
// NaN with bits 7ff8000000000000, whatever the payloads of the NaNs added.
// A sum of finite values whose magnitude passes the binary64 range gives
// +inf or -inf, reproducibly. The sum of nothing, and any sum that is
// exactly zero, is +0.0.
//
// The arithmetic is binary64, rounding to nearest with gradual underflow
// (summation_methods.hpp); the values are taken apart only by reading the
// exponent bits and by setting the last bit of a significand, both through
// std::bit_cast, the same on every target.

#include <cstdint>
#include <span>

namespace sshsum {

inline constexpr int kBinnedFolds = 3;           // K
inline constexpr int kBinnedBinWidth = 40;       // W
inline constexpr int kBinnedMaxIndex = 51;       // i_max
inline constexpr int kBinnedDepositsBetweenRenormalisations = 2048; // 2^(p-W-2)

// The exponent a_i of the last bit of bin i is a_i + 1: a_i = 984 - 40 i.
constexpr int binned_bin_low_exponent(int bin) {
  return 1023 + 1 - (bin + 1) * kBinnedBinWidth;
}

// The paper's K-fold indexed type. All zero is the sum of nothing.
struct BinnedSum {
  double primary[kBinnedFolds] = {}; // (Y_k)_P; NaN or +-inf in [0] when a
                                     // NaN or an infinity was added
  double carry[kBinnedFolds] = {};   // (Y_k)_C, an integer count
};

// The index I of the state (the bin of fold 0), -1 for the sum of nothing
// or when a NaN or an infinity was added. It is read, as the paper does,
// from the exponent of the first primary field.
int binned_index(const BinnedSum &state);

// Adds one value: the paper's Update (moves the folds to greater bins when
// x reaches beyond bin I), Deposit (adds x's slices to the folds) and
// Renorm (brings the primary fields back to [1.5, 1.75)).
void add(BinnedSum &state, double x);

// Adds many values: the paper's local sum, one Update for the largest of
// up to 2048 values, their Deposits (in independent lanes whose fields are
// joined exactly), then one Renorm. The same state as adding them one at a
// time.
void add(BinnedSum &state, std::span<const double> values);

// state <- the indexed sum of the values of both: the paper's
// AddIndexedToIndexed.
void merge(BinnedSum &state, const BinnedSum &other);

// The paper's conversion of an indexed type to binary64: the fields summed
// in the order of their exponents, greatest first, the greatest ones scaled
// by 2^-64 so that nothing overflows before the end.
double result(const BinnedSum &state);

double binned_sum(std::span<const double> values);

} // namespace sshsum
