#pragma once

// The texts that open_unit is given: keyword values and the file name.

#include <cstddef>
#include <string>
#include <string_view>

namespace sshsum {

// A keyword value as it is compared: every letter upper-cased, trailing
// blanks dropped (at least one character stays), so "old", "OLD" and
// "old  " are all "OLD".
std::string keyword_value(std::string_view value);

// The longest file name a unit accepts.
inline constexpr std::size_t kMaxFileName = 256;

// Forms the file name from the first `length` bytes of `text`:
//   1. blanks at the start are skipped;
//   2. a NUL ends the name (a dialog's buffer: the path, a NUL, zeros; a
//      cancelled dialog's 260 zero bytes leave the empty name);
//   3. without a NUL, blanks at the end are dropped: they fill a field of
//      fixed length after its value.
// The empty name stays empty; the open then fails with "file not found".
// The open refuses a name it cannot take as given, rather than open
// another file (error 43):
//   - `too_long`: more than kMaxFileName characters (the whole text is
//     looked at; a cut to the first 256 could name another file);
//   - `ends_in_blank`: the name before its NUL ends in a blank. On POSIX
//     systems "x.dat " and "x.dat" are two files, and dropping the blank
//     would silently open the other one.
struct FormedName {
  std::string name;
  bool too_long = false;
  bool ends_in_blank = false;
};
FormedName form_file_name(const char *text, std::size_t length);

} // namespace sshsum
