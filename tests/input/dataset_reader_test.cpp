// The dataset reader over in-memory files. Each case gives the text of a
// whole file and the outcome worked out by hand: the error number, and the
// 120 elements of record column 1 (the remaining 63 reads take filler lines
// of "120*1", so columns 2..64 must be all 1 after a complete run). Every
// case is read twice, in one piece through a large buffer and in chunks of
// a few bytes through a tiny one, and must give the same bits both times
// (so a short read is never taken for the end of the file: a line feed
// added after one would split a line in two).

#include "input/dataset_reader.hpp"
#include "input/list_read.hpp"
#include "io/units.hpp"
#include "platform/processor_features.hpp"

#include "../../fuzz/reader_fuzz_check.hpp"
#if SSHSUM_X86
#include "input/x87_precision_guard.hpp"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sshsum {
namespace {

using fuzzing::MemorySource;
using fuzzing::read_memory_dataset;
using fuzzing::ReaderOutcome;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 63 filler reads, each one line of 120 ones.
std::string filler(int lines = 63, const char *end = "\n") {
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += std::string("120*1") + end;
  return text;
}

// The expected column: `head`, then `tail` up to element 120.
std::vector<double> column(std::vector<double> head, double tail = 7.0) {
  head.resize(kValuesPerRecord, tail);
  return head;
}

// "v v v ... v" with n values.
std::string values(int n, const char *v = "1") {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += std::string(i ? " " : "") + v;
  return text;
}

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

struct ReaderCase {
  const char *name;
  std::string text;
  int error;
  std::vector<double> column1; // empty: not checked
};

ReaderOutcome read_both_ways(const std::string &text) {
  const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
  ReaderOutcome whole = read_memory_dataset({data, text.size()}, 1 << 16);
  const ReaderOutcome chunked =
      read_memory_dataset({data, text.size(), 0, 3}, 3);
  EXPECT_TRUE(fuzzing::same_outcome(whole, chunked));
  const ReaderOutcome scanned =
      fuzzing::read_memory_dataset_scanned({data, text.size()}, 1 << 16);
  EXPECT_TRUE(fuzzing::same_outcome(whole, scanned));
  return whole;
}

void check_case(const ReaderCase &c) {
  SCOPED_TRACE(c.name);
  const ReaderOutcome got = read_both_ways(c.text);
  EXPECT_EQ(got.error, c.error);
  for (std::size_t k = 0; k < c.column1.size(); ++k) {
    const double want = c.column1[k];
    const double have = got.array->at(static_cast<int>(k) + 1, 1);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(have)) << "element " << k + 1;
    else
      EXPECT_EQ(bits(have), bits(want))
          << "element " << k + 1 << ": " << have << " instead of " << want;
  }
  if (c.error == 0) {
    for (int j = 2; j <= kRecordCount; ++j)
      for (int i = 1; i <= kValuesPerRecord; ++i)
        ASSERT_EQ(got.array->at(i, j), 1.0) << "(" << i << ", " << j << ")";
  }
}

TEST(ReaderTable, SeparatorsRecordsRepeatsAndErrors) {
  const std::string f = filler();
  const std::vector<ReaderCase> cases = {
      // Separators: blanks, tabs, one comma with blanks around it.
      {"blanks", "1 2 3 117*7\n" + f, 0, column({1, 2, 3})},
      {"commas tabs blanks", "1,2\t3   4 , 5\t,\t6 114*7\n" + f, 0,
       column({1, 2, 3, 4, 5, 6})},
      {"split over lines with blank lines", "1 2\n\n   \n\t\n3\n4 116*7\n" + f,
       0, column({1, 2, 3, 4})},
      {"1 000 is two values", "1 000 118*7\n" + f, 0, column({1, 0})},
      // Null values.
      {"comma first in a read", ",1.0 118*7\n" + f, 0, column({0, 1})},
      {"comma after a blank line at the start", "\n  ,1.0 118*7\n" + f, 0,
       column({0, 1})},
      {"two commas", "1.0,,2.0 117*7\n" + f, 0, column({1, 0, 2})},
      {"three commas", "1.0,,,2.0 116*7\n" + f, 0, column({1, 0, 0, 2})},
      {"commas with blanks", "1.0 , , 2.0 117*7\n" + f, 0, column({1, 0, 2})},
      {"line end then comma", "1.0\n,2.0 118*7\n" + f, 0, column({1, 2})},
      {"comma, line end, comma", "1.0,\n,2.0 117*7\n" + f, 0,
       column({1, 0, 2})},
      {"two commas, line end, comma", "1,,\n,5 116*7\n" + f, 0,
       column({1, 0, 0, 5})},
      {"line end then two commas", "1\n,,5 117*7\n" + f, 0, column({1, 0, 5})},
      // Repeat counts.
      {"3*2.5", "3*2.5 117*7\n" + f, 0, column({2.5, 2.5, 2.5})},
      {"3* then blank", "3* 117*7\n" + f, 0, column({0, 0, 0})},
      {"3* then comma", "4,3*,116*7\n" + f, 0, column({4, 0, 0, 0})},
      {"3* at the end of a line", "3*\n117*7\n" + f, 0, column({0, 0, 0})},
      {"0* acts as 1", "0*2.5 119*7\n" + f, 0, column({2.5})},
      {"negative count acts as 1", "-5*2.5 119*7\n" + f, 0, column({2.5})},
      {"200*0 stops at the read's end", "200*0\n" + f, 0, column({}, 0.0)},
      {"largest count", "2147483647*3\n" + f, 0, column({}, 3.0)},
      {"count beyond 32 bits", "2147483648*3\n" + f, 64, {}},
      {"count not an integer", "1.5*2\n" + f, 64, {}},
      {"lone asterisk", "*2\n" + f, 59, {}},
      {"repeat of a repeat", "3*4*5\n" + f, 59, {}},
      // Slash.
      {"slash ends the read", "1.0 2.0 / 9 9\n" + f, 0, column({1, 2}, 0)},
      {"slash after a repeat", "2*5/\n" + f, 0, column({5, 5}, 0)},
      // Line ends.
      {"CR LF", "1 2\r\n3 117*7\r\n" + filler(63, "\r\n"), 0,
       column({1, 2, 3})},
      {"CR CR LF", "1 2\r\r\n3 117*7\r\r\n" + filler(63, "\r\r\n"), 0,
       column({1, 2, 3})},
      {"CR inside a line is a blank before a value", "1 \r2 \r\r 118*7\n" + f,
       0, column({1, 2})},
      {"CR only: one record", "1 \r2 \r118*7 \r", 24, column({1, 2})},
      {"CR only: number then CR", "1.0\r2.0\r", 59, column({}, 0)},
      {"last line without LF", "120*7\n" + filler(62) + "120*1", 0, column({})},
      {"last line ends in CRs without LF", "120*7\n" + filler(62) + "120*1\r",
       0, column({})},
      // The end of a read: the rest of its line is never looked at.
      {"121st value never looked at", values(120, "7") + " abc ;;\n" + f, 0,
       column({})},
      {"1.5abc as the 120th token", values(119, "7") + " 1.5abc\n" + f, 59,
       column(std::vector<double>(119, 7.0), 0)},
      {"all values on one line", values(7680, "7") + "\n", 24, column({})},
      // Ends of file.
      {"empty file", "", 24, column({}, 0)},
      {"too few values", "1 2 3\n", 24, column({1, 2, 3}, 0)},
      {"file ends before the last read", "120*7\n" + filler(62), 24,
       column({})},
      // Byte rules.
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "1.0 119*7\n" +
           f,
       59, column({}, 0)},
      {"sign apart from its digits", "- 1\n" + f, 59, {}},
      {"semicolon", "1.0;2.0\n" + f, 59, {}},
      {"trailing exponent sign", "1 1.0E-\n" + f, 59, column({1}, 0)},
      {"lone point", ".\n" + f, 59, {}},
      {"two points", "1.2.3\n" + f, 59, {}},
      {"two signs", "+-1\n" + f, 59, {}},
      {"NUL byte",
       std::string("1", 1) + std::string("\0", 1) + "\n" + f,
       59,
       {}},
      {"1.0E400 refused", "1E400\n" + f, 64, {}},
      // Logical and quoted items.
      {"logical T", "T\n" + f, 64, {}},
      {"logical .TRUE.", "2 .TRUE.\n" + f, 64, column({2}, 0)},
      {"quoted item", "'1.0'\n" + f, 64, {}},
      {"quoted item over a line end", "5 'it''s\n over' 1\n" + f, 64,
       column({5}, 0)},
      {"file ends inside a quoted item", "5 \"ab\"\"\nc", 59, column({5}, 0)},
      // Pairs.
      {"pair", "(1.5, 2.5) 119*7\n" + f, 0, column({1.5})},
      {"pair over lines", "( 1.5 ,\n +2.5E3\n ) 119*7\n" + f, 0, column({1.5})},
      {"repeated pair", "3*(1.5,2.5) 117*7\n" + f, 0, column({1.5, 1.5, 1.5})},
      {"pair with a word", "(1.5,-inf) 119*7\n" + f, 0, column({1.5})},
      {"sign after the exponent letter of y", "(1.5, 2.5E-3)\n" + f, 59,
       column({1.5}, 0)},
      {"pair without y", "(1.5)\n" + f, 59, column({1.5}, 0)},
      {"nested parenthesis", "((1,2))\n" + f, 59, {}},
      {"closing parenthesis alone", "1 )\n" + f, 59, column({1}, 0)},
      {"pair of a logical", "(T,1)\n" + f, 64, {}},
      // Values that every correct conversion gives.
      {"exact values", "-0 0.5 -2.25 1e3 1d2 1Q2 +.5 100. 112*7\n" + f, 0,
       column({-0.0, 0.5, -2.25, 1000, 100, 100, 0.5, 100})},
      {"infinities and NaN", "Infinity -INF nan +NaN 116*7\n" + f, 0,
       column({kInf, -kInf, kNaN, kNaN})},
      {"extremes", "4.9E-324 1E-400 -1E-400 117*7\n" + f, 0,
       column({std::numeric_limits<double>::denorm_min(), 0.0, -0.0})},
      {"longest words", "+INFINITY -iNfInItY 118*7\n" + f, 0,
       column({kInf, -kInf})},
      {"INFINITE refused", "INFINITE\n" + f, 64, {}},
  };
  for (const ReaderCase &c : cases)
    check_case(c);
}

// Forms a plain strtod reads otherwise: an exponent sign without its
// letter, a letter without digits, and tokens that pass the byte rules but
// not the form.
TEST(ReaderTable, ConversionForms) {
  const std::string f = filler();
  const std::vector<ReaderCase> cases = {
      {"exponent forms", "1.0-5 1E -.5E-3 1+2 116*7\n" + f, 0,
       column({std::strtod("1e-5", nullptr), 1, -0.0005, 100})},
      {"NaN(1) is a word", "NaN(1)\n" + f, 64, {}},
      {"1E5. passes the byte rules", "1E5.\n" + f, 64, {}},
      {"1+2+3 passes the byte rules", "1+2+3\n" + f, 64, {}},
  };
  for (const ReaderCase &c : cases)
    check_case(c);
}

// The x87 setting reaches every number of every read, in every form a read
// takes it. 7.9780335 = 79780335 / 10^7 rounds once to 0x401FE9819D2391D5
// under the 53-bit setting and twice (to 64 bits, then 53) to
// 0x401FE9819D2391D6 under the 64-bit one (exact arithmetic).
std::string every_form_of_one_value() {
  std::string text;
  for (int j = 0; j < kRecordCount; ++j)
    text += "7.9780335 79780335e-7 7.97803350000000000 2*7.9780335 "
            "(7.9780335, 1) 114*7.9780335\n";
  return text;
}

int elements_other_than(const DatasetArray &array, std::uint64_t want) {
  int other = 0;
  for (int j = 1; j <= kRecordCount; ++j)
    for (int i = 1; i <= kValuesPerRecord; ++i)
      other += bits(array.at(i, j)) != want;
  return other;
}

TEST(ReaderTable, EveryNumberFollowsTheSetting) {
  const std::string text = every_form_of_one_value();
  const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
  const ReaderOutcome once =
      read_memory_dataset({data, text.size()}, 1 << 16, kX87Nearest53);
  ASSERT_EQ(once.error, 0);
  EXPECT_EQ(elements_other_than(*once.array, 0x401FE9819D2391D5), 0);
  const ReaderOutcome twice =
      read_memory_dataset({data, text.size()}, 1 << 16, kX87Nearest64);
  ASSERT_EQ(twice.error, 0);
  EXPECT_EQ(elements_other_than(*twice.array, 0x401FE9819D2391D6), 0);
}

// A read stores each value as it goes: the values before an error stay,
// reads before the failing one are complete.
TEST(ReaderTable, ValuesBeforeAnErrorStay) {
  const std::string text = "120*2\n" + values(50, "3") + " x\n";
  const ReaderOutcome got = read_both_ways(text);
  EXPECT_EQ(got.error, 59);
  for (int i = 1; i <= 120; ++i) {
    EXPECT_EQ(got.array->at(i, 1), 2.0);
    EXPECT_EQ(got.array->at(i, 2), i <= 50 ? 3.0 : 0.0);
  }
  EXPECT_EQ(got.array->at(1, 3), 0.0);
}

// Plain numbers whose end is in the buffer take a direct lane past the
// byte-by-byte scan; it must give exactly what the scan gives: the error,
// every element stored (bit for bit, under both x87 precisions) and where
// the next item starts. Each text is read with the lane and without it, in
// one piece and through buffers of every size from 2 bytes up, so that
// tokens and their ends meet the end of the buffered bytes at every offset.
void expect_lane_agrees(const std::string &text,
                        const std::vector<std::size_t> &blocks,
                        X87Setting setting) {
  const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
  const ReaderOutcome scanned = fuzzing::read_memory_dataset_scanned(
      {data, text.size()}, 1 << 16, setting);
  for (const std::size_t block : blocks) {
    const ReaderOutcome fast =
        read_memory_dataset({data, text.size()}, block, setting);
    ASSERT_TRUE(fuzzing::same_outcome(fast, scanned))
        << "block " << block << ": error " << fast.error << " against "
        << scanned.error << " reading\n"
        << text.substr(0, 300);
  }
}

TEST(ReaderFastLane, TokensAtEveryBufferOffset) {
  // Tokens the lane takes, and tokens next to it that it must leave to the
  // scan: exponents, CRs inside and before the line end, repeat counts,
  // words, pairs, byte-rule errors after a valid start, a last line
  // without its line feed.
  const std::vector<std::string> lines = {
      "12345.125 -0.5 +.5 5. 1e 1E+2 1.0-5 1+5 2d3 7Q-1 0.000 -0 00012 119*1",
      "1,2 ,3, ,4/",
      "1,,2,3 ,,4 ,5, 6,\n,7,(8,9),10 11 107*1",
      "1\r2 3",
      "1 2\r\r\n3 4\r\n5 115*6",
      "3*2.5 2*,4*-1.25 4* 107*9",
      "(1.5, 2.5) 1.5 INF -nan 1.0E400",
      "1.5 2.5 1.5abc",
      "1.5 2.5 1.5E-",
      "1.5 2.5 1.5.5",
      "0.1234567890123456 12345678901234567 1.000000000000000111 1e-400",
      "9007199254740993 4503599627370496.5 7.9780335 7.97803350000000000",
      "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 100*0.125",
  };
  std::vector<std::size_t> blocks{1 << 16};
  for (std::size_t block = 2; block <= 48; ++block)
    blocks.push_back(block);
  for (const std::string &line : lines) {
    SCOPED_TRACE(line);
    for (const X87Setting setting : {kX87Nearest53, kX87Nearest64}) {
      expect_lane_agrees(line + "\n" + filler(), blocks, setting);
      // No line feed at the end of the file.
      expect_lane_agrees(line, blocks, setting);
    }
  }
}

// Random files: mostly numbers of every plain shape, with now and then a
// byte that the lane must not take (a CR, "*", a letter, a quote, a NUL, a
// second point or sign), and separators of every kind between them.
TEST(ReaderFastLane, RandomFilesAgreeWithTheScan) {
  std::mt19937_64 rng(20261213);
  const auto pick = [&rng](std::size_t n) {
    return static_cast<std::size_t>(rng() % n);
  };
  const std::string odd_bytes[] = {
      "\r", "*", "I", "n",  "x", "'",  std::string(1, '\0'),
      ".",  "+", "-", "E",  "(", ")",  "T",
      ",",  "/", " ", "\n", "q", "\t", "\xEF"};
  const std::string separators[] = {" ",    " ",  " ",    ",",  " , ",
                                    "\t",   "\n", "\r\n", "  ", ",\n",
                                    "\n\n", ",,", ", , "};
  const auto digits = [&](std::size_t n) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i)
      d += static_cast<char>('0' + pick(10));
    return d;
  };
  // A valid number of a random shape; one in `odds` gets an odd byte.
  const auto number = [&](std::size_t odds) {
    std::string t;
    if (pick(3) == 0)
      t += "+-"[pick(2)];
    const std::size_t whole = pick(4) == 0 ? pick(20) : pick(6);
    t += digits(whole);
    if (whole == 0 || pick(3) != 0)
      t += "." + digits((whole == 0) + (pick(3) == 0 ? pick(20) : pick(9)));
    switch (pick(8)) {
    case 0:
      t += "eEdDqQ"[pick(6)];
      if (pick(2) == 0)
        t += std::string(1, "+-"[pick(2)]) + digits(1 + pick(2));
      else
        t += digits(pick(3));
      break;
    case 1:
      t += std::string(1, "+-"[pick(2)]) + digits(1 + pick(2));
      break;
    default:
      break;
    }
    if (pick(odds) == 0)
      t.insert(pick(t.size() + 1), odd_bytes[pick(std::size(odd_bytes))]);
    return t;
  };
  for (int file = 0; file < 60; ++file) {
    // Most files run deep or to their end; a few end early on an error.
    const std::size_t odds = file % 3 == 0 ? 30 : 3000;
    std::string text;
    const std::size_t tokens = 1000 + pick(8000);
    for (std::size_t i = 0; i < tokens; ++i) {
      text += number(odds);
      text += separators[pick(std::size(separators))];
    }
    for (const X87Setting setting : {kX87Nearest53, kX87Nearest64})
      expect_lane_agrees(text, {1 << 16, 2 + pick(30), 2 + pick(30)}, setting);
  }
}

// A source that fails: 39, whatever point of a record it fails at.
TEST(ReaderTable, FailingReadIsError39) {
  const std::string text = "120*2\n" + filler();
  for (std::size_t fail_at : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
    const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
    const ReaderOutcome got =
        read_memory_dataset({data, text.size(), 0, 1, fail_at}, 4);
    EXPECT_EQ(got.error, 39) << fail_at;
  }
}

// The first block of the buffer cannot be allocated: 41. (Under ASan an
// allocation this large stops the process instead of failing.)
TEST(ReaderTable, NoMemoryForTheBufferIsError41) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "ASan does not let an allocation fail";
#else
  const std::string text = "120*2\n";
  MemorySource source{reinterpret_cast<const std::uint8_t *>(text.data()),
                      text.size()};
  RecordInput in(ByteSource{fuzzing::read_memory, &source},
                 std::size_t{1} << (sizeof(std::size_t) == 8 ? 62 : 31));
  double values[kValuesPerRecord] = {};
  EXPECT_EQ(read_column(in, values, kX87Nearest53), 41);
  EXPECT_EQ(values[0], 0.0);
#endif
}

long read_string(void *context, char *buffer, std::size_t capacity) {
  auto &source = *static_cast<MemorySource *>(context);
  return fuzzing::read_memory(&source, buffer, capacity);
}

// The buffer holds a block of the file, never a whole line: the tail of a
// long line after the 120th value, and long runs of blanks and commas
// within a read, pass through it at its first size. Only a token longer
// than the buffer makes it grow.
TEST(ReaderMemory, LongLinesKeepTheBufferAtItsBlockSize) {
  constexpr std::size_t kBlock = 4096;
  std::string text = values(200, "1.25") + std::string(1 << 20, ' ') +
                     values(100000, "9") + "\n";
  // Runs of blanks, carriage returns (inside the line, and directly before
  // its line feed after a token) and blanks around a comma.
  text += "5" + std::string(1 << 20, ' ') + "6 " + std::string(1 << 20, '\r') +
          std::string(1 << 20, '\t') + " 7 ," + std::string(1 << 20, ' ') +
          ", 8" + std::string(1 << 20, '\r') + "\n116*4\n";
  MemorySource source{reinterpret_cast<const std::uint8_t *>(text.data()),
                      text.size()};
  RecordInput in(ByteSource{read_string, &source}, kBlock);
  double first[kValuesPerRecord] = {}, second[kValuesPerRecord] = {};
  ASSERT_EQ(read_column(in, first, kX87Nearest53), 0);
  ASSERT_EQ(read_column(in, second, kX87Nearest53), 0);
  EXPECT_EQ(in.capacity, kBlock);
  for (double v : first)
    EXPECT_EQ(v, 1.25);
  EXPECT_EQ(second[0], 5.0);
  EXPECT_EQ(second[1], 6.0);
  EXPECT_EQ(second[2], 7.0);
  EXPECT_EQ(second[3], 0.0); // ", ," : a null value
  EXPECT_EQ(second[4], 8.0);
  EXPECT_EQ(second[5], 4.0);
  EXPECT_EQ(second[119], 4.0);

  // A value word of 1 MiB is refused once it is longer than any word.
  const std::string word = "5 NAN" + std::string(1 << 20, 'A') + "\n";
  MemorySource long_word{reinterpret_cast<const std::uint8_t *>(word.data()),
                         word.size()};
  RecordInput refused(ByteSource{read_string, &long_word}, kBlock);
  EXPECT_EQ(read_column(refused, first, kX87Nearest53), 64);
  EXPECT_EQ(refused.capacity, kBlock);

  // A token of 400 bytes ("0...01" is 1) needs a buffer that holds it: a
  // buffer of 64 bytes doubles up to 512.
  const std::string token = std::string(399, '0') + "1 119*2\n";
  MemorySource long_token{reinterpret_cast<const std::uint8_t *>(token.data()),
                          token.size()};
  RecordInput grows(ByteSource{read_string, &long_token}, 64);
  ASSERT_EQ(read_column(grows, first, kX87Nearest53), 0);
  EXPECT_EQ(first[0], 1.0);
  EXPECT_EQ(first[1], 2.0);
  EXPECT_EQ(grows.capacity, 512u);
}

} // namespace
} // namespace sshsum
