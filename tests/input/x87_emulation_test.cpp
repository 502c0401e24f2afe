// The x87 operation in integer arithmetic.
//   - On any processor: worked examples (exact arithmetic, Python
//     fractions), and the corpus's 53-bit and 64-bit columns for every
//     corpus token that takes the short path.
//   - On x86, bit for bit against the real x87 unit: every corpus token that
//     takes the short path, and edge operands, under both settings of a
//     run; random operations, 10^7 under each.
#include "input/corpus_tables.hpp"
#include "input/decimal/conversion_path.hpp"
#include "input/decimal/decimal_token.hpp"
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
#include <optional>
#include <string>
#include <vector>

namespace sshsum {
namespace {

std::uint64_t emulated(ShortOperation op, X87Setting setting) {
  return bits_of(scale_by_power_of_ten_emulated(op.operand, op.t, setting));
}

constexpr std::array<X87Setting, 2> kRunSettings = {kX87Nearest53,
                                                    kX87Nearest64};

std::string setting_name(X87Setting s) {
  return s == kX87Nearest53 ? "53-bit" : "64-bit";
}

// The operation the conversion makes for a token, when it takes the short
// path (and is not t = 0, where the operand is the result). The sign is
// left to the caller.
std::optional<ShortOperation> short_operation_of(const std::string &text) {
  const DecimalToken token = scan_decimal_token(text.data(), text.size());
  if (token.form != TokenForm::number)
    return std::nullopt;
  const PathChoice choice = choose_conversion_path(token);
  const int t = static_cast<int>(choice.t);
  if (choice.path == ConversionPath::short_few_digits)
    return few_digits_operation(token.lead, static_cast<int>(token.digits), t);
  if (choice.path == ConversionPath::short_many_digits && t != 0)
    return exact_long_operation(kept_digits_value(token), t);
  return std::nullopt;
}

TEST(ShortPathEmulated, WorkedExamples) {
  struct Case {
    double operand;
    int t;
    X87Setting setting;
    std::uint64_t bits;
  };
  const Case cases[] = {
      // 79780335 / 10^7: once to 53 bits, and to 64 then 53 bits.
      {79780335, -7, kX87Nearest53, 0x401FE9819D2391D5},
      {79780335, -7, kX87Nearest64, 0x401FE9819D2391D6},
      // 1 / 10 = 0x1.999...9|99...p-4: the bits after the 53rd are
      // 1001 1001 ..., so both widths round up to ...999A.
      {1, -1, kX87Nearest53, 0x3FB999999999999A},
      {1, -1, kX87Nearest64, 0x3FB999999999999A},
      // Exact results that fit the width: no rounding changes them.
      {125, -3, kX87Nearest64, 0x3FC0000000000000}, // 0.125
      {3, 22, kX87Nearest53, 0x449969368974C05B},   // 3e22 = 3 * 5^22 * 2^22
  };
  for (const Case &c : cases)
    EXPECT_EQ(emulated({c.operand, c.t}, c.setting), c.bits)
        << c.operand << "e" << c.t << " " << setting_name(c.setting);
}

TEST(ShortPathEmulated, CorpusColumnsOfShortPathTokens) {
  // The corpus gives each token's value under the 53-bit and the 64-bit
  // setting, both to nearest.
  int compared = 0;
  for (const char *table : {"decimal_binary64.tsv", "double_rounding.tsv"}) {
    for (const testing::CorpusRow &r : testing::read_corpus_table(table)) {
      const std::optional<ShortOperation> op = short_operation_of(r.token);
      if (!op)
        continue;
      const std::uint64_t sign = r.token[0] == '-' ? kBinary64Sign : 0;
      ASSERT_EQ(emulated(*op, kX87Nearest53) | sign, r.expected_53) << r.token;
      ASSERT_EQ(emulated(*op, kX87Nearest64) | sign, r.expected_64) << r.token;
      ++compared;
    }
  }
  EXPECT_GT(compared, 10000);
  RecordProperty("short_path_tokens", compared);
}

#if SSHSUM_HAVE_X87

std::vector<std::string> corpus_tokens() {
  std::vector<std::string> tokens;
  for (const char *table : {"decimal_binary64.tsv", "double_rounding.tsv"})
    for (const testing::CorpusRow &r : testing::read_corpus_table(table))
      tokens.push_back(r.token);
  for (const std::string &token :
       testing::read_corpus_lines("long_path_tokens.txt"))
    tokens.push_back(token);
  std::ifstream data(std::string(SSHSUM_SOURCE_DIR) + "/examples/Dat/ssh.dat");
  for (std::string token; data >> token;)
    tokens.push_back(token);
  return tokens;
}

std::uint64_t in_x87(ShortOperation op, X87Setting setting) {
  return bits_of(x87_operation(op.operand, op.t, setting));
}

// Compares one operation under one setting; reports the first few
// differences of a test.
int compare(ShortOperation op, X87Setting setting, int &failures) {
  const std::uint64_t want = in_x87(op, setting);
  const std::uint64_t got = emulated(op, setting);
  if (got != want && ++failures <= 10)
    ADD_FAILURE() << op.operand << " 10^" << op.t << " "
                  << setting_name(setting) << ": emulated " << std::hex << got
                  << ", x87 " << want;
  return 1;
}

TEST(ShortPathEmulated, MatchesTheX87OnCorpusTokens) {
  // Here the thread's control word differs from the 64-bit setting: the
  // x87 operation loads the setting for itself.
  const std::vector<std::string> tokens = corpus_tokens();
  ASSERT_GT(tokens.size(), 50000u);
  int operations = 0, compared = 0, failures = 0;
  for (const std::string &token : tokens) {
    const std::optional<ShortOperation> op = short_operation_of(token);
    if (!op)
      continue;
    ++operations;
    for (const X87Setting setting : kRunSettings)
      compared += compare(*op, setting, failures);
    // The conversion's own dispatch (binary64 arithmetic for 53 bits to
    // nearest) gives the x87 result too.
    for (const X87Setting setting : kRunSettings)
      EXPECT_EQ(bits_of(scale_by_power_of_ten(*op, setting)),
                in_x87(*op, setting))
          << token;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(operations, 20000);
  RecordProperty("short_path_tokens", operations);
  RecordProperty("comparisons", compared);
}

// Operands at the edges of the short path's range and operands whose
// product or quotient lies just below or just above a power of two, where
// the roundings carry into the next binade.
std::vector<ShortOperation> edge_operations() {
  std::vector<double> operands = {1,
                                  2,
                                  3,
                                  7,
                                  9,
                                  53687091,
                                  4503599627370495.0, // 2^52 - 1
                                  4503599627370496.0,
                                  4503599627370497.0,
                                  9007199254740991.0, // 2^53 - 1
                                  9007199254740992.0,
                                  9999999999999998.0, // even, 16 digits
                                  2384185791015625.0, // 5^22
                                  2384185791015624.0, // 5^22 - 1
                                  std::ldexp(1.0, 89),
                                  1e22,
                                  std::ldexp(9007199254740991.0, 36)};
  std::vector<ShortOperation> ops;
  for (const double operand : operands)
    for (int t = -22; t <= 22; ++t)
      ops.push_back({operand, t});
  // Multiplication: s * 5^t = 2^L - d (0 <= d < 5^t) just below 2^L, and
  // the next operand just above: s = floor(2^L / 5^t), kept with its
  // remainder as L grows (s doubles, plus one when the doubled remainder
  // reaches 5^t).
  for (int t = 1; t <= 22; ++t) {
    std::uint64_t five = 1;
    for (int i = 0; i < t; ++i)
      five *= 5;
    std::uint64_t s = 0, r = 1; // 2^0 = 0 * 5^t + 1
    while (s < (std::uint64_t{1} << 53) - 1) {
      if (s != 0) {
        ops.push_back({static_cast<double>(s), t});
        ops.push_back({static_cast<double>(s + 1), t});
      }
      s *= 2;
      r *= 2;
      if (r >= five) {
        r -= five;
        ++s;
      }
    }
  }
  // Division: s / 10^k near 2^n * 2^-k for s = 5^k * 2^n (+-1).
  for (int k = 1; k <= 22; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i)
      five *= 5;
    for (std::uint64_t s = five; s < (std::uint64_t{1} << 53) / 2; s *= 2) {
      ops.push_back({static_cast<double>(s - 1), -k});
      ops.push_back({static_cast<double>(s + 1), -k});
    }
  }
  // Division: quotients that are a short binary fraction I / 2^j plus or
  // minus a tail c / (5^k 2^j) far below it: s 2^j = I 5^k + c, that is
  // s = c 2^-j (mod 5^k), for s from 2^52 to 2^53. As j runs, I takes every
  // length, so for each width the tail lies just below the round bit or
  // below an exact midpoint, where only the remainder tells the direction.
  for (int k = 1; k <= 22; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i)
      five *= 5;
    // x / 2 modulo 5^k (5^k is odd).
    const auto half = [five](std::uint64_t x) {
      return x % 2 == 0 ? x / 2 : x / 2 + five / 2 + 1;
    };
    for (const std::uint64_t c : {std::uint64_t{1}, std::uint64_t{2},
                                  std::uint64_t{3}, five - 1, five - 2}) {
      std::uint64_t s0 = c % five; // c * 2^-j modulo 5^k
      for (int j = 0; j <= 90; ++j, s0 = half(s0)) {
        constexpr std::uint64_t low = std::uint64_t{1} << 52;
        const std::uint64_t first = s0 + (low - s0 + five - 1) / five * five;
        const std::uint64_t count = low / five; // multiples of 5^k in range
        for (std::uint64_t m = 0; m < 8 && m <= count; ++m) {
          const std::uint64_t s = first + (count * m / 8) * five;
          if (s < 2 * low)
            ops.push_back({static_cast<double>(s), -k});
        }
      }
    }
  }
  return ops;
}

TEST(ShortPathEmulated, MatchesTheX87OnEdgeOperands) {
  int compared = 0, failures = 0;
  for (const ShortOperation &op : edge_operations())
    for (const X87Setting setting : kRunSettings)
      compared += compare(op, setting, failures);
  EXPECT_EQ(failures, 0);
  RecordProperty("comparisons", compared);
}

TEST(ShortPathEmulated, MatchesTheX87OnRandomOperations) {
  // The thread's control word is set to each setting in turn, so the x87
  // operation runs without loading it.
  long long compared = 0;
  int failures = 0;
  testing::Random random{20261212};
  for (const X87Setting setting : kRunSettings) {
    const int count = 10'000'000;
    const testing::X87PrecisionGuard guard(
        static_cast<std::uint16_t>(x87_control_bits(setting) & 0x0300),
        static_cast<std::uint16_t>(x87_control_bits(setting) & 0x0C00));
    for (int i = 0; i < count; ++i)
      compared += compare(testing::random_operation(random), setting, failures);
  }
  EXPECT_EQ(failures, 0);
  RecordProperty("comparisons", std::to_string(compared));
}

#endif

} // namespace
} // namespace sshsum
