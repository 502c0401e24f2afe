// Reproducible binned summation: Ahrens, Demmel and Nguyen, "Algorithms for
// Efficient Reproducible Floating Point Summation", ACM TOMS 46(3), 2020.
// The constants and the representation are described in the header; here
// the steps, each under the paper's name for it.
//
// Slices (the paper's Section "Binning"). With R(r, e) the rounding of r to
// the nearest multiple of 2^e, ties away from zero, the slice of x in bin i
// is d(x, 0) = R(x, a_0 + 1) and d(x, i) = R(x - d(x, 0) - ... - d(x, i-1),
// a_i + 1). A slice is a multiple of 2^(a_i + 1) of magnitude at most
// 2^(b_i), and x less its slices in bins 0..i is at most 2^(a_i). The
// state of index I holds Y_k = (the sum over the values of d(x, I + k)),
// exactly; I is the bin of the largest magnitude added, so the slices of
// every value in the bins above I are zero.

#include "numerics/summation_binned.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sshsum {

namespace {

constexpr int K = kBinnedFolds;
constexpr int W = kBinnedBinWidth;
constexpr int kPrecision = 53; // p
constexpr int kEmax = 1023;
constexpr int kEmin = -1022;

// The paper's conditions on W: W < p - 2 leaves room for 2^(p-W-2)
// deposits between renormalisations; 2W > p + 1 keeps every primary field
// but bin 0's below 2^e_max and orders the fields for the conversion.
static_assert(W < kPrecision - 2 && 2 * W > kPrecision + 1);
static_assert(kBinnedMaxIndex == (kEmax - kEmin + kPrecision - 1) / W - 1);
static_assert(kBinnedDepositsBetweenRenormalisations ==
              1 << (kPrecision - W - 2));
static_assert(binned_bin_low_exponent(0) == 984 &&
              binned_bin_low_exponent(kBinnedMaxIndex) == -1056);
static_assert(kBinnedMaxIndex >= K - 1); // bin 0's state uses every fold

// Bin 0's primary field holds its part times 2^-(p-W+1).
constexpr int kBin0Scale = kPrecision - W + 1; // 14

// The conversion scales the fields of unnormalised exponent at least
// e_max - p - 1 by 2^-(2p-W-2).
constexpr int kConversionScale = 2 * kPrecision - W - 2;     // 64
constexpr int kConversionThreshold = kEmax - kPrecision - 1; // 969

// The exponent field of NaNs and infinities.
constexpr int kSpecialField = 2047;

// The quiet NaN that stands for every NaN result.
constexpr std::uint64_t kNaNBits = 0x7ff8000000000000u;

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// 2^e for a normal exponent e, put together from its bits.
constexpr double pow2(int e) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

// The biased exponent of x: 0 for zero and subnormals, 2047 for NaNs and
// infinities.
std::int32_t field_of(double x) {
  return static_cast<std::int32_t>((bits_of(x) >> 52) & 0x7ff);
}

// The paper's exp(x) from the biased exponent of a normal x; e_min for a
// subnormal.
int exponent_of_field(int field) { return field == 0 ? kEmin : field - 1023; }
int exponent_of(double x) { return exponent_of_field(field_of(x)); }

// (r | 1): r with the last bit of its significand set. Added to a primary
// field, it rounds to the field's last bit as r would, except that a tie
// is broken away from zero whatever the field's last bit: the amount the
// field takes does not depend on what it held before.
double with_last_bit(double r) {
  return std::bit_cast<double>(bits_of(r) | 1u);
}

// ufp of the primary field of bin i: 2^(a_i + p), that is 1.5 * ufp is the
// paper's 1.5 epsilon^-1 2^(a_i); for bin 0, scaled, 2^e_max.
constexpr double primary_ufp(int bin) {
  return bin == 0 ? pow2(kEmax)
                  : pow2(binned_bin_low_exponent(bin) + kPrecision);
}

bool in_use(int bin) { return bin <= kBinnedMaxIndex; }

bool is_exceptional(const BinnedSum &state) {
  return !std::isfinite(state.primary[0]);
}

// Exceptions: the state records a NaN or an infinity v alone in its first
// primary field, joined with what it recorded before as IEEE addition
// would join them (opposite infinities give NaN), every other field zero.
void add_exceptional(BinnedSum &state, double v) {
  const double before = state.primary[0];
  double joined = v;
  if (std::isnan(v) || std::isnan(before) ||
      (std::isinf(before) && before != v))
    joined = std::bit_cast<double>(kNaNBits);
  state = BinnedSum{};
  state.primary[0] = joined;
}

// The paper's Index: the bin J with 2^(a_J) <= |x| < 2^(b_J), or i_max for
// zero and for values below bin i_max.
// For zero (field 0) the formula gives i_max too: the index of a finite
// value depends on its exponent field alone.
int index_of_field(int field) {
  return std::min(kBinnedMaxIndex, (kEmax - exponent_of_field(field)) / W);
}
int index_of_value(double x) { return index_of_field(field_of(x)); }

// A fold that starts to keep bin `bin`: the primary field at its offset
// 1.5 * ufp (the value zero), no carries. A fold past bin i_max is unused.
void start_fold(BinnedSum &state, int k, int bin) {
  state.primary[k] = in_use(bin) ? 1.5 * primary_ufp(bin) : 0.0;
  state.carry[k] = 0.0;
}

// Update: gives a finite state the index min(I, J). The folds move by
// I - J places towards the smaller bins, each keeping its bin; those
// pushed past fold K-1 are dropped (their bins are no longer among the K
// greatest); the new greater folds start at zero, which they are: no value
// added so far has a slice there.
void update(BinnedSum &state, int J) {
  const int I = binned_index(state);
  if (I < 0) {
    for (int k = 0; k < K; ++k)
      start_fold(state, k, J + k);
    return;
  }
  if (J >= I)
    return;
  const int shift = I - J;
  for (int k = K - 1; k >= 0; --k) {
    if (k >= shift) {
      state.primary[k] = state.primary[k - shift];
      state.carry[k] = state.carry[k - shift];
    } else {
      start_fold(state, k, J + k);
    }
  }
}

// Deposit: adds d(x, I + k) to the primary field of fold k, exactly, for a
// finite |x| < 2^(b_I). In each fold but the last, S = P + (r | 1) rounds r
// to a multiple of ulp(P) = 2^(a + 1), ties away from zero: q = S - P is
// exactly R(r, a + 1), the slice, and r - q, the rest for the smaller
// bins, is exact too (the paper's Theorem on DepositRestricted, after
// Demmel and Nguyen's extraction). The last fold takes the rounding of the
// rest and drops what lies below it.
//
// Bin 0 (index 0) is scaled: x / 2^14 is deposited into a field near
// 1.5 * 2^1023, the slice q comes back scaled, and x - 2^14 q is formed as
// (x - 2^13 q) - 2^13 q, so that no intermediate overflows even for the
// largest x, whose slice is 2^1024 (the paper's Deposit).
void deposit(BinnedSum &state, int I, double x) {
  const int last = std::min(K - 1, kBinnedMaxIndex - I);
  double r = x;
  int k = 0;
  if (I == 0) {
    const double scaled = x * pow2(-kBin0Scale);
    const double s = state.primary[0] + with_last_bit(scaled);
    double q = s - state.primary[0];
    state.primary[0] = s;
    q = q * pow2(kBin0Scale - 1);
    r = x - q;
    r = r - q;
    k = 1;
  }
  for (; k < last; ++k) {
    const double s = state.primary[k] + with_last_bit(r);
    const double q = s - state.primary[k];
    state.primary[k] = s;
    r = r - q;
  }
  state.primary[last] = state.primary[last] + with_last_bit(r);
}

// Renorm: after at most 2048 deposits (or one merge) a primary field lies
// in [1.25, 2) * ufp; moving it by 0.25 * ufp, counted in the carry field,
// brings it back to [1.5, 1.75) * ufp. Both operations are exact. The
// representation in that range is unique, so equal sums have equal fields.
void renormalise(BinnedSum &state, int I) {
  for (int k = 0; k < K && in_use(I + k); ++k) {
    const double ufp = primary_ufp(I + k);
    if (state.primary[k] < 1.5 * ufp) {
      state.primary[k] = state.primary[k] + 0.25 * ufp;
      state.carry[k] = state.carry[k] - 1.0;
    } else if (state.primary[k] >= 1.75 * ufp) {
      state.primary[k] = state.primary[k] - 0.25 * ufp;
      state.carry[k] = state.carry[k] + 1.0;
    }
  }
}

// The value of a field times 2^-scale: a carry field counts units of
// 0.25 * ufp = 2^(a + 51); a primary field is an offset from 1.5 * ufp
// (for bin 0, times 2^14). Both are exact for the scales used.
double carry_value(const BinnedSum &state, int k, int bin, int scale) {
  return state.carry[k] *
         pow2(binned_bin_low_exponent(bin) + kPrecision - 2 - scale);
}
double primary_value(const BinnedSum &state, int k, int bin, int scale) {
  const double offset = state.primary[k] - 1.5 * primary_ufp(bin);
  return offset * pow2((bin == 0 ? kBin0Scale : 0) - scale);
}

// The greatest exponent field (the biased exponent, 2047 for a NaN or an
// infinity) of the values of a block: the field of its largest magnitude,
// which is all the block's Update needs. In several lanes, each with its
// own maximum, joined at the end, so that the compiler can keep the lanes
// in vector registers.
[[gnu::noinline]] int greatest_field(std::span<const double> block) {
  constexpr std::size_t L = 8;
  std::int32_t greatest[L] = {};
  const double *x = block.data();
  std::size_t n = 0;
  for (; n + L <= block.size(); n += L) {
    for (std::size_t j = 0; j < L; ++j) {
      const std::int32_t field = field_of(x[n + j]);
      greatest[j] = greatest[j] < field ? field : greatest[j];
    }
  }
  for (; n < block.size(); ++n)
    greatest[0] = std::max(greatest[0], field_of(x[n]));
  return *std::max_element(greatest, greatest + L);
}

// A block that holds a NaN or an infinity: the state becomes exceptional,
// and the block's finite values no longer count.
void add_exceptions(BinnedSum &state, std::span<const double> block) {
  for (const double x : block)
    if (!std::isfinite(x))
      add_exceptional(state, x);
}

// The fields of the three folds of an unscaled state in kLanes lanes, and
// for each lane whether a value reached beyond the state's bins (bit 63).
constexpr std::size_t kLanes = 4;
struct Lanes {
  double p0[kLanes], p1[kLanes], p2[kLanes];
  std::uint64_t beyond[kLanes];
};

// `deposit` for kLanes values, value j into lane j. A value's exponent
// field, in place, plus `offset` = (2048 - F) * 2^52 passes 2^63 when the
// field is F or more: such a value sets bit 63 of its lane's `beyond`.
inline void deposit_in_lanes(Lanes &lanes, const double *x,
                             std::uint64_t offset) {
  constexpr std::uint64_t kFieldBits = std::uint64_t{0x7ff} << 52;
  for (std::size_t j = 0; j < kLanes; ++j) {
    double r = x[j];
    lanes.beyond[j] |= (bits_of(r) & kFieldBits) + offset;
    const double s0 = lanes.p0[j] + with_last_bit(r);
    r = r - (s0 - lanes.p0[j]);
    lanes.p0[j] = s0;
    const double s1 = lanes.p1[j] + with_last_bit(r);
    r = r - (s1 - lanes.p1[j]);
    lanes.p1[j] = s1;
    lanes.p2[j] = lanes.p2[j] + with_last_bit(r);
  }
}

// The index I with every fold in use and none scaled: where deposit_block
// applies.
bool unscaled_and_full(int I) { return I >= 1 && I + K - 1 <= kBinnedMaxIndex; }

// The Deposits of a block of at most 2048 values into a finite state of
// index I (unscaled_and_full), when every value of the block lies in its
// bins (below 2^(b_I) in magnitude: no Update needed); false, with the
// state as it was, when one does not (or is a NaN or an infinity).
//
// The values go to kLanes independent lanes, value n to lane n mod kLanes,
// each lane's fields starting from the value zero (1.5 * ufp), by exactly
// the steps of `deposit`; the last values are padded with zeros (whose
// slices are zero: they leave a field as it is). Every slice deposited is a
// multiple of the field's ulp of at most 2^-13 ufp, so the 2048 deposits
// of all lanes together move no field out of [1.25, 2) * ufp: each deposit
// adds the slice itself, exactly, whichever lane takes it. The lanes'
// offsets from 1.5 * ufp are then added to the state's fields, exactly too
// (multiples of the ulp, the total in [1.25, 2) * ufp): the state of
// depositing the values one by one.
[[gnu::noinline]] bool deposit_block(BinnedSum &state, int I,
                                     std::span<const double> block) {
  static_assert(K == 3);
  // The values below 2^(b_I) have exponent fields below b_I + 1023.
  const auto offset =
      static_cast<std::uint64_t>(2048 - (binned_bin_low_exponent(I) + W + 1023))
      << 52;
  const double zero0 = 1.5 * primary_ufp(I);
  const double zero1 = 1.5 * primary_ufp(I + 1);
  const double zero2 = 1.5 * primary_ufp(I + 2);
  Lanes lanes;
  for (std::size_t j = 0; j < kLanes; ++j) {
    lanes.p0[j] = zero0;
    lanes.p1[j] = zero1;
    lanes.p2[j] = zero2;
    lanes.beyond[j] = 0;
  }
  const std::size_t n = block.size();
  std::size_t start = 0;
  for (; start + kLanes <= n; start += kLanes)
    deposit_in_lanes(lanes, block.data() + start, offset);
  if (start < n) {
    double rest[kLanes] = {};
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(start), block.end(),
              rest);
    deposit_in_lanes(lanes, rest, offset);
  }
  for (std::size_t j = 0; j < kLanes; ++j)
    if ((lanes.beyond[j] >> 63) != 0)
      return false;
  for (std::size_t j = 0; j < kLanes; ++j) {
    state.primary[0] = state.primary[0] + (lanes.p0[j] - zero0);
    state.primary[1] = state.primary[1] + (lanes.p1[j] - zero1);
    state.primary[2] = state.primary[2] + (lanes.p2[j] - zero2);
  }
  return true;
}

} // namespace

int binned_index(const BinnedSum &state) {
  const double p0 = state.primary[0];
  if (p0 == 0.0 || !std::isfinite(p0))
    return -1;
  // IIndex: fold 0's primary field has exponent a_I + p (e_max for I = 0).
  return (kEmax + kPrecision - exponent_of(p0) - W + 1) / W;
}

void add(BinnedSum &state, double x) {
  if (!std::isfinite(x)) {
    add_exceptional(state, x);
    return;
  }
  if (is_exceptional(state))
    return;
  update(state, index_of_value(x));
  const int I = binned_index(state);
  deposit(state, I, x);
  renormalise(state, I);
}

void add(BinnedSum &state, std::span<const double> values) {
  constexpr std::size_t kBlock = kBinnedDepositsBetweenRenormalisations;
  for (std::size_t start = 0; start < values.size(); start += kBlock) {
    const auto block =
        values.subspan(start, std::min(kBlock, values.size() - start));
    // 1. Most blocks lie in the bins the state has already: their Deposits
    //    at once, and one Renorm.
    int I = binned_index(state);
    if (unscaled_and_full(I) && deposit_block(state, I, block)) {
      renormalise(state, I);
      continue;
    }
    // 2. Else the exponent field of the largest magnitude first (that of
    //    NaNs and infinities when there are some).
    const int greatest = greatest_field(block);
    if (greatest == kSpecialField) {
      add_exceptions(state, block);
      continue;
    }
    if (is_exceptional(state))
      continue;
    // 3. One Update for the block, its Deposits (every value now lies in
    //    the state's bins), one Renorm.
    update(state, index_of_field(greatest));
    I = binned_index(state);
    if (!unscaled_and_full(I) || !deposit_block(state, I, block)) {
      for (const double x : block)
        deposit(state, I, x);
    }
    renormalise(state, I);
  }
}

// AddIndexedToIndexed: with I <= J, fold k of the state (bin I + k) takes
// fold k - (J - I) of the other (the same bin): the other's offset from
// 1.5 * ufp is exact, and so is its sum with the state's field, which stays
// below 2 * ufp; the carries add exactly. Then one Renorm.
void merge(BinnedSum &state, const BinnedSum &other) {
  if (is_exceptional(other)) {
    add_exceptional(state, other.primary[0]);
    return;
  }
  if (is_exceptional(state))
    return;
  const int J = binned_index(other);
  if (J < 0)
    return;
  const int I = binned_index(state);
  if (I < 0) {
    state = other;
    return;
  }
  if (J < I) {
    BinnedSum greater = other;
    merge(greater, state);
    state = greater;
    return;
  }
  for (int k = J - I; k < K && in_use(I + k); ++k) {
    const int j = k - (J - I);
    state.primary[k] =
        state.primary[k] + (other.primary[j] - 1.5 * primary_ufp(I + k));
    state.carry[k] = state.carry[k] + other.carry[j];
  }
  renormalise(state, I);
}

// ConvertIndexedToFloat (the paper's Section "Convert Indexed to Float").
// Seen as unnormalised numbers, the carry of fold k has exponent
// a + 2p - 3 and the primary a + p - 1 (a = a_(I+k)); as W < p - 2 and
// 2W > p + 1 the 2K fields then come in the fixed order
//   C_0 > C_1 > P_0 > C_2 > P_1 > ... > C_(K-1) > P_(K-2) > P_(K-1),
// each at least ceil((p+1)/2) above the one after the next: summed in that
// order with one rounding per addition the result is within about
// 7 epsilon of the indexed sum's value (the paper's Theorem on sorted
// sums). Binary64 has no wider exponent range, so the fields of exponent
// e_max - p - 1 = 969 and above (some carries and primaries of bins 0..2)
// are summed times 2^-64 and the sum scaled back before the others
// (ConvertIndexedToFloat0); a value beyond the range becomes +-inf only
// at that scaling back or at a later addition. The sequence of operations
// depends on the index alone, so the result is a function of the fields.
double result(const BinnedSum &state) {
  if (is_exceptional(state))
    return state.primary[0];
  const int I = binned_index(state);
  if (I < 0)
    return 0.0;
  struct Field {
    bool carry;
    int fold;
  };
  Field order[2 * K];
  int n = 0;
  order[n++] = {true, 0};
  for (int k = 1; k < K; ++k) {
    order[n++] = {true, k};
    order[n++] = {false, k - 1};
  }
  order[n++] = {false, K - 1};

  double z = 0.0;
  bool scaled = true;
  for (const Field &f : order) {
    const int bin = I + f.fold;
    if (!in_use(bin))
      continue;
    const int a = binned_bin_low_exponent(bin);
    const int exponent = f.carry ? a + 2 * kPrecision - 3 : a + kPrecision - 1;
    if (scaled && exponent < kConversionThreshold) {
      z = z * pow2(kConversionScale);
      scaled = false;
    }
    const int scale = scaled ? kConversionScale : 0;
    z = z + (f.carry ? carry_value(state, f.fold, bin, scale)
                     : primary_value(state, f.fold, bin, scale));
  }
  if (scaled)
    z = z * pow2(kConversionScale);
  return z;
}

double binned_sum(std::span<const double> values) {
  BinnedSum state;
  add(state, values);
  return result(state);
}

} // namespace sshsum
