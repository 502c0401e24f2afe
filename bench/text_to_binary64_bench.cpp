// text_to_binary64 against glibc strtod and fast_float::from_chars on the
// same token sets:
//   Dataset: tokens like the data file's values, 6 to 9 significant digits.
//   Digits17: 17 significant digits, as printed to round-trip a binary64.
//   LongPath: 17 to 20 digits with exponents across the whole range.
// Each iteration converts the whole set; items/s is tokens per second.
// The short path's one operation alone, in the x87 unit and in the integer
// emulation, on the operations of the Dataset set (ShortPath*).
#include "input/decimal/conversion_path.hpp"
#include "input/decimal/decimal_token.hpp"
#include "input/decimal/scale_by_power_of_ten.hpp"
#include "input/decimal/short_path.hpp"
#include "input/decimal/text_to_binary64.hpp"

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace sshsum;

struct TokenSet {
  std::string buffer;             // tokens, each followed by a NUL
  std::vector<std::size_t> start; // offsets into buffer
  std::vector<std::size_t> length;

  void add(const std::string &token) {
    start.push_back(buffer.size());
    length.push_back(token.size());
    buffer += token;
    buffer += '\0';
  }
};

constexpr int kTokens = 4096;

std::string format(const char *fmt, int digits, double value) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, digits, value);
  return text;
}

// Values of a few metres or less, mixed signs, 6 to 9 significant digits in
// plain decimal form ("-0.12345678", "7.9780335").
TokenSet dataset_tokens() {
  TokenSet set;
  std::mt19937_64 rng(20261211);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> digits(6, 9);
  std::uniform_int_distribution<int> magnitude(-2, 0);
  while (static_cast<int>(set.start.size()) < kTokens) {
    const double value = unit(rng) * 2.0 * std::pow(10.0, magnitude(rng));
    const int d = digits(rng);
    const int exponent =
        static_cast<int>(std::floor(std::log10(std::fabs(value))));
    set.add(format("%.*f", std::max(0, d - 1 - exponent), value));
  }
  return set;
}

TokenSet digits17_tokens() {
  TokenSet set;
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-20, 20);
  for (int i = 0; i < kTokens; ++i)
    set.add(format("%.*e", 16, unit(rng) * std::pow(10.0, exponent(rng))));
  return set;
}

TokenSet long_path_tokens() {
  TokenSet set;
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::uniform_int_distribution<int> digits(16, 19);
  for (int i = 0; i < kTokens; ++i)
    set.add(
        format("%.*e", digits(rng), unit(rng) * std::pow(10.0, exponent(rng))));
  return set;
}

const TokenSet &token_set(int which) {
  static const TokenSet sets[] = {dataset_tokens(), digits17_tokens(),
                                  long_path_tokens()};
  return sets[which];
}

void convert_all(benchmark::State &state, X87Setting setting) {
  const TokenSet &set = token_set(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::size_t i = 0; i < set.start.size(); ++i) {
      const auto r = text_to_binary64(set.buffer.data() + set.start[i],
                                      set.length[i], setting);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * set.start.size());
}

// Under the 53-bit precision setting: the first reading of the data.
void BM_text_to_binary64(benchmark::State &state) {
  convert_all(state, kX87Nearest53);
}

// Under the 64-bit precision setting (the second reading), where the short
// path runs in the x87 unit.
void BM_text_to_binary64_x87_64(benchmark::State &state) {
  convert_all(state, kX87Nearest64);
}

// The short-path operations of the Dataset tokens.
const std::vector<ShortOperation> &short_operations() {
  static const std::vector<ShortOperation> ops = [] {
    const TokenSet &set = token_set(0);
    std::vector<ShortOperation> v;
    for (std::size_t i = 0; i < set.start.size(); ++i) {
      const DecimalToken token =
          scan_decimal_token(set.buffer.data() + set.start[i], set.length[i]);
      const PathChoice choice = choose_conversion_path(token);
      if (choice.path == ConversionPath::short_few_digits)
        v.push_back(few_digits_operation(token.lead,
                                         static_cast<int>(token.digits),
                                         static_cast<int>(choice.t)));
    }
    return v;
  }();
  return ops;
}

// Argument: the precision, 53 or 64 bits (rounding to nearest).
X87Setting nearest(std::int64_t bits) {
  return bits == 53 ? kX87Nearest53 : kX87Nearest64;
}

#if SSHSUM_HAVE_X87
void BM_ShortPathX87(benchmark::State &state) {
  const auto &ops = short_operations();
  const X87Setting setting = nearest(state.range(0));
  for (auto _ : state)
    for (const ShortOperation &op : ops)
      benchmark::DoNotOptimize(x87_operation(op.operand, op.t, setting));
  state.SetItemsProcessed(state.iterations() * ops.size());
}
BENCHMARK(BM_ShortPathX87)->Arg(53)->Arg(64)->ArgName("bits");
#endif

void BM_ShortPathEmulated(benchmark::State &state) {
  const auto &ops = short_operations();
  const X87Setting setting = nearest(state.range(0));
  for (auto _ : state)
    for (const ShortOperation &op : ops)
      benchmark::DoNotOptimize(
          scale_by_power_of_ten_emulated(op.operand, op.t, setting));
  state.SetItemsProcessed(state.iterations() * ops.size());
}
BENCHMARK(BM_ShortPathEmulated)->Arg(53)->Arg(64)->ArgName("bits");

void BM_strtod(benchmark::State &state) {
  const TokenSet &set = token_set(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::size_t i = 0; i < set.start.size(); ++i) {
      const double v = std::strtod(set.buffer.data() + set.start[i], nullptr);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * set.start.size());
}

void BM_fast_float(benchmark::State &state) {
  const TokenSet &set = token_set(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::size_t i = 0; i < set.start.size(); ++i) {
      const char *first = set.buffer.data() + set.start[i];
      double v;
      const auto r = fast_float::from_chars(first, first + set.length[i], v);
      benchmark::DoNotOptimize(r);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * set.start.size());
}

// Argument: 0 = Dataset, 1 = Digits17, 2 = LongPath.
BENCHMARK(BM_text_to_binary64)->DenseRange(0, 2)->ArgName("set");
BENCHMARK(BM_text_to_binary64_x87_64)->DenseRange(0, 2)->ArgName("set");
BENCHMARK(BM_strtod)->DenseRange(0, 2)->ArgName("set");
BENCHMARK(BM_fast_float)->DenseRange(0, 2)->ArgName("set");

} // namespace
