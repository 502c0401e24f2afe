// Replays the decimal output fuzzer's corpus (fuzz/corpus/decimal_output/:
// its findings) through the fuzzer's own checks, without libFuzzer.

#include "../../fuzz/decimal_output_fuzz_check.hpp"
#include "support/fuzz_corpus.hpp"

#include <gtest/gtest.h>

namespace sshsum {
namespace {

TEST(DecimalOutputCorpus, EveryEntryPassesTheFuzzerChecks) {
  EXPECT_GT(test::replay_fuzz_corpus("decimal_output",
                                     fuzzing::check_decimal_output_input),
            0);
}

} // namespace
} // namespace sshsum
