// The short path's division under 64-bit precision, to nearest, taken from
// one binary64 division wherever the check clears it.
//   - Every double-rounding token of the corpus (its 53-bit and 64-bit
//     columns differ) that divides is left by both checks, and the division
//     gives the corpus's 64-bit column.
//   - Random divisions of the kinds the conversion makes: wherever either
//     check clears a quotient, it equals the real x87 unit's (on x86) or the
//     integer emulation's result (elsewhere; the emulation is itself checked
//     against the x87 unit); the division always does.
#include "input/decimal/checked_quotient.hpp"
#include "input/decimal/conversion_path.hpp"
#include "input/decimal/decimal_token.hpp"
#include "input/decimal/scale_by_power_of_ten.hpp"
#include "input/decimal/short_path.hpp"
#include "input/short_operations.hpp"
#include "numerics/powers_of_ten.hpp"
#if SSHSUM_HAVE_X87
#include "input/x87_precision_guard.hpp"
#endif

#include "support/bits.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace sshsum {
namespace {

// The two roundings as the x87 unit makes them, or as the emulation does.
std::uint64_t oracle(double operand, unsigned places) {
#if SSHSUM_HAVE_X87
  return bits_of(
      x87_operation(operand, -static_cast<int>(places), kX87Nearest64));
#else
  return bits_of(scale_by_power_of_ten_emulated(
      operand, -static_cast<int>(places), kX87Nearest64));
#endif
}

std::uint64_t divided(double operand, unsigned places) {
  return bits_of(scale_by_power_of_ten(
      ShortOperation{operand, -static_cast<int>(places)}, kX87Nearest64));
}

TEST(ShortPathChecked, LeavesEveryDoubleRoundingOfTheCorpus) {
  std::ifstream in(std::string(SSHSUM_CORPUS_DIR) + "/double_rounding.tsv");
  ASSERT_TRUE(in) << "double_rounding.tsv";
  std::string line;
  std::getline(in, line); // the header
  int divisions = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string text, path, bits53, bits64;
    fields >> text >> path >> bits53 >> bits64;
    if (bits53 == bits64)
      continue;
    const DecimalToken token = scan_decimal_token(text.data(), text.size());
    const PathChoice choice = choose_conversion_path(token);
    const int t = static_cast<int>(choice.t);
    ShortOperation op{};
    if (choice.path == ConversionPath::short_few_digits)
      op = few_digits_operation(token.lead, static_cast<int>(token.digits), t);
    else if (choice.path == ConversionPath::short_many_digits)
      op = exact_long_operation(kept_digits_value(token), t);
    if (op.t >= 0)
      continue; // a multiplication, or not the short path
    ++divisions;
    const auto places = static_cast<unsigned>(-op.t);
    const std::uint64_t magnitude64 =
        std::stoull(bits64, nullptr, 16) & ~(std::uint64_t{1} << 63);
    const CheckedQuotient q =
        checked_quotient_64(op.operand, places, kExactPowersOfTen[places]);
    EXPECT_FALSE(q.clear) << text;
    EXPECT_FALSE(remainder_clears_64(op.operand, places, q.value)) << text;
    EXPECT_EQ(divided(op.operand, places), magnitude64) << text;
  }
  EXPECT_GT(divisions, 50);
}

// Exact quotients (data such as "40213.125") would sit on the boundary of
// the first check's window; the check clears them at once, and only them:
// the next integers up are no multiples of 5^k and get no such pass.
TEST(ShortPathChecked, ExactQuotientsAreClearedAtOnce) {
#if SSHSUM_HAVE_X87
  const testing::X87PrecisionGuard guard(0x0300); // 64-bit, to nearest
#endif
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 53;
  int exact = 0;
  for (unsigned k = 1; k <= 22; ++k) {
    std::uint64_t five_k = 1;
    for (unsigned i = 0; i < k; ++i)
      five_k *= 5;
    for (const std::uint64_t j :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
          std::uint64_t{40213}, std::uint64_t{99999999}, kLimit / five_k}) {
      const std::uint64_t m = j * five_k;
      if (m == 0 || m >= kLimit)
        continue;
      SCOPED_TRACE(std::to_string(m) + " / 10^" + std::to_string(k));
      const auto operand = static_cast<double>(m);
      const CheckedQuotient q =
          checked_quotient_64(operand, k, kExactPowersOfTen[k]);
      EXPECT_TRUE(q.clear);
      EXPECT_EQ(bits_of(q.value), oracle(operand, k));
      ++exact;
      // One more is no multiple of 5^k: whatever the check says, a cleared
      // quotient is the two roundings'.
      const auto next = static_cast<double>(m + 1);
      const CheckedQuotient r =
          checked_quotient_64(next, k, kExactPowersOfTen[k]);
      if (r.clear) {
        EXPECT_EQ(bits_of(r.value), oracle(next, k));
      }
    }
  }
  EXPECT_GT(exact, 100);
}

// The exactness test against the remainder itself, on multiples of 5^k,
// their neighbours, and the numbers whose products come right after the
// last multiple's (the edge of the test's bound).
TEST(ShortPathChecked, MultiplesOfPowersOfFive) {
  int compared = 0;
  for (unsigned k = 1; k <= 22; ++k) {
    std::uint64_t five_k = 1;
    for (unsigned i = 0; i < k; ++i)
      five_k *= 5;
    const std::uint64_t past_bound =
        (~std::uint64_t{0} / five_k + 1) * five_k; // modulo 2^64
    for (const std::uint64_t s :
         {five_k, five_k - 1, five_k + 1, 7 * five_k, 7 * five_k + 2,
          past_bound, past_bound + five_k, past_bound - 1,
          (std::uint64_t{1} << 53) - 1,
          (std::uint64_t{1} << 53) / five_k * five_k}) {
      EXPECT_EQ(checked_detail::is_multiple_of_five_power(s, k),
                s % five_k == 0)
          << s << " and 5^" << k;
      ++compared;
    }
  }
  RecordProperty("compared", compared);
}

TEST(ShortPathChecked, ClearedQuotientsAreTheTwoRoundings) {
#if SSHSUM_HAVE_X87
  const testing::X87PrecisionGuard guard(0x0300); // 64-bit, to nearest
#endif
  testing::Random random{20261213};
  long long divisions = 0, left_by_both = 0, wrong = 0;
  constexpr long long kCount = 8'000'000;
  for (long long i = 0; i < kCount; ++i) {
    const ShortOperation op = testing::random_operation(random);
    if (op.t >= 0)
      continue; // not a division
    ++divisions;
    const auto places = static_cast<unsigned>(-op.t);
    const CheckedQuotient q =
        checked_quotient_64(op.operand, places, kExactPowersOfTen[places]);
    const bool exact_clear = remainder_clears_64(op.operand, places, q.value);
    const std::uint64_t want = oracle(op.operand, places);
    if ((q.clear || exact_clear) && bits_of(q.value) != want)
      ++wrong;
    left_by_both += !q.clear && !exact_clear;
    if (divided(op.operand, places) != want)
      ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  // Only quotients within a 64-bit unit of a midpoint (about one in 2,000)
  // and powers of two are left to the x87 operation.
  EXPECT_LT(left_by_both, divisions / 1000);
  RecordProperty("left", std::to_string(left_by_both));
}

} // namespace
} // namespace sshsum
