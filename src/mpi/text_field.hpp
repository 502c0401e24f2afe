#pragma once

// A field held as text: decimal numbers separated by blanks, tabs, line
// ends or one comma, read with sshsum's reader (the list-directed scan of
// input/list_read.hpp: "3*2.5" repeats a value, "1.5D+03" is a number,
// "NaN" and "Inf" are accepted) and converted by its conversion under the
// 53-bit setting, as the first reading of a run converts its data file.
// The values fill the field row by row; the lines of the file need not
// match its rows.

#include <cstddef>
#include <string>
#include <vector>

namespace sshsum {

struct TextFieldFailure {
  enum Kind {
    none,
    file,   // cannot be opened or read, or a token is not a number
    grid,   // fewer or more values than rows * columns
    memory, // the values do not fit in memory
  } kind = none;
  std::string message; // what went wrong, and where
};

// Reads the `rows` x `columns` values of the text file `path` into
// `values` in storage order (row by row). A null value (two commas), a
// slash or a parenthesised pair is refused as not a number.
TextFieldFailure read_text_field(const std::string &path, std::size_t rows,
                                 std::size_t columns,
                                 std::vector<double> &values);

} // namespace sshsum
