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
// Standard output: GetStdHandle(STD_OUTPUT_HANDLE). When GetFileType says it
// is a character device (a console window), records go through the C
// library's low-level write on descriptor 1, which is in text mode and
// writes every line feed as carriage return and line feed; a file or a pipe
// gets the bytes unchanged from WriteFile.
#include "platform/files.hpp"

#include <windows.h>

#include <io.h>

#include <atomic>

namespace sshsum {

namespace {

HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle file_of(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

// Standard output when it is a character device: its records go through
// descriptor 1 of the C library.
std::atomic<FileHandle> console_output{kNoFile};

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

OpenedFile failed_open(DWORD error) {
  OpenedFile failed;
  failed.failure = open_failure_of(error);
  failed.system_error = static_cast<int>(error);
  return failed;
}

OpenedFile opened(HANDLE handle, bool read_only) {
  OpenedFile file;
  file.handle = file_of(handle);
  file.read_only = read_only;
  file.disk_file = GetFileType(handle) == FILE_TYPE_DISK;
  return file;
}

// WriteFile until every byte is taken.
bool write_handle(HANDLE handle, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done,
                   static_cast<DWORD>(left > 0x10000000 ? 0x10000000 : left),
                   &written, nullptr) ||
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

OpenedFile open_file(const std::string &path, bool create) {
  const DWORD disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
  HANDLE handle = create_file(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, disposition);
  if (handle != INVALID_HANDLE_VALUE)
    return opened(handle, false);
  const DWORD first_error = GetLastError();
  if (first_error == ERROR_ACCESS_DENIED || first_error == ERROR_WRITE_PROTECT)
    handle = create_file(path, GENERIC_READ, FILE_SHARE_READ, disposition);
  else if (first_error == ERROR_SHARING_VIOLATION)
    handle = create_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         disposition);
  else
    return failed_open(first_error);
  if (handle != INVALID_HANDLE_VALUE)
    return opened(handle, true);
  return failed_open(GetLastError());
}

OpenedFile open_file_for_writing(const std::string &path) {
  const HANDLE handle =
      create_file(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE)
    return failed_open(GetLastError());
  return opened(handle, false);
}

FileHandle open_for_appending(const std::string &path) {
  // With FILE_APPEND_DATA alone every write goes to the end of the file.
  const HANDLE handle = create_file(
      path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
  return handle == INVALID_HANDLE_VALUE ? kNoFile : file_of(handle);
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

bool cut_at_position(FileHandle file) {
  // The file ends where the last write left the file pointer.
  LONG high = 0;
  const DWORD low = SetFilePointer(handle_of(file), 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    return false;
  return SetEndOfFile(handle_of(file)) != 0;
}

bool close_file(FileHandle file) { return CloseHandle(handle_of(file)) != 0; }

void write_standard_error(std::string_view bytes) {
  // The bytes are already in text mode (a carriage return before every
  // line feed): they go out unchanged, also when standard error is the
  // console.
  (void)write_handle(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

void redirect_standard_error(const std::string &path) {
  const FileHandle file = open_for_appending(path);
  if (file == kNoFile)
    return;
  SetStdHandle(STD_ERROR_HANDLE, handle_of(file));
}

void exit_process_now(int status) {
  // At once, on whichever thread: no exit procedures of the C library,
  // which another thread may be inside.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

} // namespace sshsum
