// The order-invariant real-to-integer sum of Hallberg and Adcroft, "An
// order-invariant real-to-integer conversion sum", Parallel Computing 40
// (2014) 140-143. The parameters are described in the header; here the
// steps: a value to limbs, limbs added, carries, limbs to binary64. A long
// run of values goes first through counters by sign and exponent
// (exponent_counters.hpp): the values of one exponent field that drop no
// bits below 2^-138 have limbs that are their significands' sum, shifted,
// so each counter is turned into limbs once.

#include "numerics/summation_fixed_point.hpp"

#include "numerics/exponent_counters.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace sshsum {

namespace {

constexpr int N = kFixedPointLimbs;
constexpr int M = kFixedPointLimbBits;
constexpr std::int64_t kRadix = std::int64_t{1} << M;

// Limb j counts units of 2^(M (2 - j)): the radix point after limb 2.
constexpr int limb_exponent(int j) { return M * (2 - j); }

static_assert(kFixedPointRangeExponent == limb_exponent(0) + M);
static_assert(kFixedPointResolutionExponent == -limb_exponent(N - 1));
// After the carries the top limb lies in [-2^62, 2^62) (the sum's range
// check) and every other in [0, 2^M); each value adds at most 2^M - 1 to a
// limb, so kFixedPointValuesBetweenCarries more values keep every limb in
// the int64 range, and so does a merge of two such states.
constexpr std::int64_t kTopLimbBound =
    std::int64_t{1} << (kFixedPointSumRangeExponent - limb_exponent(0));
static_assert(kTopLimbBound == std::int64_t{1} << 62);
static_assert(std::uint64_t{kFixedPointValuesBetweenCarries} *
                      static_cast<std::uint64_t>(kRadix - 1) +
                  static_cast<std::uint64_t>(kTopLimbBound) <
              (std::uint64_t{1} << 63));

// 2^e for a normal exponent e, put together from its bits.
constexpr double pow2(int e) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

void clear_limbs(FixedPointSum &state) {
  for (std::int64_t &limb : state.limbs)
    limb = 0;
}

// Adds sign * magnitude * 2^shift (in units of 2^-138, shift >= 0) to the
// limbs: limb j takes bits 46 (5 - j) to 46 (5 - j) + 45 of the product
// (limb 0 every bit from 230 up), each with the sign. Without branches on
// the shift, which varies from value to value: every limb takes its piece
// (zero for most) and the sign as (d ^ sign) - sign, sign being 0 or -1.
void add_to_limbs(std::int64_t limbs[N], std::uint64_t magnitude, int shift,
                  bool negative) {
  constexpr std::uint64_t kMask = (std::uint64_t{1} << M) - 1;
  const std::int64_t sign = negative ? -1 : 0;
  for (int j = 0; j < N; ++j) {
    const int up_by = shift - M * (N - 1 - j); // from the limb's lowest bit
    const std::uint64_t up = up_by >= 0 && up_by < 64 ? magnitude << up_by : 0;
    const std::uint64_t down =
        up_by < 0 && up_by > -64 ? magnitude >> -up_by : 0;
    const auto d = static_cast<std::int64_t>(
        (up | down) & (j == 0 ? ~std::uint64_t{0} : kMask));
    limbs[j] += (d ^ sign) - sign;
  }
}

// The exponent field of the values whose bits are all at or above 2^-138
// (p >= 0 below), and that of the least values with bits there: the values
// of smaller fields count as zero.
constexpr int kWholeField = 1075 - kFixedPointResolutionExponent; // 937
constexpr int kTruncatedField = kWholeField - 52;                 // 885
// The least exponent field out of range: 2^138.
constexpr int kRangeField = 1023 + kFixedPointRangeExponent; // 1161

// The paper's conversion of a real to integers: for each limb, from the
// most significant, the integer part of what remains of |x| in the limb's
// units, which is then taken away; the sign goes on every limb. For
// |x| < 2^138 the limbs hold sign(x) * floor(|x| 2^138), cut into 46-bit
// pieces. That integer is taken here from x's bits, as the paper's
// scalings and subtractions would leave it:
//   1. |x| = m 2^e, m the significand (53 bits, fewer for a subnormal);
//   2. |x| 2^138 = m 2^p with p = e + 138: for p < 0 the bits of m below
//      2^-p are dropped (the floor), for p >= 0 m moves up p places;
//   3. the limbs take m 2^max(p, 0), which spans at most three of them.
void add_limbs(double x, std::int64_t limbs[N]) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const bool negative = (bits >> 63) != 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & 0xFFFFFFFFFFFFFull;
  if (field != 0)
    m |= std::uint64_t{1} << 52;
  const int p = (field == 0 ? 1 : field) - kWholeField;
  int s = p;
  if (p < 0) {
    m = p <= -64 ? 0 : m >> -p;
    s = 0;
  }
  add_to_limbs(limbs, m, s, negative);
}

// Whether a counted block holds a value that the counters cannot take at
// once: out of range (or NaN or infinite), or with bits below 2^-138 that
// each value drops on its own. Only the groups of fields touched are read.
bool needs_each_value(const std::uint64_t *counters, std::uint64_t touched) {
  std::uint64_t groups = (touched | (touched >> 32)) & 0xFFFFFFFFu;
  while (groups != 0) {
    const int first = std::countr_zero(groups) * 64;
    groups &= groups - 1;
    for (int e = first; e < first + 64; ++e) {
      const bool truncated = e >= kTruncatedField && e < kWholeField;
      if ((truncated || e >= kRangeField) &&
          (counters[e] | counters[kExponentFields + e]) != 0)
        return true;
    }
  }
  return false;
}

// Clears the counters of the groups touched.
void clear_counters(std::uint64_t *counters, std::uint64_t touched) {
  while (touched != 0) {
    const int first = std::countr_zero(touched) * 64;
    touched &= touched - 1;
    std::fill(counters + first, counters + first + 64, std::uint64_t{0});
  }
}

// Adds the counters of the groups touched to the limbs, exactly, and
// clears them: each field's positive counter less its negative one, in
// units of its ulp, which is 2^(field - 937) units of 2^-138 for the fields
// of whole values; the smaller fields' values count as zero (the caller
// checked that none has bits at or above 2^-138: needs_each_value).
void fold_counters(std::int64_t limbs[N], std::uint64_t *counters,
                   std::uint64_t touched) {
  std::uint64_t groups = (touched | (touched >> 32)) & 0xFFFFFFFFu;
  while (groups != 0) {
    const int first = std::countr_zero(groups) * 64;
    groups &= groups - 1;
    for (int e = std::max(first, kWholeField); e < first + 64; ++e) {
      const std::uint64_t positive = counters[e];
      const std::uint64_t negative = counters[kExponentFields + e];
      if ((positive | negative) == 0)
        continue;
      if (positive >= negative)
        add_to_limbs(limbs, positive - negative, e - kWholeField, false);
      else
        add_to_limbs(limbs, negative - positive, e - kWholeField, true);
    }
  }
  clear_counters(counters, touched);
}

// Bit b (b = 0 for 2^-138) of a nonnegative normalised sum: limbs 5..1
// hold 46 bits each, limb 0 all the bits from 2^92 up.
unsigned bit_of(const FixedPointSum &sum, int b) {
  int j = 0;
  int offset = b - M * (N - 1);
  if (offset < 0) {
    j = N - 1 - b / M;
    offset = b % M;
  }
  return static_cast<unsigned>(
      (static_cast<std::uint64_t>(sum.limbs[j]) >> offset) & 1u);
}

// The carries propagated (normalise), and the count of values since then
// back to zero; a top limb of 2^62 or more in magnitude (a sum of 2^154 or
// more) leaves no result, and no room for more values: the limbs are then
// cleared.
void carry(FixedPointSum &state) {
  normalise(state);
  state.count = 0;
  if (state.limbs[0] >= kTopLimbBound || state.limbs[0] < -kTopLimbBound) {
    state.out_of_range = true;
    clear_limbs(state);
  }
}

} // namespace

void add(FixedPointSum &state, double x) {
  // The range test fails for a NaN too.
  if (!(std::fabs(x) < pow2(kFixedPointRangeExponent))) {
    state.out_of_range = true;
    return;
  }
  if (state.count == kFixedPointValuesBetweenCarries)
    carry(state);
  ++state.count;
  add_limbs(x, state.limbs);
}

void add(FixedPointSum &state, std::span<const double> values) {
  // 1. A short run: value by value.
  if (values.size() < kShortestCountedRun) {
    for (const double x : values)
      add(state, x);
    return;
  }
  // 2. Blocks through the counters, each ending where adding value by
  //    value would propagate the carries, when it does: the same limbs.
  std::uint64_t counters[kExponentCounters] = {};
  std::size_t from = 0;
  while (from < values.size()) {
    if (state.count == kFixedPointValuesBetweenCarries)
      carry(state);
    const std::size_t n =
        std::min({kValuesBetweenCounterFolds,
                  std::size_t{kFixedPointValuesBetweenCarries - state.count},
                  values.size() - from});
    const auto block = values.subspan(from, n);
    from += n;
    // 2a. Every significand into its sign's and field's counter.
    const std::uint64_t touched = count_significands(counters, block);
    // 2b. A value out of range, or one that drops bits: the block value by
    //     value (its in-range values, fewer than n, need no carries).
    if (needs_each_value(counters, touched)) {
      clear_counters(counters, touched);
      for (const double x : block)
        add(state, x);
      continue;
    }
    // 2c. Else the counters into the limbs at once.
    fold_counters(state.limbs, counters, touched);
    state.count += static_cast<std::uint32_t>(n);
  }
}

void merge(FixedPointSum &state, const FixedPointSum &other) {
  // Both with their carries propagated, their limbs' sums stay in the
  // int64 range; the sum's carries then leave the top limb to the range
  // check.
  FixedPointSum part = other;
  carry(part);
  carry(state);
  state.out_of_range = state.out_of_range || part.out_of_range;
  for (int j = 0; j < N; ++j)
    state.limbs[j] += part.limbs[j];
  carry(state);
}

// Carries, from the least significant limb up: each limb keeps its value
// modulo 2^46 in [0, 2^46) (the floor remainder: & in two's complement)
// and passes the floor quotient (the arithmetic shift) to the next. Limb 0
// keeps the rest, with the sign. This form of an integer is unique.
void normalise(FixedPointSum &state) {
  for (int j = N - 1; j > 0; --j) {
    const std::int64_t carry = state.limbs[j] >> M;
    state.limbs[j] &= kRadix - 1;
    state.limbs[j - 1] += carry;
  }
}

// The integer sum, in magnitude, is limb 0 * 2^230 + ... + limb 5, under
// 2^293: its highest set bit h gives the 53 bits h-52..h of the result's
// significand, the bit below them rounds, ties to even, with every bit
// further below as the sticky bit. m * 2^(low - 138) is then exact in
// binary64.
std::optional<double> result(const FixedPointSum &state) {
  FixedPointSum sum = state;
  carry(sum);
  if (sum.out_of_range)
    return std::nullopt;
  const bool negative = sum.limbs[0] < 0;
  if (negative) {
    for (std::int64_t &limb : sum.limbs)
      limb = -limb;
    normalise(sum);
  }
  int high = -1;
  for (int j = 0; j < N && high < 0; ++j) {
    if (sum.limbs[j] != 0)
      high = M * (N - 1 - j) +
             static_cast<int>(
                 std::bit_width(static_cast<std::uint64_t>(sum.limbs[j]))) -
             1;
  }
  if (high < 0)
    return 0.0;
  const int low = high >= 53 ? high - 52 : 0;
  std::uint64_t m = 0;
  for (int b = high; b >= low; --b)
    m = (m << 1) | bit_of(sum, b);
  int exponent = low;
  if (low > 0 && bit_of(sum, low - 1) != 0) {
    bool sticky = false;
    for (int b = low - 2; b >= 0 && !sticky; --b)
      sticky = bit_of(sum, b) != 0;
    if (sticky || (m & 1u) != 0) {
      ++m;
      if (m == (std::uint64_t{1} << 53)) {
        m >>= 1;
        ++exponent;
      }
    }
  }
  const double magnitude =
      static_cast<double>(m) * pow2(exponent - kFixedPointResolutionExponent);
  return negative ? -magnitude : magnitude;
}

std::optional<double> fixed_point_sum(std::span<const double> values) {
  FixedPointSum state;
  add(state, values);
  return result(state);
}

} // namespace sshsum
