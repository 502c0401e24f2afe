#pragma once

// Files as the operating system gives them: full path names, opening with
// the read-only fallback, reading, writing whole records, cutting and
// closing, and the standard handles. The units (io/units.hpp) are built on
// this and nothing else; each operating system has one implementation
// (platform/posix).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sshsum {

// An open file: a descriptor on POSIX systems.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// The longest full path a unit keeps; longer full paths are not used.
inline constexpr std::size_t kMaxFullPath = 256;

// The full path of `name` against the current directory at this moment,
// or `name` unchanged when the current directory cannot be read or the
// full path would be longer than kMaxFullPath characters.
std::string full_path_name(const std::string &name);

// Why an open failed, in the terms the error report needs.
enum class OpenFailure {
  none,
  not_found,     // the file or a folder of its path is missing; empty name
  access_denied, // refused, a read-only medium, or a folder
  bad_name,      // a name the system cannot take (too long, bad syntax)
  no_device,     // a socket, a device without a driver
  other,         // anything else: too many open files, a loop of links
};

// Result of one open with its fallback.
struct OpenedFile {
  FileHandle handle = kNoFile; // kNoFile when the open failed
  OpenFailure failure = OpenFailure::none;
  int system_error = 0;   // the system's own code of the failure
  bool read_only = false; // the read-write open was refused, read-only not
  bool disk_file = false; // a regular file
};

// Opens `path` for reading and writing; with `create` a missing file is
// created empty. An existing file is never truncated. When the read-write
// open is refused for access reasons the file is opened once more for
// reading only. A folder is refused as access_denied. The handle is not
// inherited by other programs.
OpenedFile open_file(const std::string &path, bool create);

// Opens `path` for writing only, created when missing (no truncation):
// the file that receives the console unit's records.
OpenedFile open_file_for_writing(const std::string &path);

// Opens `path` for appending, created when missing: kNoFile when it
// cannot be.
FileHandle open_for_appending(const std::string &path);

// Standard output, and whether it is a disk file.
OpenedFile standard_output();

// Reads up to `capacity` bytes at the file's position: the count read, 0
// at end of file, -1 when the read fails. Interrupted reads are repeated.
long read_file(FileHandle file, char *buffer, std::size_t capacity);

// Hands all of `bytes` to the system, starting with one write; a short
// write (a pipe under pressure) is continued and an interrupted one
// repeated. False when the system refuses.
bool write_all(FileHandle file, std::string_view bytes);

// Cuts the file off at its current position. False when refused.
bool cut_at_position(FileHandle file);

// Closes the file. False when the system reports a failure (the handle is
// released all the same).
bool close_file(FileHandle file);

// Writes `bytes` to standard error as they are; failures are passed over.
void write_standard_error(std::string_view bytes);

// From now on standard error appends to the file `path` (created when
// missing); nothing changes when it cannot be opened.
void redirect_standard_error(const std::string &path);

// Ends the process at once with `status`, without the exit procedures of
// the C library (another thread may be inside them).
[[noreturn]] void exit_process_now(int status);

} // namespace sshsum
