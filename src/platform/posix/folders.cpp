#include "platform/folders.hpp"
#include "platform/posix/paths.hpp"
#include "platform/posix/waiting.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace sshsum {

bool current_directory(std::string &folder) {
  char *current = ::getcwd(nullptr, 0);
  if (current == nullptr)
    return false;
  folder = current;
  std::free(current);
  return true;
}

bool change_directory(const std::string &folder) {
  return enter_folder(folder) == OpenFailure::none;
}

OpenFailure enter_folder(const std::string &folder) {
  release_current_folder();
  return ::chdir(folder.c_str()) == 0 ? OpenFailure::none
                                      : open_failure_of(errno);
}

SavedDirectory save_current_directory() {
  SavedDirectory saved;
  saved.handle = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return saved;
}

void return_to_directory(SavedDirectory &saved) {
  release_current_folder();
  if (saved.handle >= 0 && ::fchdir(saved.handle) != 0) {
    // The saved folder is gone; there is nothing to come back to.
  }
  release_directory(saved);
}

void release_directory(SavedDirectory &saved) {
  if (saved.handle >= 0)
    ::close(saved.handle);
  saved.handle = -1;
}

char path_separator() { return '/'; }

bool is_path_separator(char c) { return c == '/'; }

std::size_t path_root_length(std::string_view path) {
  return !path.empty() && path.front() == '/' ? 1 : 0;
}

bool is_folder(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool names_a_file(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

RealPathResult real_path(const std::string &path, std::string &real) {
  char *resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr)
    return errno == ENAMETOOLONG ? RealPathResult::too_long
                                 : RealPathResult::missing;
  real = resolved;
  std::free(resolved);
  return RealPathResult::found;
}

bool real_subfolder(const std::string &folder, std::string_view name,
                    std::string &real) {
  std::string path = folder;
  if (path.empty() || path.back() != '/')
    path += '/';
  path += name;
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0)
    return false;
  if (S_ISLNK(info.st_mode)) {
    // Only a link needs resolving: the rest of the path is real already.
    std::string resolved;
    if (real_path(path, resolved) != RealPathResult::found ||
        !is_folder(resolved))
      return false;
    real = std::move(resolved);
    return true;
  }
  if (!S_ISDIR(info.st_mode))
    return false;
  real = std::move(path);
  return true;
}

bool read_folder(const std::string &folder, std::vector<FolderItem> &items) {
  items.clear();
  DIR *directory = ::opendir(folder.c_str());
  if (directory == nullptr)
    return false;
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  while (const dirent *item = ::readdir(directory)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..")
      continue;
    items.push_back({name, is_folder(prefix + name)});
  }
  ::closedir(directory);
  return true;
}

bool wildcard_matches(const std::string &pattern, const std::string &name) {
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

bool standard_input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

namespace {

long read_standard_input(char *buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, capacity);
    if (count >= 0)
      return static_cast<long>(count);
    if (errno != EINTR)
      return -1;
  }
}

} // namespace

long read_standard_input_line_part(char *buffer, std::size_t capacity) {
  // A regular file is read a block at a time, and its offset is put back
  // after the line feed; anything else (a pipe, a terminal) gives back no
  // byte once read, so it is read one byte at a time.
  static const bool regular_file = before_using(STDIN_FILENO) == S_IFREG;
  if (capacity == 0)
    return 0;
  if (!regular_file) {
    std::size_t count = 0;
    while (count < capacity) {
      const long one = read_standard_input(buffer + count, 1);
      if (one < 0)
        return count > 0 ? static_cast<long>(count) : -1;
      if (one == 0 || buffer[count++] == '\n')
        break;
    }
    return static_cast<long>(count);
  }
  const long count = read_standard_input(buffer, capacity);
  if (count <= 0)
    return count;
  const void *line_feed =
      std::memchr(buffer, '\n', static_cast<std::size_t>(count));
  if (line_feed == nullptr)
    return count;
  const long kept = static_cast<const char *>(line_feed) - buffer + 1;
  if (kept < count &&
      ::lseek(STDIN_FILENO, static_cast<off_t>(kept - count), SEEK_CUR) < 0)
    return -1; // the bytes after the line would be lost to the next reader
  return kept;
}

} // namespace sshsum
