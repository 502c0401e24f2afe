#pragma once

// Replays a fuzzer's corpus (fuzz/corpus/NAME/) through the fuzzer's own
// check, without libFuzzer: every file must pass it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sshsum::test {

using FuzzCheck = std::string (*)(const std::uint8_t *, std::size_t);

// The number of files replayed; a failing one is reported with its path.
inline int replay_fuzz_corpus(const std::string &name, FuzzCheck check) {
  const std::filesystem::path folder =
      std::filesystem::path(SSHSUM_SOURCE_DIR) / "fuzz" / "corpus" / name;
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    EXPECT_EQ(check(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                    bytes.size()),
              "")
        << entry.path();
    ++files;
  }
  return files;
}

} // namespace sshsum::test
