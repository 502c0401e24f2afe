#pragma once

// One list-directed read: 120 binary64 values in free form, spread over as
// many records as the read needs, with null values, repeat counts "r*",
// parenthesised pairs and an early stop by slash.

#include "input/decimal/x87_setting.hpp"
#include "input/record_input.hpp"
#include "numerics/dataset_array.hpp"

#include <cstddef>
#include <cstdint>

namespace sshsum {

// What one scan of the input yields.
struct ListItem {
  enum Kind { kNull, kNumber, kSlash } kind = kNull;
  double value = 0.0;      // the converted number (kNumber)
  std::int32_t repeat = 1; // elements that take the item, at least 1
};

// The state of one read, created cleared when the read starts.
struct ListReadState {
  X87Setting setting; // the numbers are converted under it (set by the read)
  std::int32_t remaining_repeat = 0; // further elements taking current_item
  ListItem current_item;
  bool comma_seen = false;         // a separating comma since the element began
  bool new_record = true;          // moved into a new record since then
  bool data_seen = false;          // a non-blank byte since the read started
  bool crossed_after_data = false; // a record end passed after data
  bool slash_seen = false;         // a slash has ended the read
  bool pair_open = false;          // a "(" has opened a pair
  // Stands in for the look-back over the current record: whether the nearest
  // non-blank byte before the position in the current record is a comma
  // (false at the start of a record, which counts as a blank).
  bool last_nonblank_comma = false;
};

// Scans the next item of a read (skipping blanks and record ends first):
// a number, a null value or a slash, with its repeat count. Returns 0 or
// the error number that ends the read. A reader of a stream of values of
// any length (the text fields of sshsum-mpi) calls it item by item.
int scan_item(RecordInput &in, ListReadState &state, ListItem &item);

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
