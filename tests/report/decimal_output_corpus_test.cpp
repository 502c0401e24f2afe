// Replays the decimal output fuzzer's corpus (fuzz/corpus/decimal_output/:
// its findings) through the fuzzer's own checks, without libFuzzer.

#include "../../fuzz/decimal_output_fuzz_check.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sshsum {
namespace {

TEST(DecimalOutputCorpus, EveryEntryPassesTheFuzzerChecks) {
  const std::filesystem::path folder =
      std::filesystem::path(SSHSUM_SOURCE_DIR) / "fuzz" / "corpus" /
      "decimal_output";
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    EXPECT_EQ(
        fuzzing::check_decimal_output_input(
            reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()),
        "")
        << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

} // namespace
} // namespace sshsum
