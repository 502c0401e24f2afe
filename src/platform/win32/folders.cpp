// Folders on Windows: the current directory, full paths, folder listings
// and standard input, with the Win32 calls. Names are the system's ANSI
// names, byte for byte.
#include "platform/folders.hpp"
#include "platform/win32/open_failure.hpp"

#include <windows.h>

namespace sshsum {

namespace {

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The attributes of `path`, or INVALID_FILE_ATTRIBUTES.
DWORD attributes_of(const std::string &path) {
  return GetFileAttributesA(path.c_str());
}

// "*" any run, "?" one character, "[...]" one of a set ("!" or "^" first
// negates, "a-z" a range); letters compared without regard to case.
bool matches_at(std::string_view pattern, std::string_view name) {
  while (!pattern.empty()) {
    const char p = pattern.front();
    if (p == '*') {
      pattern.remove_prefix(1);
      for (std::size_t skip = 0; skip <= name.size(); ++skip)
        if (matches_at(pattern, name.substr(skip)))
          return true;
      return false;
    }
    if (name.empty())
      return false;
    const char c = lower(name.front());
    if (p == '[') {
      std::size_t i = 1;
      const bool negate =
          i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
      if (negate)
        ++i;
      bool found = false;
      const std::size_t first = i;
      while (i < pattern.size() && (pattern[i] != ']' || i == first)) {
        const char from = lower(pattern[i]);
        char to = from;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' &&
            pattern[i + 2] != ']') {
          to = lower(pattern[i + 2]);
          i += 2;
        }
        found = found || (c >= from && c <= to);
        ++i;
      }
      if (i >= pattern.size()) { // no closing "]": a plain "["
        if (c != '[')
          return false;
        pattern.remove_prefix(1);
      } else {
        if (found == negate)
          return false;
        pattern.remove_prefix(i + 1);
      }
    } else {
      if (p != '?' && lower(p) != c)
        return false;
      pattern.remove_prefix(1);
    }
    name.remove_prefix(1);
  }
  return name.empty();
}

} // namespace

bool current_directory(std::string &folder) {
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0)
    return false;
  std::string buffer(needed, '\0');
  const DWORD length = GetCurrentDirectoryA(needed, buffer.data());
  if (length == 0 || length >= needed)
    return false;
  buffer.resize(length);
  folder = buffer;
  return true;
}

bool change_directory(const std::string &folder) {
  return enter_folder(folder) == OpenFailure::none;
}

OpenFailure enter_folder(const std::string &folder) {
  return SetCurrentDirectoryA(folder.c_str()) != 0
             ? OpenFailure::none
             : open_failure_of(GetLastError());
}

SavedDirectory save_current_directory() {
  SavedDirectory saved;
  if (current_directory(saved.path))
    saved.handle = 0;
  return saved;
}

void return_to_directory(SavedDirectory &saved) {
  if (saved.handle >= 0 && !change_directory(saved.path)) {
    // The saved folder is gone; there is nothing to come back to.
  }
  release_directory(saved);
}

void release_directory(SavedDirectory &saved) {
  saved.handle = -1;
  saved.path.clear();
}

char path_separator() { return '\\'; }

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

std::size_t path_root_length(std::string_view path) {
  if (path.size() >= 3 && is_letter(path[0]) && path[1] == ':' &&
      is_path_separator(path[2]))
    return 3;
  if (path.size() >= 2 && is_path_separator(path[0]) &&
      is_path_separator(path[1])) {
    // "\\server\share\": the server's name, then the share's.
    std::size_t i = 2;
    for (int part = 0; part < 2; ++part) {
      while (i < path.size() && !is_path_separator(path[i]))
        ++i;
      if (i < path.size())
        ++i;
    }
    return i;
  }
  return !path.empty() && is_path_separator(path[0]) ? 1 : 0;
}

bool is_folder(const std::string &path) {
  const DWORD attributes = attributes_of(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool names_a_file(const std::string &path) {
  const DWORD attributes = attributes_of(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

RealPathResult real_path(const std::string &path, std::string &real) {
  char buffer[MAX_PATH];
  const DWORD length = GetFullPathNameA(
      path.c_str(), static_cast<DWORD>(sizeof buffer), buffer, nullptr);
  if (length >= sizeof buffer)
    return RealPathResult::too_long;
  if (length == 0)
    return RealPathResult::missing;
  std::string full(buffer, length);
  if (attributes_of(full) == INVALID_FILE_ATTRIBUTES)
    return RealPathResult::missing;
  // A folder's path without its trailing separator, except at a root.
  while (full.size() > path_root_length(full) && is_path_separator(full.back()))
    full.pop_back();
  real = full;
  return RealPathResult::found;
}

bool real_subfolder(const std::string &folder, std::string_view name,
                    std::string &real) {
  std::string path = folder;
  if (path.empty() || !is_path_separator(path.back()))
    path += '\\';
  path += name;
  std::string resolved;
  if (real_path(path, resolved) != RealPathResult::found ||
      !is_folder(resolved))
    return false;
  real = resolved;
  return true;
}

bool read_folder(const std::string &folder, std::vector<FolderItem> &items) {
  items.clear();
  std::string pattern = folder;
  if (pattern.empty() || !is_path_separator(pattern.back()))
    pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND; // an empty folder
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..")
      continue;
    items.push_back(
        {name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

bool wildcard_matches(const std::string &pattern, const std::string &name) {
  return matches_at(pattern, name);
}

bool standard_input_is_terminal() {
  // A console answers for its mode; a pipe, a file or the NUL device does
  // not.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

long read_standard_input_line_part(char *buffer, std::size_t capacity) {
  // One byte at a time: nothing beyond the line feed is taken from the
  // input.
  std::size_t count = 0;
  while (count < capacity) {
    DWORD one = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer + count, 1, &one,
                  nullptr)) {
      // The writer of a pipe has closed it: the end of the input.
      if (GetLastError() == ERROR_BROKEN_PIPE)
        break;
      return count > 0 ? static_cast<long>(count) : -1;
    }
    if (one == 0 || buffer[count++] == '\n')
      break;
  }
  return static_cast<long>(count);
}

} // namespace sshsum
