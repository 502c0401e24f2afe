#include "numerics/binary128_add_binary64.hpp"

#include "numerics/binary128_arith.hpp"
#include "numerics/binary128_fields.hpp"
#include "numerics/binary128_nan.hpp"
#include "numerics/binary128_test_support.hpp"
#include "numerics/fp_state_guard.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace sshsum {
namespace {

using namespace testing_support;

constexpr std::uint32_t kIeeeMxcsr = kMxcsrMasks; // nearest, no FTZ/DAZ
constexpr double kDoubleMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr Binary128 kPlusZero{0, 0};
constexpr Binary128 kMinusZero{0, 0x8000000000000000};
constexpr Binary128 kPlusInf{0, 0x7FFF000000000000};
constexpr Binary128 kMinusInf{0, 0xFFFF000000000000};

// Every MXCSR mode with all exceptions masked: the four rounding
// directions, each with flush-to-zero off and on and denormals-are-zero off
// and on (where the processor has it).
std::vector<std::uint32_t> every_mxcsr_mode() {
  std::vector<std::uint32_t> modes;
  const bool daz = denormals_are_zero_supported();
  for (std::uint32_t rounding = 0; rounding < 4; ++rounding)
    for (std::uint32_t ftz = 0; ftz < 2; ++ftz)
      for (std::uint32_t dz = 0; dz < (daz ? 2u : 1u); ++dz)
        modes.push_back(kMxcsrMasks | (rounding << 13) |
                        (ftz ? kMxcsrFlushToZero : 0u) |
                        (dz ? kMxcsrDenormalsAreZero : 0u));
  return modes;
}

// Whether the compiler's addition is an oracle for the pair: everything
// but NaN operands and opposite infinities, whose results follow this
// processor's NaN rules instead.
bool compiler_is_oracle(Binary128 a, Binary128 b) {
  if (is_nan(a) || is_nan(b))
    return false;
  return !(is_infinity(a) && is_infinity(b) && sign_of(a) != sign_of(b));
}

struct Pair {
  Binary128 acc;
  double x;
};

// Checks binary128_add_binary64 on every pair under every MXCSR mode
// against the compiler's sum under the IEEE default MXCSR, where that
// applies, and against today's binary128_add(acc, widen_to_binary128(x))
// run under the modes `general_modes`. Also checks that the addition leaves
// MXCSR as it found it, status flags included: it runs no floating-point
// instruction at all.
void expect_same_as_general_addition(
    const std::vector<Pair> &pairs,
    const std::vector<std::uint32_t> &general_modes) {
  FpStateGuard guard;
  const std::size_t n = pairs.size();
  std::vector<Binary128> oracle(n), first(n), fast(n), general(n);
  write_mxcsr(kIeeeMxcsr);
  for (std::size_t i = 0; i < n; ++i)
    oracle[i] = compiler_sum(pairs[i].acc, widen_to_binary128(pairs[i].x));
  int failures = 0;
  auto report = [&](std::size_t i, std::uint32_t mode, const char *what,
                    Binary128 other) {
    if (++failures > 10)
      return;
    const Pair &p = pairs[i];
    ADD_FAILURE() << "acc " << testing::PrintToString(p.acc) << " + x "
                  << std::hexfloat << p.x << " under mxcsr " << std::hex << mode
                  << ": got " << testing::PrintToString(fast[i]) << ", " << what
                  << " " << testing::PrintToString(other);
  };
  const std::vector<std::uint32_t> modes = every_mxcsr_mode();
  for (const std::uint32_t mode : modes) {
    write_mxcsr(mode);
    for (std::size_t i = 0; i < n; ++i)
      fast[i] = binary128_add_binary64(pairs[i].acc, pairs[i].x);
    EXPECT_EQ(read_mxcsr(), mode) << std::hex << "mxcsr " << mode;
    if (mode == modes.front())
      first = fast;
    for (std::size_t i = 0; i < n; ++i) {
      if (fast[i] != first[i])
        report(i, mode, "under the first mode", first[i]);
      else if (compiler_is_oracle(pairs[i].acc,
                                  widen_to_binary128(pairs[i].x)) &&
               fast[i] != oracle[i])
        report(i, mode, "the compiler's sum", oracle[i]);
    }
  }
  for (const std::uint32_t mode : general_modes) {
    write_mxcsr(mode);
    for (std::size_t i = 0; i < n; ++i)
      general[i] = binary128_add(pairs[i].acc, widen_to_binary128(pairs[i].x));
    for (std::size_t i = 0; i < n; ++i)
      if (first[i] != general[i])
        report(i, mode, "binary128_add", general[i]);
  }
}

struct Case {
  const char *what;
  Binary128 acc;
  double x;
  Binary128 expected; // by hand
};

void expect_cases(const std::vector<Case> &cases) {
  std::vector<Pair> pairs;
  FpStateGuard guard;
  for (const std::uint32_t mode : every_mxcsr_mode()) {
    write_mxcsr(mode);
    for (const Case &c : cases)
      EXPECT_EQ(binary128_add_binary64(c.acc, c.x), c.expected)
          << c.what << ", mxcsr " << std::hex << mode;
  }
  for (const Case &c : cases)
    pairs.push_back({c.acc, c.x});
  expect_same_as_general_addition(pairs, every_mxcsr_mode());
}

// Expected values by hand. In [1, 2) the unit in the last place is 2^-112,
// in [1/2, 1) it is 2^-113, in [2, 4) 2^-111; 28 hexadecimal digits carry
// the 112 field bits.
TEST(NumericsBinary128AddBinary64, CarriesTiesAndCancellation) {
  const Binary128 below_two = q("0x1.ffffffffffffffffffffffffffffp0");
  const Binary128 below_one = q("0x1.ffffffffffffffffffffffffffffp-1");
  const Binary128 one_ulp_up = q("0x1.0000000000000000000000000001p0");
  const Binary128 two_ulps_up = q("0x1.0000000000000000000000000002p0");
  const std::vector<Case> cases = {
      {"exact, same binade", q("1.5"), 0x1p-3, q("1.625")},
      {"exact difference, same binade", q("1.5"), -0x1p-2, q("1.25")},
      {"carry into the next binade, exact", below_two, 0x1p-112, q("2")},
      // 2 - 2^-112 + 2^-111 = 2 + 2^-112, halfway between 2 and 2 + 2^-111.
      {"carry drops a bit: tie to even, down", below_two, 0x1p-111, q("2")},
      // 2 - 2^-112 + 2^-110 = 2 + 3 * 2^-112: halfway, the even one above.
      {"carry drops a bit: tie to even, up", below_two, 0x1p-110,
       q("0x1.0000000000000000000000000002p1")},
      {"carry drops a zero bit", q("0x1.fffffffffffffffffffffffffffep0"),
       0x1p-110, q("0x1.0000000000000000000000000001p1")},
      {"tie to even, down", q("1"), 0x1p-113, q("1")},
      {"tie to even, up", one_ulp_up, 0x1p-113, two_ulps_up},
      {"tie to even, up, negative", q("-0x1.0000000000000000000000000001p0"),
       -0x1p-113, q("-0x1.0000000000000000000000000002p0")},
      {"just below halfway", q("1"), 0x1.fffffffffffffp-114, q("1")},
      {"just above halfway", q("1"), 0x1.0000000000001p-113, one_ulp_up},
      {"borrow into the binade below, exact", q("1"), -0x1p-113, below_one},
      // 1 - 2^-114 is halfway between 1 - 2^-113 (odd) and 1 (even).
      {"borrow: tie to even stays", q("1"), -0x1p-114, q("1")},
      {"borrow: three quarters of the ulp below", q("1"), -0x1.8p-114,
       below_one},
      {"total cancellation is +0", q("1.5"), -1.5, kPlusZero},
      {"total cancellation from below is +0", q("-1.5"), 1.5, kPlusZero},
      {"cancellation to the last bit", one_ulp_up, -1.0, q("0x1p-112")},
      {"addend larger, same exponent", q("1.25"), -1.75, q("-0.5")},
      {"cancellation across one binade", q("2"), -0x1.fffffffffffffp0,
       q("0x1p-52")},
      // 1 + 2^-113 + 2^-200: the bits below the round bit are lost to the
      // alignment but still break the tie, upwards.
      {"sticky bit breaks a tie, up", q("0x1.0000000000000000000002p-113"), 1.0,
       one_ulp_up},
      // -(1 - 2^-114 - 2^-200): just short of halfway below 1.
      {"sticky bit breaks a tie, down", q("0x1.0000000000000000000004p-114"),
       -1.0, q("-0x1.ffffffffffffffffffffffffffffp-1")},
      {"exact tie below the addend", q("0x1p-113"), 1.0, q("1")},
      {"exact tie below the addend, borrowing", q("-0x1p-114"), 1.0, q("1")},
  };
  expect_cases(cases);
}

TEST(NumericsBinary128AddBinary64, ExponentGapsAndRange) {
  const Binary128 largest = q("0x1.ffffffffffffffffffffffffffffp16383");
  const Binary128 below_one = q("0x1.ffffffffffffffffffffffffffffp-1");
  const std::vector<Case> cases = {
      {"addend far below the ulp", q("0x1p200"), 1.0, q("0x1p200")},
      {"addend below a quarter ulp of a power of two (gap 115)", q("1"),
       -0x1.fffffffffffffp-115, q("1")},
      {"just past the tie below a power of two (gap 114)", q("1"),
       -0x1.0000000000001p-114, below_one},
      {"accumulator far below the addend", q("0x1p-200"), 1.0, q("1")},
      {"accumulator far below the addend, negative", q("-0x1p-200"), 1.0,
       q("1")},
      {"accumulator of three quarter ulps, rounded away", q("0x1.8p-115"), 1.0,
       q("1")},
      {"accumulator of one and a half ulps, rounded up", q("0x1.8p-113"), 1.0,
       q("0x1.0000000000000000000000000001p0")},
      {"subnormal addend on 1", q("1"), 0x1p-1074, q("1")},
      {"two smallest subnormals", q("0x1p-1074"), 0x1p-1074, q("0x1p-1073")},
      {"cancellation to a subnormal binary64 value", q("0x1p-1022"),
       -0x0.fffffffffffffp-1022, q("0x1p-1074")},
      {"largest subnormal addend", q("0x1p-1022"), 0x0.fffffffffffffp-1022,
       q("0x1.fffffffffffffp-1022")},
      {"smallest binary128 subnormal plus one", q("0x1p-16494"), 1.0, q("1")},
      {"binary128 subnormal minus a binary64 subnormal", q("0x1p-16494"),
       -0x1p-1074, q("-0x1p-1074")},
      {"smallest normal against a binary64 subnormal", q("-0x1p-16382"),
       0x1p-1074, q("0x1p-1074")},
      {"largest finite stays finite", largest, kDoubleMax, largest},
      {"largest finite stays finite, negative",
       q("-0x1.ffffffffffffffffffffffffffffp16383"), -kDoubleMax,
       q("-0x1.ffffffffffffffffffffffffffffp16383")},
      {"binary64 maximum doubled", q("0x1.fffffffffffffp1023"), kDoubleMax,
       q("0x1.fffffffffffffp1024")},
  };
  expect_cases(cases);
}

TEST(NumericsBinary128AddBinary64, ZerosInfinitiesAndNaNs) {
  const Binary128 three = q("3");
  const Binary128 tiny128 = q("0x1p-16494");
  // A binary128 quiet NaN with the field of the binary64 quiet NaN
  // 7FF8000000000001 widened (f * 2^60), and the same with its sign set.
  const Binary128 nan_1{1ull << 60, 0x7FFF800000000000};
  const Binary128 neg_nan_1{1ull << 60, 0xFFFF800000000000};
  const double x_nan_1 = std::bit_cast<double>(0x7FF8000000000001ull);
  const double x_neg_nan_1 = std::bit_cast<double>(0xFFF8000000000001ull);
  const Binary128 quiet_5{5, 0x7FFF800000000000};
  const Binary128 signaling_big{0, 0x7FFF7FFFFFFFFFFF};
  const std::vector<Case> cases = {
      {"+0 + -0", kPlusZero, -0.0, kPlusZero},
      {"-0 + +0", kMinusZero, 0.0, kPlusZero},
      {"-0 + -0", kMinusZero, -0.0, kMinusZero},
      {"+0 + +0", kPlusZero, 0.0, kPlusZero},
      {"-0 + 3", kMinusZero, 3.0, three},
      {"3 + -0", three, -0.0, three},
      {"+0 + -subnormal", kPlusZero, -0x1p-1074, q("-0x1p-1074")},
      {"binary128 subnormal + -0", tiny128, -0.0, tiny128},
      {"+inf + -inf", kPlusInf, -kInf, kDefaultNaN128},
      {"-inf + +inf", kMinusInf, kInf, kDefaultNaN128},
      {"+inf + +inf", kPlusInf, kInf, kPlusInf},
      {"-inf + 1", kMinusInf, 1.0, kMinusInf},
      {"1 + +inf", q("1"), kInf, kPlusInf},
      {"-0 + -inf", kMinusZero, -kInf, kMinusInf},
      {"largest finite + inf", q("0x1.ffffffffffffffffffffffffffffp16383"),
       kInf, kPlusInf},
      {"NaN + 1", quiet_5, 1.0, quiet_5},
      {"signaling NaN + 1 is quieted", signaling_big, 1.0,
       Binary128{0, 0x7FFFFFFFFFFFFFFF}},
      {"1 + signaling NaN, widened quiet", q("1"),
       std::bit_cast<double>(0x7FF0000000000001ull),
       Binary128{1ull << 60, 0x7FFF800000000000}},
      {"NaN + NaN: the larger field", quiet_5, x_nan_1, nan_1},
      {"NaN + NaN: quiet before signaling", signaling_big, x_nan_1, nan_1},
      {"NaN + NaN, equal fields: the negative (second)", nan_1, x_neg_nan_1,
       neg_nan_1},
      {"NaN + NaN, equal fields: the negative (first)", neg_nan_1, x_nan_1,
       neg_nan_1},
      {"NaN + NaN, equal fields and signs: the second", nan_1, x_nan_1, nan_1},
      {"default NaN + inf", kDefaultNaN128, kInf, kDefaultNaN128},
      {"+inf + NaN", kPlusInf, x_neg_nan_1, neg_nan_1},
  };
  expect_cases(cases);
}

// Random operands with mixed exponent distributions: ordinary data, the
// whole binary64 range, subnormals and the specials for the addend; for the
// accumulator exponents near the addend's (the gaps where alignment,
// carries, ties and cancellation happen), anywhere, subnormal, near the
// top, and the addend's negation nudged by a few units (deep or total
// cancellation). Fraction bits random or patterned (a power of two, one
// bit, all ones, a zero tail) so that ties and carries come often.
class OperandSource {
public:
  explicit OperandSource(std::uint64_t seed) : rng_(seed) {}

  double addend() {
    const std::uint64_t sign = rng_() & (1ull << 63);
    std::uint64_t e;
    switch (below(32)) {
    case 0:
      return std::bit_cast<double>(sign);
    case 1:
      return std::bit_cast<double>(sign | 0x7FF0000000000000);
    case 2: // NaN, quiet or signaling
      return std::bit_cast<double>(sign | 0x7FF0000000000000 |
                                   (fraction52() | 1));
    case 3:
    case 4:
      return std::bit_cast<double>(sign | fraction52() | 1);
    case 5:
    case 6:
    case 7:
    case 8:
      e = 1 + below(2046);
      break;
    default:
      e = 1023 - 30 + below(60);
      break;
    }
    return std::bit_cast<double>(sign | (e << 52) | fraction52());
  }

  Binary128 accumulator(double x) {
    const Binary128 wide = widen_to_binary128(x);
    const int ex = is_zero(wide) || biased_exponent(wide) == 0x7FFF
                       ? 16383
                       : static_cast<int>(biased_exponent(wide));
    const std::uint64_t sign = rng_() & (1ull << 63);
    std::uint64_t hi48, lo;
    fraction112(hi48, lo);
    int e;
    const unsigned kind = below(100);
    if (kind < 40) {
      e = ex + static_cast<int>(below(261)) - 130;
    } else if (kind < 55) {
      e = ex + static_cast<int>(below(7)) - 3;
    } else if (kind < 65) {
      e = 1 + static_cast<int>(below(32766));
    } else if (kind < 70) {
      e = 0;
    } else if (kind < 75) {
      e = 32766 - static_cast<int>(below(64));
    } else if (kind < 88) {
      // -x with the field moved by -3..3 units (x finite).
      if (biased_exponent(wide) == 0x7FFF)
        return wide;
      Binary128 r = wide;
      r.hi ^= 1ull << 63;
      const std::uint64_t nudge = below(7);
      if (nudge < 3)
        r.lo -= nudge + 1;
      else
        r.lo += nudge - 3;
      return r;
    } else if (kind < 94) {
      switch (below(3)) {
      case 0:
        return Binary128{0, sign};
      case 1:
        return Binary128{0, sign | 0x7FFF000000000000};
      default:
        return Binary128{lo | 1, sign | 0x7FFF000000000000 | hi48};
      }
    } else {
      return Binary128{rng_(), rng_()};
    }
    if (e < 0)
      e = 0;
    if (e > 32766)
      e = 32766;
    return Binary128{lo, sign | (static_cast<std::uint64_t>(e) << 48) | hi48};
  }

private:
  unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

  std::uint64_t pattern(std::uint64_t mask, unsigned width) {
    switch (below(6)) {
    case 0:
      return 0;
    case 1:
      return (1ull << below(width)) & mask;
    case 2:
      return mask;
    case 3:
      return rng_() & mask & (~0ull << below(width));
    default:
      return rng_() & mask;
    }
  }

  std::uint64_t fraction52() { return pattern((1ull << 52) - 1, 52); }

  void fraction112(std::uint64_t &hi48, std::uint64_t &lo) {
    const unsigned kind = below(4);
    hi48 = pattern((1ull << 48) - 1, 48);
    lo = kind == 0 ? 0 : kind == 1 ? ~0ull : pattern(~0ull, 64);
  }

  std::mt19937_64 rng_;
};

TEST(NumericsBinary128AddBinary64, RandomOperandsUnderEveryMode) {
  // 2^21 pairs, each added under every mode; binary128_add (which is
  // slower) runs each batch under one mode, the modes taken in turn.
  OperandSource source(0xB128);
  const std::vector<std::uint32_t> modes = every_mxcsr_mode();
  constexpr int kBatches = 64;
  constexpr int kBatchSize = 1 << 15;
  for (int batch = 0; batch < kBatches && !HasFailure(); ++batch) {
    std::vector<Pair> pairs(kBatchSize);
    for (Pair &p : pairs) {
      p.x = source.addend();
      p.acc = source.accumulator(p.x);
    }
    expect_same_as_general_addition(
        pairs, {modes[static_cast<std::size_t>(batch) % modes.size()]});
  }
}

} // namespace
} // namespace sshsum
