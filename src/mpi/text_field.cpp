/*
 * Reads a text field of rows x columns decimal numbers on one process: the room for every value is
 * made first, then the file is opened, then the list reader scans its items in order into that
 * room with the 53-bit rounding setting, and the file is closed whatever the scan returned. A
 * repeat count fills several places with one value. Failures come back in three kinds: memory,
 * file (cannot open or read, or a token that is not a number) and grid (too few or too many
 * values).
 */
#include "mpi/text_field.hpp"

#include "input/decimal/x87_setting.hpp"
#include "input/list_read.hpp"
#include "input/record_input.hpp"
#include "io/error_numbers.hpp"
#include "platform/files.hpp"
#include "report/methods_output.hpp"
#include "report/text_lines.hpp"

#include <cstring>
#include <new>

namespace sshsum {
namespace {

long read_from_file(void *context, char *buffer, std::size_t capacity) {
  // context is the FileHandle pointer passed in the ByteSource below.
  return read_file(*static_cast<FileHandle *>(context), buffer, capacity);
}

// What an error number of the reader means here.
std::string reader_error_text(int error) {
  // Any error number not listed here, the reader's two memory errors among them, gets the memory
  // text.
  switch (error) {
  case kErrorListSyntax:
    return "a syntax error";
  case kErrorInputConversion:
    return "a value that is not a number";
  case kErrorReadFailed:
    return "the file cannot be read";
  default:
    return "no memory for the reader's buffer";
  }
}

// The values of the file one by one into `values`; `count` gets how many
// were stored.
TextFieldFailure scan_values(RecordInput &in, const std::string &path,
                             std::size_t rows, std::size_t columns,
                             std::vector<double> &values) {
  const std::size_t total = rows * columns;
  // k counts from 0: with 120 columns, k = 125 reads "value 126 (row 2, column 6)".
  const auto where = [&](std::size_t k) {
    return "value " + count_text(k + 1) + " (row " +
           count_text(k / columns + 1) + ", column " +
           count_text(k % columns + 1) + ")";
  };
  const auto failure = [&](TextFieldFailure::Kind kind, std::string what) {
    return TextFieldFailure{kind, path + ": " + what};
  };
  ListReadState state;
  state.setting = kX87Nearest53;
  std::size_t k = 0;
  // The first record is fetched before the loop; any nonzero error from it or from scan_item ends
  // the loop, and end of file is the expected way out.
  int error = next_record(in);
  while (error == 0) {
    // A fresh element, as a read starts each one.
    state.comma_seen = false;
    state.crossed_after_data = false;
    ListItem item;
    error = scan_item(in, state, item);
    if (error != 0)
      break;
    // Only a plain number is accepted; an open pair counts as not a number even when the item
    // itself is one.
    if (item.kind != ListItem::kNumber || state.pair_open)
      return failure(TextFieldFailure::file,
                     where(k) + " is not a number (an empty value, a slash "
                                "or a pair)");
    // A repeated item such as 3*1.5 fills three places; k is checked before each store, so with
    // two places left the third fails as a grid error and values is never written past its end.
    for (std::int32_t r = 0; r < item.repeat; ++r, ++k) {
      if (k == total)
        return failure(TextFieldFailure::grid,
                       "holds more than the " + count_text(rows) + " x " +
                           count_text(columns) + " values of the grid");
      values[k] = item.value;
    }
    state.new_record = false;
  }
  // Anything that ends the scan other than end of file is a failure; only the two memory errors
  // count as memory, which run turns into kGlobalAborted.
  if (error != kErrorEndOfFile)
    return failure(error == kErrorWorkMemory || error == kErrorBufferMemory
                       ? TextFieldFailure::memory
                       : TextFieldFailure::file,
                   reader_error_text(error) + " at " + where(k));
  // Together with the check inside the loop, a file must hold exactly rows x columns values.
  if (k < total)
    return failure(TextFieldFailure::grid,
                   "holds " + count_text(k) + " values, not the " +
                       count_text(total) + " of a " + count_text(rows) + " x " +
                       count_text(columns) + " grid");
  return {};
}

} // namespace

TextFieldFailure read_text_field(const std::string &path, std::size_t rows,
                                 std::size_t columns,
                                 std::vector<double> &values) {
  // 1. The values' room.
  try {
    // Room is made before the file is opened, so a field too large for memory fails without
    // touching the file.
    values.assign(rows * columns, 0.0);
  } catch (const std::bad_alloc &) {
    return {TextFieldFailure::memory,
            path + ": no memory for " + count_text(rows * columns) + " values"};
  }
  // 2. The file.
  OpenedFile opened = open_file(path, false, FileDirection::reading);
  if (opened.handle == kNoFile)
    return {TextFieldFailure::file,
            path + ": cannot be opened: " +
                (opened.system_error != 0 ? std::strerror(opened.system_error)
                                          : "not a file that can be read")};
  // 3. The values, then the file closed whatever happened.
  TextFieldFailure outcome;
  {
    // The reader lives only in this scope so that it is gone before close_file closes the handle
    // it reads through.
    RecordInput in(ByteSource{read_from_file, &opened.handle});
    outcome = scan_values(in, path, rows, columns, values);
  }
  close_file(opened.handle);
  return outcome;
}

} // namespace sshsum
