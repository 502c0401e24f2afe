#pragma once

// Files as the operating system gives them: full path names, opening with
// the read-only fallback and sharing, reading, writing whole records (or
// nothing), closing, and the standard handles. The units (io/units.hpp) are
// built on this and nothing else. Two implementations: platform/posix (the
// POSIX calls) and platform/win32 (the Win32 calls), one per build.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sshsum {

// An open file: a descriptor on POSIX systems, a HANDLE on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// The longest full path a unit keeps; longer full paths are not used.
inline constexpr std::size_t kMaxFullPath = 256;

// The full path of `name` against the current directory at this moment,
// or `name` unchanged when the current directory cannot be read or the
// full path would be longer than kMaxFullPath characters. After
// hold_current_folder, the directory is the one it held.
std::string full_path_name(const std::string &name);

// Reads the current directory's path once and keeps it for full_path_name,
// until the program changes its folder (enter_folder, change_directory,
// return_to_directory) or calls this again. For a run, whose folder stays
// as its chooser left it: the system is asked once, not at every name.
void hold_current_folder();

// Why an open failed, in the terms the error report needs.
enum class OpenFailure {
  none,
  not_found,     // the file or a folder of its path is missing; empty name
  access_denied, // refused, a read-only medium, or a folder
  bad_name,      // a name the system cannot take (too long, bad syntax)
  no_device,     // a socket, a device without a driver
  other,         // anything else: too many open files, a loop of links
};

// Which file an open handle or a path reaches: the same for every name and
// link of one file (device and inode; on Windows the volume serial number
// and the file index). `known` is false when the system cannot say.
struct FileIdentity {
  bool known = false;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool same_file(const FileIdentity &other) const {
    return known && other.known && volume == other.volume &&
           index == other.index;
  }
};
// Result of one open with its fallback.
struct OpenedFile {
  FileHandle handle = kNoFile; // kNoFile when the open failed
  OpenFailure failure = OpenFailure::none;
  int system_error = 0;   // the system's own code of the failure
  bool read_only = false; // opened for reading only: writes are refused
  bool disk_file = false; // a regular file
  bool created = false;   // this open created the file
  // This open holds the disk file for writing: others may read it, not
  // write it, until it is closed.
  bool held = false;
  // The file this open reached, taken from the open's own status (known
  // for a disk file; a pipe or device may leave it unknown).
  FileIdentity identity;
};

// The direction a file that is not a disk file (a pipe, a FIFO, a device)
// is opened in: only the one its user needs. Holding both ends of a FIFO
// would keep a reader from ever seeing the end of the writer's data.
enum class FileDirection { reading, writing };

// Opens `path`; with `create` a missing file is created empty. An existing
// file is never truncated. The handle is not inherited by other programs,
// and a terminal opened here never becomes the process's controlling one.
//
// A disk file is opened for reading and writing, and shared: while it is
// open, other opens of it may read but not write. When the read-write open
// is refused for access reasons (file modes, a read-only medium, a program
// that is running) the file is opened once more for reading only. When it
// is refused because another open holds the file for writing (another
// sshsum, or another unit of this one), the file is opened for reading
// only, sharing it for reading and writing. Either way the result is
// read_only. The sharing binds the opens of this interface (on POSIX
// systems: open-file-description locks, which other programs may ignore);
// where the file system keeps no such locks, files are not shared at all.
//
// Anything else (a FIFO, a device) is opened in `direction` only, never
// shared; when writing is refused for access reasons it is opened for
// reading only (without waiting for a writer), and read_only is set.
// A folder is refused as access_denied.
OpenedFile open_file(const std::string &path, bool create,
                     FileDirection direction);

// Opens `path` to be written (created when missing, not truncated): the
// file that receives the console unit's records. A disk file is opened for
// reading and writing (so that replace_contents can put back what a failed
// write overwrote) and shared as by open_file; when another open holds it
// for writing it is opened for reading only and read_only is set. Refused
// access is a failure, never a read-only open. Anything else is opened for
// writing only.
OpenedFile open_file_for_writing(const std::string &path);

FileIdentity identity_of(FileHandle file);
// The file `path` reaches (links followed); not known when there is none.
FileIdentity identity_of_path(const std::string &path);

// Opens `path` for appending, created when missing: kNoFile when it
// cannot be, or when another open holds the disk file so that others may
// not write it (a unit of this run or of another sshsum: see open_file).
// The open itself never waits: a FIFO that no program reads is not opened
// (kNoFile); once open, writes wait for a slow reader as on any pipe.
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

// What store_whole or replace_contents did.
enum class StoreResult {
  stored,   // every byte is in the file
  restored, // refused; the file is exactly as it was before the call
  damaged,  // refused, and the file could not be put back
};

// Writes `bytes` at the file's position as one whole: afterwards a disk
// file holds either all of them or exactly what it held before. When the
// system refuses part way (a full disk, a size limit, an I/O error), the
// file is put back: the bytes it had where the write went are written
// back, it gets its old length again and the position returns to where
// the write started. For a file opened for appending the bytes go to its
// end and a failure cuts it back to its old length. A file that is not a
// disk file cannot be put back: it gets write_all's treatment, and a
// failure is `damaged`.
StoreResult store_whole(FileHandle file, std::string_view bytes);

// Makes the disk file open on `file`, which `path` names, hold exactly
// `bytes`, and keeps what it held until all of them are safely there.
//
// Where it may, the bytes go to a new file beside it, which then takes the
// name by a rename: on POSIX systems, when `path` still names the open
// file, a regular file with one link that this user owns, in a folder that
// takes an unnamed new file. The new file gets the old one's permissions
// and is held as open_file holds a file it writes (others may read it, not
// write it) from before it has a name; `file` becomes its handle and the
// old handle is closed. A process killed on the way leaves the old file
// (and, killed between the two calls that name the new file, the new one
// under a name of its own beside it).
//
// Everywhere else (Windows; a file with other links or another owner; a
// folder that refuses new files) the bytes are written over the file from
// its start and the file is then cut after them; a refused write or cut
// puts the old bytes and length back. Nothing is cut before the new bytes
// are there, so a full disk never takes the old contents, but a process
// killed between the write and the cut leaves the new bytes followed by
// the rest of an old file that was longer.
//
// `stored` when the file holds `bytes`; `restored` when refused and the
// file holds exactly what it held; `damaged` when it could not be put back.
StoreResult replace_contents(FileHandle &file, const std::string &path,
                             std::string_view bytes);

// Writes `bytes` as the whole contents of the file `path`, created when
// missing. A regular file (a symbolic link is followed to it) or a missing
// one gets a new file beside it that then takes its name by a rename, so
// that `path` holds its old contents or all of the new ones, whatever
// happens meanwhile: a kill, a full disk, a second writer. Anything else
// (a FIFO, a device) is opened for writing without waiting for a reader
// and written. False when the system refuses; `reason` then says why.
bool write_file_replacing(const std::string &path, std::string_view bytes,
                          std::string &reason);

// Closes the file. False when the system reports a failure (the handle is
// released all the same).
bool close_file(FileHandle file);

// Closes `file`, a disk file this process created at `path` and holds for
// writing (others may not write it), and removes it when `path` still
// names that file and it is empty (nothing was ever written to it). False
// when the close fails.
bool close_and_remove_if_empty(FileHandle file, const std::string &path);

// Writes `bytes` to standard error as they are, as one whole when it is a
// disk file (see store_whole); failures are passed over.
void write_standard_error(std::string_view bytes);

// Makes the standard handles safe to leave alone; call it first, before
// anything is opened. A standard input, output or error that is missing
// (closed) at start is replaced by a stand-in that behaves as the missing
// handle would for this program, reading gives end of input and writing
// fails, but that keeps its place, so that no file opened later is taken
// for standard output or error. Where opening a file never takes the place
// of a standard handle, this does nothing.
void ensure_standard_handles();

// From now on a write beyond a limit the process has on the size of its
// files fails like a write to a full disk, instead of ending the process.
void make_size_limit_a_write_failure();

// From now on standard error is `file`, a handle from open_for_appending,
// which this takes over (the caller no longer closes it).
void redirect_standard_error(FileHandle file);

// Ends the process at once with `status`, without the exit procedures of
// the C library (another thread may be inside them).
[[noreturn]] void exit_process_now(int status);

} // namespace sshsum
