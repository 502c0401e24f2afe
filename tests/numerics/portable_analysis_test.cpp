// The SSE rules in portable code against the SSE unit itself: operation by
// operation on adversarial and random operands, and the whole extremes and
// sums on random datasets, under every combination of flush-to-zero and
// denormals-are-zero. Only an x86 build has the unit to compare with.
#include "numerics/portable_analysis.hpp"
#include "platform/processor_features.hpp"

#include "numerics/dataset_fixture.hpp"
#include "numerics/extremes.hpp"
#include "numerics/fp_state_guard.hpp"
#include "support/emulated_processor.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#if SSHSUM_HAVE_SSE2
#include <emmintrin.h>
#endif

namespace sshsum {
namespace {

using namespace testing_support;

#if SSHSUM_HAVE_SSE2

double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

// Operands that exercise every rule: zeros, subnormals at both ends,
// normals at the subnormal edge, infinities, quiet and signaling NaNs of
// both signs with payloads, ordinary values.
std::vector<double> special_operands() {
  const std::uint64_t bits[] = {
      0x0000000000000000, 0x8000000000000000, 0x0000000000000001,
      0x8000000000000001, 0x000FFFFFFFFFFFFF, 0x800FFFFFFFFFFFFF,
      0x0010000000000000, 0x8010000000000000, 0x0010000000000001,
      0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000,
      0xFFF8000000000123, 0x7FF0000000000001, 0xFFF4000000000000,
      0x3FF0000000000000, 0xBFF0000000000000, 0x7FEFFFFFFFFFFFFF,
      0x0008000000000000, 0x8004000000000000, 0x3CB0000000000000};
  std::vector<double> v;
  for (std::uint64_t b : bits)
    v.push_back(from_bits(b));
  return v;
}

// A random operand: any bit pattern one time in four, otherwise a value
// near the subnormal range or an ordinary magnitude of either sign.
double random_operand(std::mt19937_64 &rng) {
  const std::uint64_t r = rng();
  switch (r & 3) {
  case 0:
    return from_bits(rng());
  case 1:
    return from_bits((rng() & 0x801FFFFFFFFFFFFF)); // subnormal or near
  default:
    return from_bits((rng() & 0x800FFFFFFFFFFFFF) |
                     ((0x3F0 + (rng() % 32)) << 52));
  }
}

struct UnitResults {
  std::uint64_t add, max, min, positive, negative;
};

UnitResults on_the_unit(double a, double b) {
  const __m128d x = _mm_set_sd(a), y = _mm_set_sd(b);
  const __m128d zero = _mm_setzero_pd();
  const auto bits = [](__m128d v) {
    return std::bit_cast<std::uint64_t>(_mm_cvtsd_f64(v));
  };
  return {bits(_mm_add_sd(x, y)), bits(_mm_max_sd(x, y)),
          bits(_mm_min_sd(x, y)), bits(_mm_and_pd(_mm_cmpgt_sd(x, zero), x)),
          bits(_mm_and_pd(_mm_cmplt_sd(x, zero), x))};
}

// The unit's results are taken under the modes' MXCSR; the portable code
// runs under plain IEEE MXCSR (no flush-to-zero, no denormals-are-zero), as
// on a processor without the unit, so that its own rules alone decide.
class PortableAnalysis
    : public ::testing::TestWithParam<std::pair<bool, bool>> {
protected:
  void SetUp() override {
    if (testing::processor_is_emulated())
      GTEST_SKIP() << "an emulator's SSE unit is no oracle of the processor: "
                      "qemu gives the default NaN for NaN operands and "
                      "compares subnormals as they are under "
                      "denormals-are-zero";
    modes_ = {GetParam().first, GetParam().second};
    if (modes_.denormals_are_zero && !denormals_are_zero_supported())
      GTEST_SKIP() << "no denormals-are-zero on this processor";
  }
  void unit_modes() const {
    write_mxcsr(kMxcsrMasks | (modes_.flush_to_zero ? kMxcsrFlushToZero : 0) |
                (modes_.denormals_are_zero ? kMxcsrDenormalsAreZero : 0));
  }
  static void portable_modes() { write_mxcsr(kMxcsrMasks); }
  void expect_same(double a, double b) {
    unit_modes();
    const UnitResults unit = on_the_unit(a, b);
    portable_modes();
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    EXPECT_EQ(bits(sse::add(a, b, modes_)), unit.add) << a << " + " << b;
    EXPECT_EQ(bits(sse::max(a, b, modes_)), unit.max) << a << " max " << b;
    EXPECT_EQ(bits(sse::min(a, b, modes_)), unit.min) << a << " min " << b;
    EXPECT_EQ(bits(sse::keep_positive(a, modes_)), unit.positive) << a;
    EXPECT_EQ(bits(sse::keep_negative(a, modes_)), unit.negative) << a;
  }
  sse::Modes modes_;
  FpStateGuard guard_;
};

TEST_P(PortableAnalysis, EachRuleMatchesTheUnit) {
  const std::vector<double> special = special_operands();
  for (double a : special)
    for (double b : special)
      expect_same(a, b);
  std::mt19937_64 rng(1234);
  for (int n = 0; n < 200000 && !HasFailure(); ++n)
    expect_same(random_operand(rng), random_operand(rng));
}

TEST_P(PortableAnalysis, ExtremesAndSumsMatchTheVectorCode) {
  std::mt19937_64 rng(99);
  const std::vector<double> special = special_operands();
  for (int trial = 0; trial < 30; ++trial) {
    auto data = dataset_of(0.0);
    for (int n = 0; n < kDatasetSize; ++n) {
      // Mostly values whose partial sums wander into the subnormal range;
      // now and then a special operand.
      data->data()[n] =
          rng() % 97 == 0
              ? special[static_cast<std::size_t>(rng() % special.size())]
          : trial % 2 ? random_operand(rng)
                      : from_bits((rng() & 0x801FFFFFFFFFFFFF));
    }
    const VisitingOrder orders[] = {VisitingOrder::storage,
                                    VisitingOrder::records_reversed,
                                    VisitingOrder::positions_reversed};
    unit_modes();
    std::vector<std::uint64_t> unit = {
        bits_of(dataset_max(*data)), bits_of(dataset_min(*data)),
        bits_of(interleaved_sum_positive(*data)),
        bits_of(interleaved_sum_negative(*data))};
    for (VisitingOrder order : orders)
      unit.push_back(bits_of(interleaved_sum(*data, order)));
    portable_modes();
    std::vector<std::uint64_t> ours = {
        bits_of(portable::dataset_max(*data, modes_)),
        bits_of(portable::dataset_min(*data, modes_)),
        bits_of(portable::interleaved_sum_positive(*data, modes_)),
        bits_of(portable::interleaved_sum_negative(*data, modes_))};
    for (VisitingOrder order : orders)
      ours.push_back(bits_of(portable::interleaved_sum(*data, order, modes_)));
    EXPECT_EQ(ours, unit) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, PortableAnalysis,
                         ::testing::Values(std::pair{false, false},
                                           std::pair{true, false},
                                           std::pair{false, true},
                                           std::pair{true, true}));

#endif

} // namespace
} // namespace sshsum
