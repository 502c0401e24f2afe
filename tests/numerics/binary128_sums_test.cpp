#include "numerics/binary128_sums.hpp"

#include "numerics/binary128_arith.hpp"
#include "numerics/binary128_nan.hpp"
#include "numerics/binary128_test_support.hpp"
#include "numerics/binary64_sums.hpp"
#include "numerics/dataset_fixture.hpp"
#include "numerics/fp_state_guard.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace sshsum {
namespace {

using namespace testing_support;

constexpr double kInf = std::numeric_limits<double>::infinity();

bool is_nan128(Binary128 x) {
  return ((x.hi >> 48) & 0x7FFF) == 0x7FFF &&
         ((x.hi & 0xFFFFFFFFFFFF) | x.lo) != 0;
}

AnalysisResults sums128(const DatasetArray &data) {
  AnalysisResults r;
  compute_binary128_sums(data, r);
  return r;
}

// The compiler's own binary128 chains in both orders, run under the IEEE
// default MXCSR; the analysis MXCSR is back in force afterwards.
Binary128Sums compiler_chains(const DatasetArray &data, bool daz_on) {
  write_mxcsr(kMxcsrMasks);
  Binary128Sums chains{};
  for (int i = 1; i <= kValuesPerRecord; ++i)
    for (int j = 1; j <= kRecordCount; ++j)
      chains.position_major = compiler_sum(chains.position_major,
                                           widen_to_binary128(data.at(i, j)));
  for (int n = 0; n < kDatasetSize; ++n)
    chains.storage_order =
        compiler_sum(chains.storage_order, widen_to_binary128(data.data()[n]));
  write_mxcsr(analysis_mxcsr(daz_on));
  return chains;
}

// The binary128 results must not depend on the SSE modes: every case runs
// under flush-to-zero with denormals-are-zero off (false) and on (true).
class NumericsBinary128Sums : public AnalysisModesTest {};

TEST_P(NumericsBinary128Sums, TenthsSumExactly) {
  // binary64 0.1 is 3602879701896397 * 2^-55; 7680 of them are exactly
  // 27670116110564328960 * 2^-55 = 54043195528445955 * 2^-46 (Python
  // fractions), 56 significant bits, so no partial sum rounds.
  auto data = dataset_of(0.1);
  const AnalysisResults r = sums128(*data);
  const char *exact = "768.0000000000000426325641456060111522674560546875";
  EXPECT_EQ(r.sum_row_16, q(exact));
  EXPECT_EQ(r.sum_col_16, q(exact));
  const Quad by_integer = quad_ldexp(SSHSUM_QUAD(54043195528445955.0), -46);
  EXPECT_EQ(r.sum_row_16, std::bit_cast<Binary128>(by_integer));
  char text[80];
  quad_print(text, sizeof text, 'f', 46, std::bit_cast<Quad>(r.sum_col_16));
  EXPECT_EQ(std::string(text), exact);
}

TEST_P(NumericsBinary128Sums, OrderMattersOnlyBeyond113Bits) {
  // 1.0E36 at (1, 1), -1.0E36 at (1, 2), 1.0 elsewhere (7678 ones).
  //  - position-major: the two large values are the first two visited and
  //    cancel exactly; then 62 + 119 * 64 = 7678 ones add exactly.
  //  - storage order: 1.0E36 > 2^119, whose binary128 ulp is 2^7, so each
  //    of the 119 ones of record 1 is rounded away; -1.0E36 cancels the
  //    large value exactly; then 119 + 62 * 120 = 7559 ones.
  auto data = dataset_of(1.0);
  data->at(1, 1) = 1.0e36;
  data->at(1, 2) = -1.0e36;
  const AnalysisResults r = sums128(*data);
  EXPECT_EQ(r.sum_row_16, q("7678"));
  EXPECT_EQ(r.sum_col_16, q("7559"));
}

TEST_P(NumericsBinary128Sums, NegativeZerosSumToPositiveZero) {
  auto data = dataset_of(-0.0);
  const AnalysisResults r = sums128(*data);
  EXPECT_EQ(r.sum_row_16, (Binary128{0, 0}));
  EXPECT_EQ(r.sum_col_16, (Binary128{0, 0}));
}

TEST_P(NumericsBinary128Sums, SmallestSubnormalEntersExactly) {
  // The binary64 sums flush the lone 2^-1074 away; the binary128 sums keep
  // it exactly, whatever MXCSR says.
  for (int at : {0, 1, 4711, 7679}) {
    auto data = dataset_of(0.0);
    data->data()[at] = kSmallestSubnormal;
    const AnalysisResults r = sums128(*data);
    EXPECT_EQ(r.sum_row_16, q("0x1p-1074")) << "at " << at;
    EXPECT_EQ(r.sum_col_16, q("0x1p-1074")) << "at " << at;
    EXPECT_EQ(bits_of(interleaved_sum(*data, VisitingOrder::storage)),
              bits_of(0.0));
  }
}

TEST_P(NumericsBinary128Sums, ExceptionalValues) {
  auto data = dataset_of(2.0);
  data->at(60, 30) = std::numeric_limits<double>::quiet_NaN();
  AnalysisResults r = sums128(*data);
  EXPECT_TRUE(is_nan128(r.sum_row_16));
  EXPECT_TRUE(is_nan128(r.sum_col_16));

  data = dataset_of(2.0);
  data->at(5, 9) = kInf;
  r = sums128(*data);
  EXPECT_EQ(r.sum_row_16, (Binary128{0, 0x7FFF000000000000}));
  EXPECT_EQ(r.sum_col_16, (Binary128{0, 0x7FFF000000000000}));

  data->at(100, 2) = -kInf;
  r = sums128(*data);
  EXPECT_EQ(r.sum_row_16, kDefaultNaN128);
  EXPECT_EQ(r.sum_col_16, kDefaultNaN128);
}

TEST_P(NumericsBinary128Sums, ExactSumsOfScaledIntegers) {
  // Values k * 2^-20 with |k| < 2^40: every partial sum is a multiple of
  // 2^-20 below 2^33 in magnitude, 73 bits at most, so both orders give the
  // exact sum, computed here in integers and converted once.
  std::mt19937_64 rng(16);
  for (int trial = 0; trial < 5; ++trial) {
    auto data = dataset_of(0.0);
    std::int64_t total = 0; // |total| < 7680 * 2^40 < 2^53
    for (int n = 0; n < kDatasetSize; ++n) {
      const std::int64_t k =
          static_cast<std::int64_t>(rng() >> 24) * (rng() & 1 ? 1 : -1);
      data->data()[n] = std::ldexp(static_cast<double>(k), -20);
      total += k;
    }
    const Binary128 expected =
        std::bit_cast<Binary128>(quad_ldexp(static_cast<Quad>(total), -20));
    const AnalysisResults r = sums128(*data);
    EXPECT_EQ(r.sum_row_16, expected);
    EXPECT_EQ(r.sum_col_16, expected);
  }
}

TEST_P(NumericsBinary128Sums, RoundedSumsFollowTheCompilersChain) {
  // Values of widely different magnitudes (2^-200 to 2^200 around 1, now
  // and then a subnormal or the negation of the value before), so that
  // many partial sums round, cancel or carry; each sum must be the
  // compiler's own binary128 chain in the same order, run under the IEEE
  // default MXCSR.
  std::mt19937_64 rng(64);
  for (int trial = 0; trial < 4; ++trial) {
    auto data = dataset_of(0.0);
    for (int n = 0; n < kDatasetSize; ++n) {
      const std::uint64_t r = rng();
      double &v = data->data()[n];
      if (r % 16 == 0 && n > 0)
        v = -data->data()[n - 1];
      else if (r % 16 == 1)
        v = std::bit_cast<double>(rng() & 0x800FFFFFFFFFFFFF); // subnormal
      else
        v = std::ldexp(
                std::bit_cast<double>(0x3FF0000000000000 | (rng() >> 12)),
                static_cast<int>(r % 401) - 200) *
            ((r >> 63) != 0 ? -1.0 : 1.0);
    }
    const Binary128Sums chains = compiler_chains(*data, daz());
    const AnalysisResults r = sums128(*data);
    EXPECT_EQ(r.sum_row_16, chains.position_major) << "trial " << trial;
    EXPECT_EQ(r.sum_col_16, chains.storage_order) << "trial " << trial;
  }
}

TEST_P(NumericsBinary128Sums, SpreadsAroundTheLastExactOneFollowTheChain) {
  // The value visited first in both orders has an odd significand at
  // binade 2^0; the other 7679 are near the top of binade 2^s. Their sum
  // stays below 2^113 units of the first one's last bit up to s = 47; from
  // s = 48 the partial sums pass 2^113 units and the first value's last bit
  // must be rounded away. Either way each sum must be the compiler's chain.
  // The last value is left a zero half of the time (a zero is no binade).
  std::mt19937_64 rng(47);
  for (const int spread : {0, 1, 30, 46, 47, 48, 49, 60, 200}) {
    for (const double first_sign : {1.0, -1.0}) {
      for (const double other_sign : {1.0, -1.0}) {
        const int end = other_sign > 0 ? kDatasetSize : kDatasetSize - 1;
        auto data = dataset_of(-0.0);
        data->at(1, 1) = first_sign * (1.0 + std::ldexp(1.0, -52));
        for (int n = 1; n < end; ++n)
          data->data()[n] =
              other_sign * std::ldexp(std::bit_cast<double>(0x3FFF000000000000 |
                                                            (rng() >> 16)),
                                      spread);
        const Binary128Sums chains = compiler_chains(*data, daz());
        const AnalysisResults r = sums128(*data);
        EXPECT_EQ(r.sum_row_16, chains.position_major) << "spread " << spread;
        EXPECT_EQ(r.sum_col_16, chains.storage_order) << "spread " << spread;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DenormalsAreZero, NumericsBinary128Sums,
                         ::testing::Bool());

} // namespace
} // namespace sshsum
