// Decimal input conversion against the public corpus in tests/data:
//   decimal_binary64.tsv, double_rounding.tsv: every row, the 53-bit column
//     under the 53-bit precision setting and the 64-bit column under the
//     64-bit one, and the path column.
//   long_path_tokens.txt: every token within one unit in the last place of
//     glibc strtod's correctly rounded value.
#include "input/corpus_tables.hpp"
#include "input/decimal/conversion_path.hpp"
#include "input/decimal/decimal_token.hpp"
#include "input/decimal/text_to_binary64.hpp"
#include "platform/processor_features.hpp"
#if SSHSUM_X86
#include "input/x87_precision_guard.hpp"
#endif

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace sshsum {
namespace {

using Row = testing::CorpusRow;

// long double is the x87 format: strtold rounds to a 64-bit significand.
constexpr bool kX87LongDouble = std::numeric_limits<long double>::digits == 64;
using testing::read_corpus_table;

const char *path_name(ConversionPath p) {
  switch (p) {
  case ConversionPath::integer:
    return "integer";
  case ConversionPath::short_few_digits:
    return "short1";
  case ConversionPath::short_many_digits:
    return "short2";
  case ConversionPath::long_path:
    return "long";
  default:
    return "special";
  }
}

// The conversion of a token, and the path its own stages 1 and 2 choose
// for it (a word such as INF counts as special).
struct Traced {
  Binary64Conversion result;
  ConversionPath path;
};
Traced traced_conversion(const std::string &token, X87Setting setting) {
  const DecimalToken scanned = scan_decimal_token(token.data(), token.size());
  return {text_to_binary64(token.data(), token.size(), setting),
          scanned.form == TokenForm::number
              ? choose_conversion_path(scanned).path
              : ConversionPath::too_large};
}

// Runs every row under one precision setting; returns the mismatches.
int check_table(const std::vector<Row> &rows, X87Setting setting) {
  int failures = 0;
  for (const Row &r : rows) {
    const Traced c = traced_conversion(r.token, setting);
    const std::uint64_t expected =
        setting == kX87Nearest53 ? r.expected_53 : r.expected_64;
    const std::uint64_t got = std::bit_cast<std::uint64_t>(c.result.value);
    if (got != expected || c.result.status != ConversionStatus::ok ||
        r.path != path_name(c.path)) {
      if (++failures <= 10)
        ADD_FAILURE() << r.token << ": got " << std::hex << got << " via "
                      << path_name(c.path) << ", expected " << expected
                      << " via " << r.path;
    }
  }
  return failures;
}

TEST(InputConversionCorpus, PublicTableUnderBothPrecisions) {
  const std::vector<Row> rows = read_corpus_table("decimal_binary64.tsv");
  ASSERT_EQ(rows.size(), 37844u);
  EXPECT_EQ(check_table(rows, kX87Nearest53), 0);
  EXPECT_EQ(check_table(rows, kX87Nearest64), 0);
}

TEST(InputConversionCorpus, DoubleRoundingTableUnderBothPrecisions) {
  const std::vector<Row> rows = read_corpus_table("double_rounding.tsv");
  ASSERT_EQ(rows.size(), 300u);
  for (const Row &r : rows)
    ASSERT_NE(r.expected_53, r.expected_64) << r.token;
  EXPECT_EQ(check_table(rows, kX87Nearest53), 0);
  EXPECT_EQ(check_table(rows, kX87Nearest64), 0);
}

#if SSHSUM_X86
TEST(InputConversionCorpus, ReentrantAcrossThreadsWithTheirOwnSettings) {
  // Two threads convert the same tokens at once, one under each setting,
  // each while its own x87 control word (the word is per thread) holds the
  // other precision. Nothing is shared, so each must see its own column.
  const std::vector<Row> rows = read_corpus_table("double_rounding.tsv");
  ASSERT_FALSE(rows.empty());
  int failures[2] = {0, 0};
  auto work = [&rows](X87Setting setting, int &failed) {
    const testing::X87PrecisionGuard guard(
        setting == kX87Nearest53 ? kX87Precision64 : kX87Precision53);
    for (int round = 0; round < 50; ++round)
      for (const Row &r : rows) {
        const Binary64Conversion c =
            text_to_binary64(r.token.data(), r.token.size(), setting);
        const std::uint64_t expected =
            setting == kX87Nearest53 ? r.expected_53 : r.expected_64;
        failed += std::bit_cast<std::uint64_t>(c.value) != expected;
      }
  };
  std::thread first(work, kX87Nearest53, std::ref(failures[0]));
  std::thread second(work, kX87Nearest64, std::ref(failures[1]));
  first.join();
  second.join();
  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
}
#endif

TEST(InputConversionCorpus, ExampleDataFileUnderBothSettings) {
  // Every value of the example data file. Oracles: glibc strtod (correctly
  // rounded) for the 53-bit setting; for the 64-bit setting glibc strtold
  // (correctly rounded to a 64-bit significand) stored to binary64, which
  // is exactly the double rounding the short path performs, where long
  // double is the x87 format (elsewhere the corpus columns stand in).
  std::ifstream in(std::string(SSHSUM_SOURCE_DIR) + "/examples/Dat/ssh.dat");
  std::vector<std::string> tokens;
  for (std::string token; in >> token;)
    tokens.push_back(token);
  ASSERT_EQ(tokens.size(), 64u * 120u);
  int differ = 0;
  for (const X87Setting setting : {kX87Nearest53, kX87Nearest64}) {
    for (const std::string &token : tokens) {
      const Binary64Conversion c =
          text_to_binary64(token.data(), token.size(), setting);
      const double expected =
          setting == kX87Nearest53
              ? std::strtod(token.c_str(), nullptr)
              : static_cast<double>(std::strtold(token.c_str(), nullptr));
      if (setting == kX87Nearest53 || kX87LongDouble) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(c.value),
                  std::bit_cast<std::uint64_t>(expected))
            << token;
      }
      if (setting == kX87Nearest64)
        differ += std::strtod(token.c_str(), nullptr) != c.value;
    }
  }
  // The file holds 7.9780335 and at least seven more values chosen to round
  // differently (random values may add a few).
  EXPECT_GE(differ, 8);
}

// glibc strtod, correctly rounded; the corpus tokens use only "e"/"E".
double correctly_rounded(const std::string &token) {
  return std::strtod(token.c_str(), nullptr);
}

TEST(InputConversionCorpus, LongPathTokensWithinOneUnit) {
  const std::vector<std::string> tokens =
      testing::read_corpus_lines("long_path_tokens.txt");
  ASSERT_EQ(tokens.size(), 7727u);

  // The long path is integer arithmetic: same under both settings.
  for (const X87Setting setting : {kX87Nearest53, kX87Nearest64}) {
    int failures = 0, off_by_one = 0;
    for (const std::string &token : tokens) {
      const Traced c = traced_conversion(token, setting);
      // All corpus tokens are positive, so the bit patterns are ordered
      // like the values, and one step past the largest finite value is
      // infinity, one step below the smallest subnormal is +0.
      const auto got = std::bit_cast<std::int64_t>(c.result.value);
      const auto want = std::bit_cast<std::int64_t>(correctly_rounded(token));
      const std::int64_t distance = got > want ? got - want : want - got;
      off_by_one += distance == 1;
      const bool infinite = std::isinf(c.result.value);
      const bool ok = c.path == ConversionPath::long_path ||
                      (c.path == ConversionPath::too_large && infinite) ||
                      (c.path == ConversionPath::zero && got == 0);
      if (!ok || distance > 1 ||
          c.result.status !=
              (infinite ? ConversionStatus::too_large : ConversionStatus::ok)) {
        if (++failures <= 10)
          ADD_FAILURE() << token << ": got " << c.result.value << " status "
                        << static_cast<int>(c.result.status) << ", strtod "
                        << correctly_rounded(token);
      }
    }
    EXPECT_EQ(failures, 0);
    // Not a requirement, a sanity figure: the off-by-one results are rare.
    EXPECT_LT(off_by_one, 100);
    RecordProperty("off_by_one", off_by_one);
  }
}

} // namespace
} // namespace sshsum
