#pragma once

// One list-directed read: 120 binary64 values in free form, spread over as
// many records as the read needs, with null values, repeat counts "r*",
// parenthesised pairs and an early stop by slash.

#include "input/decimal/x87_setting.hpp"
#include "input/record_input.hpp"
#include "numerics/dataset_array.hpp"

#include <cstddef>

namespace sshsum {

// Told of every number a read stores, with the token as written in the
// file: `element` is the first element that takes it and `count` how many
// do (a repeat count "r*" gives r, which may reach beyond the column).
// Only for an explanation of a run; a read without one pays nothing.
struct TokenObserver {
  void (*seen)(void *context, const double *element, int count,
               const char *token, std::size_t length);
  void *context;
};

// The scanners a read takes a token to: the window lane for short plain
// tokens, the general scan for every other one (the program); or the
// general scan for every token (the tests and fuzzers, which compare the
// two routes on the same bytes).
enum class TokenScan { window_lane_first, general_only };

// One list-directed read into `column` (120 elements): starts at the next
// record, stores each value as it is read and leaves null elements and
// those after a slash unchanged; numbers are converted under the x87
// setting `setting`. Returns 0, or the error number, with the elements
// stored before the error kept. An observer, when given, is told of every
// number the read stores, by whichever scanner took its token.
int read_column(RecordInput &in, double *column, X87Setting setting,
                TokenScan scan = TokenScan::window_lane_first,
                const TokenObserver *observer = nullptr);

} // namespace sshsum
