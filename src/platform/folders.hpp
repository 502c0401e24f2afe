#pragma once

// Folders, as the file chooser sees them: the current directory, whether a
// path is a folder, real paths, the names a folder holds, wildcard
// matching, and standard input for the scripted choice.

#include "platform/files.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sshsum {

// The current directory; false when it cannot be read (it was removed).
bool current_directory(std::string &folder);

// Makes `folder` the current directory; false when that is refused.
bool change_directory(const std::string &folder);
// The same, with the reason of a refusal as an open of a file in that
// folder would give it (OpenFailure::none when the folder is entered).
OpenFailure enter_folder(const std::string &folder);

// A hold on the current directory of one moment, to come back to it even
// when its path has changed meanwhile (on Windows, where a folder cannot be
// entered by handle, its path of that moment).
struct SavedDirectory {
  int handle = -1;
  std::string path;
};
SavedDirectory save_current_directory();
// Makes the saved directory current again (when it still exists) and lets
// go of the hold.
void return_to_directory(SavedDirectory &saved);
// Lets go of the hold without moving.
void release_directory(SavedDirectory &saved);

// Paths as this system writes them: the separator it puts between names
// ('/' on POSIX systems, a backslash on Windows) and the characters it
// takes as separators ('/'; on Windows the backslash as well).
char path_separator();
bool is_path_separator(char c);

// The length of the root that starts `path`, 0 for a relative path: "/" on
// POSIX systems; on Windows a drive's root ("C:" and a separator), a UNC
// share (two separators, server, separator, share, separator) or a lone
// separator (the root of the current drive).
std::size_t path_root_length(std::string_view path);

// True when `path` names an existing folder (a link counts as what it
// points to).
bool is_folder(const std::string &path);
// True when `path` names something that exists and is not a folder.
bool names_a_file(const std::string &path);

enum class RealPathResult { found, missing, too_long };

// The real path of the existing `path` (no symbolic links, "." or "..").
RealPathResult real_path(const std::string &path, std::string &real);

// Whether `name` (one name: no separator, neither "." nor "..") inside
// `folder` (a real path, as current_directory gives it) is an existing
// folder; its real path in `real` when it is. One look at the name
// itself, unless it is a link.
bool real_subfolder(const std::string &folder, std::string_view name,
                    std::string &real);

// One name in a folder.
struct FolderItem {
  std::string name;
  bool is_folder = false; // a link counts as what it points to
};

// Every name in `folder` but "." and "..", in the order the system gives
// them; false when the folder cannot be read.
bool read_folder(const std::string &folder, std::vector<FolderItem> &items);

// True when `name` matches the wildcard `pattern` ("*", "?", "[...]"),
// letters compared without regard to case.
bool wildcard_matches(const std::string &pattern, const std::string &name);

// True when standard input is a terminal.
bool standard_input_is_terminal();

// Reads up to `capacity` bytes of standard input, and none beyond the
// first line feed, which is read (what follows the line stays for the
// next reader of the input): the count, 0 at end of input, -1 on a
// failure. Interrupted reads are repeated.
long read_standard_input_line_part(char *buffer, std::size_t capacity);

} // namespace sshsum
