// libFuzzer target over the decimal output conversion and the number
// fields, with arbitrary binary64 and binary128 bit patterns and requests;
// the checks are in decimal_output_fuzz_check.hpp. Findings are kept in
// fuzz/corpus/decimal_output/, which the tests replay.
#include "decimal_output_fuzz_check.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string failure =
      sshsum::fuzzing::check_decimal_output_input(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "decimal output check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
