// Replays the reader fuzzer's seed corpus (fuzz/corpus/reader/) through the
// fuzzer's own checks, without libFuzzer: every file must read the same in
// one piece and in small chunks, and a failing read must end with 39.

#include "../../fuzz/reader_fuzz_check.hpp"
#include "support/fuzz_corpus.hpp"

#include <gtest/gtest.h>

namespace sshsum {
namespace {

TEST(ReaderCorpus, EverySeedPassesTheFuzzerChecks) {
  EXPECT_GT(test::replay_fuzz_corpus("reader", fuzzing::check_reader_input),
            10);
}

} // namespace
} // namespace sshsum
