// Files on Windows: the Win32 file calls.
//
// A FileHandle is the file's HANDLE; kNoFile is INVALID_HANDLE_VALUE.
//
// Opening (open_file):
//   1. CreateFileA with GENERIC_READ | GENERIC_WRITE, share mode
//      FILE_SHARE_READ (others may read, not write), no security attributes
//      (the handle is not inherited), OPEN_ALWAYS when the file may be
//      created and OPEN_EXISTING otherwise (never a truncating disposition),
//      FILE_ATTRIBUTE_NORMAL.
//   2. ERROR_ACCESS_DENIED or ERROR_WRITE_PROTECT: once more with
//      GENERIC_READ, same sharing; the file is then read-only.
//   3. ERROR_SHARING_VIOLATION (another process holds the file so that we
//      may not write, or writes it itself): once more with GENERIC_READ and
//      FILE_SHARE_READ | FILE_SHARE_WRITE; the file is then read-only.
//   4. The reason of a failure is the last error of the first call, or of
//      the retry when one was made.
//
// Replacing a unit's file (replace_contents): always in place, since the
// unit's own handle, which lets others only read, forbids a rename over the
// file: the bytes are written from the start, then SetEndOfFile cuts the
// file after them. A refused write puts the file back as it was.
//
// Standard output: GetStdHandle(STD_OUTPUT_HANDLE). When GetFileType says it
// is a character device (a console window), records go through the C
// library's low-level write on descriptor 1, which is in text mode and
// writes every line feed as carriage return and line feed; a file or a pipe
// gets the bytes unchanged from WriteFile.
#include "platform/files.hpp"
#include "platform/in_place.hpp"
#include "platform/win32/open_failure.hpp"

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace sshsum {

OpenFailure open_failure_of(DWORD error) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
    return OpenFailure::not_found;
  case ERROR_ACCESS_DENIED:
  case ERROR_WRITE_PROTECT:
    return OpenFailure::access_denied;
  case ERROR_INVALID_NAME:
  case ERROR_BAD_PATHNAME:
  case ERROR_FILENAME_EXCED_RANGE:
    return OpenFailure::bad_name;
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_UNIT:
    return OpenFailure::no_device;
  default:
    return OpenFailure::other;
  }
}

namespace {

HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle file_of(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

// Standard output when it is a character device: its records go through
// descriptor 1 of the C library.
std::atomic<FileHandle> console_output{kNoFile};

OpenedFile failed_open(DWORD error) {
  OpenedFile failed;
  failed.failure = open_failure_of(error);
  failed.system_error = static_cast<int>(error);
  return failed;
}

// A handle CreateFileA has just given: with OPEN_ALWAYS, the last error
// says whether the file was there (ERROR_ALREADY_EXISTS) or was created.
OpenedFile opened(HANDLE handle, bool read_only, DWORD disposition) {
  const bool created =
      disposition == OPEN_ALWAYS && GetLastError() != ERROR_ALREADY_EXISTS;
  OpenedFile file;
  file.handle = file_of(handle);
  file.read_only = read_only;
  file.disk_file = GetFileType(handle) == FILE_TYPE_DISK;
  if (file.disk_file)
    file.identity = identity_of(file.handle);
  file.created = created;
  // A read-write handle that lets others only read holds the file.
  file.held = !read_only;
  return file;
}

// The handles open_for_appending gave: their writes go to the end.
std::mutex appending_lock;
std::set<FileHandle> appending;

bool file_size(HANDLE handle, LONGLONG &size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(handle, &value))
    return false;
  size = value.QuadPart;
  return true;
}

// SetFilePointer to `offset` from `method`; the new position in `where`.
bool move_to(HANDLE handle, LONGLONG offset, DWORD method, LONGLONG *where) {
  LONG high = static_cast<LONG>(offset >> 32);
  const DWORD low = SetFilePointer(
      handle, static_cast<LONG>(offset & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    return false;
  if (where != nullptr)
    *where = (static_cast<LONGLONG>(high) << 32) | low;
  return true;
}

// The most one ReadFile or WriteFile is asked to move of `left` bytes.
DWORD chunk_of(std::size_t left) {
  return static_cast<DWORD>(left > 0x10000000 ? 0x10000000 : left);
}

// WriteFile until every byte is taken.
bool write_handle(HANDLE handle, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, chunk_of(left), &written,
                   nullptr) ||
        written == 0)
      return false;
    done += written;
  }
  return true;
}

HANDLE create_file(const std::string &path, DWORD access, DWORD share,
                   DWORD disposition) {
  return CreateFileA(path.c_str(), access, share, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::string full_path_name(const std::string &name) {
  if (name.empty())
    return name;
  // Room for kMaxFullPath characters and the NUL; a longer full path is
  // reported as the size it needs, and the name is used unchanged.
  char buffer[kMaxFullPath + 1];
  const DWORD length = GetFullPathNameA(
      name.c_str(), static_cast<DWORD>(sizeof buffer), buffer, nullptr);
  if (length == 0 || length > kMaxFullPath)
    return name;
  return std::string(buffer, length);
}

// GetFullPathNameA makes the full path in one call, without a request of
// its own for the current directory: nothing to hold.
void hold_current_folder() {}

// Every file gets the same rules on Windows, whatever its kind: the
// direction only matters to POSIX pipes and FIFOs.
OpenedFile open_file(const std::string &path, bool create, FileDirection) {
  const DWORD disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
  HANDLE handle = create_file(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, disposition);
  if (handle != INVALID_HANDLE_VALUE)
    return opened(handle, false, disposition);
  const DWORD first_error = GetLastError();
  if (first_error == ERROR_ACCESS_DENIED || first_error == ERROR_WRITE_PROTECT)
    handle = create_file(path, GENERIC_READ, FILE_SHARE_READ, disposition);
  else if (first_error == ERROR_SHARING_VIOLATION)
    handle = create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         disposition);
  else
    return failed_open(first_error);
  if (handle != INVALID_HANDLE_VALUE)
    return opened(handle, true, disposition);
  return failed_open(GetLastError());
}

OpenedFile open_file_for_writing(const std::string &path) {
  // Read access too, so that a failed write can be put back; another
  // holder that writes the file leaves us reading only.
  HANDLE handle = create_file(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, OPEN_ALWAYS);
  if (handle != INVALID_HANDLE_VALUE)
    return opened(handle, false, OPEN_ALWAYS);
  const DWORD error = GetLastError();
  if (error != ERROR_SHARING_VIOLATION)
    return failed_open(error);
  handle = create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE)
    return failed_open(GetLastError());
  return opened(handle, true, OPEN_ALWAYS);
}

namespace {

FileIdentity identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info))
    return {};
  FileIdentity id;
  id.known = true;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
             info.nFileIndexLow;
  return id;
}

} // namespace

FileIdentity identity_of(FileHandle file) {
  return identity_of_handle(handle_of(file));
}

FileIdentity identity_of_path(const std::string &path) {
  if (path.empty())
    return {};
  // No access asked, every sharing allowed: only the file's information.
  const HANDLE handle = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return {};
  const FileIdentity id = identity_of_handle(handle);
  CloseHandle(handle);
  return id;
}

FileHandle open_for_appending(const std::string &path) {
  // Read and write access, so that a failed write can be cut back off;
  // store_whole moves to the end before each write.
  const HANDLE handle =
      create_file(path, GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE)
    return kNoFile;
  std::lock_guard<std::mutex> guard(appending_lock);
  appending.insert(file_of(handle));
  return file_of(handle);
}

OpenedFile standard_output() {
  OpenedFile file;
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  file.handle = file_of(handle);
  const DWORD type = GetFileType(handle);
  file.disk_file = type == FILE_TYPE_DISK;
  if (type == FILE_TYPE_CHAR)
    console_output = file.handle;
  return file;
}

long read_file(FileHandle file, char *buffer, std::size_t capacity) {
  DWORD count = 0;
  const DWORD asked =
      capacity > MAXDWORD / 2 ? MAXDWORD / 2 : static_cast<DWORD>(capacity);
  if (ReadFile(handle_of(file), buffer, asked, &count, nullptr))
    return static_cast<long>(count);
  // The writer of a pipe has closed it: the end of the input.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool write_all(FileHandle file, std::string_view bytes) {
  if (file != kNoFile && file == console_output.load()) {
    // The C library's text-mode write on descriptor 1.
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::size_t left = bytes.size() - done;
      const int n =
          _write(1, bytes.data() + done,
                 static_cast<unsigned>(left > 0x10000 ? 0x10000 : left));
      if (n <= 0)
        return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  return write_handle(handle_of(file), bytes);
}

StoreResult store_whole(FileHandle file, std::string_view bytes) {
  const HANDLE handle = handle_of(file);
  if (GetFileType(handle) != FILE_TYPE_DISK)
    return write_all(file, bytes) ? StoreResult::stored : StoreResult::damaged;
  bool append = false;
  {
    std::lock_guard<std::mutex> guard(appending_lock);
    append = appending.count(file) != 0;
  }
  // 1. Where the write goes, the file's length, and the old bytes the
  //    write overwrites.
  LONGLONG start = 0, length = 0;
  if (!file_size(handle, length) ||
      !move_to(handle, 0, append ? FILE_END : FILE_CURRENT, &start))
    return write_all(file, bytes) ? StoreResult::stored : StoreResult::damaged;
  std::string old;
  if (start < length) {
    old.resize(static_cast<std::size_t>(std::min<LONGLONG>(
        length - start, static_cast<LONGLONG>(bytes.size()))));
    DWORD got = 0;
    if (!ReadFile(handle, old.data(), static_cast<DWORD>(old.size()), &got,
                  nullptr))
      got = 0; // a handle without read access: only the length comes back
    old.resize(got);
    move_to(handle, start, FILE_BEGIN, nullptr);
  }
  // 2. The bytes.
  if (write_handle(handle, bytes))
    return StoreResult::stored;
  // 3. Refused: the old length, the old bytes, the old position. (Under
  //    Wine, a standard handle that Wine made from a Unix parent's
  //    descriptor has neither name nor inode in its server: setting its
  //    end of file, reopening it and asking its path are all refused,
  //    STATUS_OBJECT_TYPE_MISMATCH, so its length cannot come back. On
  //    Windows, and under Wine for files opened by Windows programs, such
  //    as cmd's ">>" with GENERIC_WRITE, SetEndOfFile works.)
  const bool length_back =
      move_to(handle, length, FILE_BEGIN, nullptr) && SetEndOfFile(handle);
  const bool back = move_to(handle, start, FILE_BEGIN, nullptr) &&
                    write_handle(handle, old) &&
                    move_to(handle, start, FILE_BEGIN, nullptr);
  return back && length_back ? StoreResult::restored : StoreResult::damaged;
}

bool read_exactly_at(FileHandle file, char *buffer, std::size_t count,
                     std::int64_t offset) {
  const HANDLE handle = handle_of(file);
  if (!move_to(handle, offset, FILE_BEGIN, nullptr))
    return false;
  std::size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    const std::size_t left = count - done;
    if (!ReadFile(handle, buffer + done, chunk_of(left), &got, nullptr) ||
        got == 0)
      return false;
    done += got;
  }
  return true;
}

bool write_exactly_at(FileHandle file, std::string_view bytes,
                      std::int64_t offset) {
  const HANDLE handle = handle_of(file);
  return move_to(handle, offset, FILE_BEGIN, nullptr) &&
         write_handle(handle, bytes);
}

bool length_of(FileHandle file, std::int64_t &length) {
  LONGLONG size = 0;
  if (!file_size(handle_of(file), size))
    return false;
  length = size;
  return true;
}

bool set_length(FileHandle file, std::int64_t length) {
  const HANDLE handle = handle_of(file);
  return move_to(handle, length, FILE_BEGIN, nullptr) && SetEndOfFile(handle);
}

StoreResult replace_contents(FileHandle &file, const std::string &,
                             std::string_view bytes) {
  return replace_in_place(file, bytes);
}

bool write_file_replacing(const std::string &path, std::string_view bytes,
                          std::string &reason) {
  const auto refused = [&reason](DWORD error) {
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, text, sizeof text, nullptr) == 0)
      std::snprintf(text, sizeof text, "system error %lu",
                    static_cast<unsigned long>(error));
    reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.'))
      reason.pop_back();
    return false;
  };
  // A device (NUL, a serial port) is written as it is.
  const HANDLE existing = CreateFileA(
      path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    const bool device = GetFileType(existing) != FILE_TYPE_DISK;
    const bool written = device && write_handle(existing, bytes);
    const DWORD error = GetLastError();
    CloseHandle(existing);
    if (device)
      return written || refused(error);
  }
  // A new file beside it, complete before it takes the name.
  const std::string beside =
      path + "." + std::to_string(GetCurrentProcessId()) + ".new";
  const HANDLE handle = CreateFileA(beside.c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return refused(GetLastError());
  bool done = write_handle(handle, bytes);
  DWORD error = GetLastError();
  done = CloseHandle(handle) != 0 && done;
  if (done &&
      !MoveFileExA(beside.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    done = false;
  }
  if (!done)
    (void)DeleteFileA(beside.c_str());
  return done || refused(error);
}

bool close_file(FileHandle file) {
  {
    std::lock_guard<std::mutex> guard(appending_lock);
    appending.erase(file);
  }
  return CloseHandle(handle_of(file)) != 0;
}

bool close_and_remove_if_empty(FileHandle file, const std::string &path) {
  const HANDLE handle = handle_of(file);
  LONGLONG size = 0;
  const bool remove = GetFileType(handle) == FILE_TYPE_DISK &&
                      file_size(handle, size) && size == 0 &&
                      identity_of(file).same_file(identity_of_path(path));
  const bool closed = close_file(file);
  // The handle has no delete access: the name is removed once it is
  // closed (nothing else could write the file while it was held).
  if (remove)
    (void)DeleteFileA(path.c_str());
  return closed;
}

// Opening a file on Windows never takes the place of a standard handle.
void ensure_standard_handles() {}

// Windows has no limit of its own on the size of a process's files.
void make_size_limit_a_write_failure() {}

void write_standard_error(std::string_view bytes) {
  // The bytes are already in text mode (a carriage return before every
  // line feed): they go out unchanged, also when standard error is the
  // console.
  // A disk file (FORT0's, appended to) as one whole.
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (GetFileType(handle) == FILE_TYPE_DISK)
    (void)store_whole(file_of(handle), bytes);
  else
    (void)write_handle(handle, bytes);
}

void redirect_standard_error(FileHandle file) {
  SetStdHandle(STD_ERROR_HANDLE, handle_of(file));
}

void exit_process_now(int status) {
  // At once, on whichever thread: no exit procedures of the C library,
  // which another thread may be inside.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

} // namespace sshsum
