// The exact sum rounded once: the accumulator of exact_sum.cpp (a
// fixed-point integer in units of 2^-1074, in the manner of U. Kulisch's
// long accumulator, "Computer Arithmetic and Validity", de Gruyter 2008),
// with the conventions of Python's math.fsum (after J. R. Shewchuk,
// "Adaptive precision floating-point arithmetic and fast robust geometric
// predicates", Discrete Comput. Geom. 18, 1997) for NaNs and infinities.
// A run of values goes first through counters, one for each sign and
// exponent (exponent_counters.hpp), which are folded into the accumulator
// before they can overflow.

#include "numerics/summation_exact.hpp"

#include "numerics/exponent_counters.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace sshsum {
namespace {

constexpr int kFields = kExponentFields;
constexpr int kCounters = kExponentCounters;
constexpr int kSpecialField = kSpecialExponentField;
constexpr std::size_t kBlock = kValuesBetweenCounterFolds;

// Takes the hidden bit 2^52 that count_significands gave every zero and
// subnormal of block back out of their counters (each addend is at least
// 2^52, so a
// counter of field 0 is zero only when it saw none).
void remove_hidden_bits(std::uint64_t *counters,
                        std::span<const double> block) {
  if ((counters[0] | counters[kFields]) == 0)
    return;
  std::uint64_t positive = 0, negative = 0;
  for (const double x : block) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t field_zero =
        (b & ~(std::uint64_t{1} << 63)) < (std::uint64_t{1} << 52) ? 1 : 0;
    negative += field_zero & (b >> 63);
    positive += field_zero & ~(b >> 63);
  }
  counters[0] -= positive << 52;
  counters[kFields] -= negative << 52;
}

// Counts the infinities and NaNs of block in the state, when the counters
// saw any, and clears their counters.
void count_specials(ExactSum &state, std::uint64_t *counters,
                    std::span<const double> block) {
  if ((counters[kSpecialField] | counters[kFields + kSpecialField]) == 0)
    return;
  for (const double x : block)
    if (((std::bit_cast<std::uint64_t>(x) >> 52) & (kFields - 1)) ==
        kSpecialField)
      add_exact(state, x); // counted, as adding it alone does
  counters[kSpecialField] = 0;
  counters[kFields + kSpecialField] = 0;
}

// Adds every finite counter of the groups touched (as count_significands
// returns them)
// to the state exactly and clears it: the positive values' counter less
// the negative values' one, in units of the field's ulp.
void fold(ExactSum &state, std::uint64_t *counters, std::uint64_t touched) {
  // 1. The groups of fields touched by either sign (the negative groups are
  //    the upper 32 bits).
  std::uint64_t groups = (touched | (touched >> 32)) & 0xFFFFFFFFu;
  while (groups != 0) {
    const int first = std::countr_zero(groups) * 64;
    groups &= groups - 1;
    // 2. Each field's difference, its sign apart, at its ulp.
    for (int e = first; e < first + 64; ++e) {
      const std::uint64_t positive = counters[e];
      const std::uint64_t negative = counters[kFields + e];
      if ((positive | negative) == 0)
        continue;
      const int ulp = std::max(e, 1) - 1075;
      if (positive >= negative)
        add_exact_scaled(state, positive - negative, false, ulp);
      else
        add_exact_scaled(state, negative - positive, true, ulp);
      counters[e] = 0;
      counters[kFields + e] = 0;
    }
  }
}

} // namespace

void add(ExactSum &state, double x) {
  // A finite value goes into the integer exactly; a NaN or an infinity is
  // counted beside it.
  add_exact(state, x);
}

void add(ExactSum &state, std::span<const double> values) {
  // 1. A short run: value by value.
  if (values.size() < kShortestCountedRun) {
    for (const double x : values)
      add_exact(state, x);
    return;
  }
  // 2. Blocks of values through the counters, which are folded into the
  //    state after each block, before any of them can overflow; the state
  //    is then the one value-by-value adding gives.
  std::uint64_t counters[kCounters] = {};
  for (std::size_t from = 0; from < values.size(); from += kBlock) {
    const auto block =
        values.subspan(from, std::min(kBlock, values.size() - from));
    // 2a. Every significand into its sign's and field's counter.
    const std::uint64_t touched = count_significands(counters, block);
    // 2b. Zeros and subnormals had a hidden bit they do not have.
    remove_hidden_bits(counters, block);
    // 2c. Infinities and NaNs counted in the state, their counters cleared.
    count_specials(state, counters, block);
    // 2d. The finite counters into the state, exactly, and cleared.
    fold(state, counters, touched);
  }
}

void merge(ExactSum &state, const ExactSum &other) {
  // Integer addition, and the counts added: the state of the union.
  add_exact(state, other);
}

double result(const ExactSum &state) {
  // 1. A NaN, or infinities of both signs: no value, a NaN.
  if (state.nans != 0 ||
      (state.positive_infinities != 0 && state.negative_infinities != 0))
    return std::numeric_limits<double>::quiet_NaN();
  // 2. Infinities of one sign: that infinity, whatever the finite part.
  if (state.positive_infinities != 0)
    return std::numeric_limits<double>::infinity();
  if (state.negative_infinities != 0)
    return -std::numeric_limits<double>::infinity();
  // 3. The finite part rounded once to nearest, ties to even (an infinity
  //    beyond the range).
  return rounded_to_binary64(state);
}

double exact_rounded_sum(std::span<const double> values) {
  ExactSum state;
  add(state, values);
  return result(state);
}

} // namespace sshsum
