#include "platform/files.hpp"
#include "platform/posix/paths.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace sshsum {

std::string normalise_path(std::string_view name, std::string_view directory) {
  if (name.empty())
    return std::string();
  // Components of the directory (for a relative name) and of the name, in
  // order; "." is dropped, ".." drops the component before it (at the root
  // there is none to drop).
  std::vector<std::string_view> parts;
  auto push = [&parts](std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('/', start);
      if (end == std::string_view::npos)
        end = text.size();
      const std::string_view part = text.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty())
          parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
  };
  if (name.front() != '/')
    push(directory);
  push(name);
  std::string path;
  for (std::string_view part : parts) {
    path += '/';
    path += part;
  }
  if (path.empty())
    path = "/";
  // "dir/" and "dir/." name a directory: keep the slash that says so.
  const bool names_directory = name.back() == '/' || name.ends_with("/.") ||
                               name.ends_with("/..") || name == "." ||
                               name == "..";
  if (names_directory && path.back() != '/')
    path += '/';
  return path;
}

std::string full_path_name(const std::string &name) {
  if (name.empty())
    return name;
  std::string directory;
  if (name.front() != '/') {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
      return name;
    directory = buffer;
  }
  std::string path = normalise_path(name, directory);
  if (path.size() > kMaxFullPath)
    return name;
  return path;
}

namespace {

OpenedFile failed_open(int error) {
  OpenedFile failed;
  failed.failure = open_failure_of(error);
  failed.system_error = error;
  return failed;
}

int open_retrying(const char *path, int flags) {
  int fd;
  do
    fd = ::open(path, flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Fills in the file type of an open descriptor; refuses a directory.
OpenedFile finish_open(int fd, bool read_only) {
  OpenedFile file;
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return failed_open(EISDIR);
  }
  file.handle = fd;
  file.read_only = read_only;
  file.disk_file = known && S_ISREG(st.st_mode);
  return file;
}

} // namespace

OpenedFile open_file(const std::string &path, bool create) {
  const int creation = create ? O_CREAT : 0;
  int fd = open_retrying(path.c_str(), O_RDWR | creation);
  if (fd >= 0)
    return finish_open(fd, false);
  const int first_error = errno;
  const bool access_refused = first_error == EACCES || first_error == EPERM ||
                              first_error == EROFS || first_error == ETXTBSY;
  if (!access_refused)
    return failed_open(first_error);
  fd = open_retrying(path.c_str(), O_RDONLY | creation);
  if (fd >= 0)
    return finish_open(fd, true);
  return failed_open(errno);
}

OpenedFile open_file_for_writing(const std::string &path) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT);
  if (fd >= 0)
    return finish_open(fd, false);
  return failed_open(errno);
}

FileHandle open_for_appending(const std::string &path) {
  return open_retrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT);
}

OpenedFile standard_output() {
  OpenedFile file;
  file.handle = STDOUT_FILENO;
  struct stat st {};
  file.disk_file = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  return file;
}

long read_file(FileHandle file, char *buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file), buffer, capacity);
    if (n >= 0)
      return static_cast<long>(n);
    if (errno != EINTR)
      return -1;
  }
}

bool cut_at_position(FileHandle file) {
  const int fd = static_cast<int>(file);
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  return end >= 0 && ::ftruncate(fd, end) == 0;
}

bool close_file(FileHandle file) {
  // On Linux the descriptor is released even when close reports EINTR.
  return ::close(static_cast<int>(file)) == 0 || errno == EINTR;
}

void write_standard_error(std::string_view bytes) {
  (void)write_all(STDERR_FILENO, bytes);
}

void redirect_standard_error(const std::string &path) {
  const int fd = static_cast<int>(open_for_appending(path));
  if (fd < 0)
    return;
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
}

void exit_process_now(int status) { ::_exit(status); }

bool write_all(FileHandle file, std::string_view bytes) {
  const int fd = static_cast<int>(file);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

OpenFailure open_failure_of(int error) {
  switch (error) {
  case ENOENT:
  case ENOTDIR:
    return OpenFailure::not_found;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
    return OpenFailure::access_denied;
  case ENAMETOOLONG:
    return OpenFailure::bad_name;
  case ENXIO:
  case ENODEV:
    return OpenFailure::no_device;
  default:
    return OpenFailure::other;
  }
}

} // namespace sshsum
