#include "platform/files.hpp"
#include "platform/in_place.hpp"
#include "platform/posix/paths.hpp"
#include "platform/posix/waiting.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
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
    path += '/'; // (an assignment from "/" draws a false -Wrestrict at -O3)
  // "dir/" and "dir/." name a directory: keep the slash that says so.
  const bool names_directory = name.back() == '/' || name.ends_with("/.") ||
                               name.ends_with("/..") || name == "." ||
                               name == "..";
  if (names_directory && path.back() != '/')
    path += '/';
  return path;
}

namespace {

// The current directory's path as hold_current_folder read it; empty when
// none is held. Guarded by its lock (the console-event thread may name a
// file too). Never destroyed (another thread may use it while the process
// ends).
struct HeldFolder {
  std::mutex lock;
  std::string path;
};
HeldFolder &held_folder() {
  static auto *held = new HeldFolder;
  return *held;
}

// The current directory's path, from the system: false when it cannot be
// read.
bool read_current_folder(std::string &path) {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr)
    return false;
  path = buffer;
  return true;
}

} // namespace

void hold_current_folder() {
  std::string path;
  if (!read_current_folder(path))
    path.clear();
  HeldFolder &held = held_folder();
  std::lock_guard<std::mutex> guard(held.lock);
  held.path = std::move(path);
}

void release_current_folder() {
  HeldFolder &held = held_folder();
  std::lock_guard<std::mutex> guard(held.lock);
  held.path.clear();
}

std::string full_path_name(const std::string &name) {
  if (name.empty())
    return name;
  // 1. The directory of a relative name: the held one, else the system's.
  std::string directory;
  if (name.front() != '/') {
    {
      HeldFolder &held = held_folder();
      std::lock_guard<std::mutex> guard(held.lock);
      directory = held.path;
    }
    if (directory.empty() && !read_current_folder(directory))
      return name;
  }
  // 2. Joined and normalised, unless too long to keep.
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
    fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool access_refused(int error) {
  return error == EACCES || error == EPERM || error == EROFS ||
         error == ETXTBSY;
}

// The sharing of an open disk file, as an open-file-description lock on
// the whole file: a read-write open takes a write lock (others may read,
// which takes no lock, but not write), a read-only open that lets others
// only read takes a read lock. The locks belong to the open file
// description, so two opens in one process exclude each other as two
// processes do, and the lock goes with the last descriptor of the open.
enum class Sharing { held_by_other, shared, not_kept };

Sharing share(int fd, bool for_writing) {
  struct flock lock {};
  lock.l_type = for_writing ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0; // to the end, however long the file grows
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
    return Sharing::shared;
  // EAGAIN or EACCES: another open holds it. Anything else (a file system
  // without locks, ENOLCK): the file is used without sharing.
  return errno == EAGAIN || errno == EACCES ? Sharing::held_by_other
                                            : Sharing::not_kept;
}

enum class FileKind { missing, disk_file, folder, other };

FileKind kind_of(const struct stat &st) {
  if (S_ISREG(st.st_mode))
    return FileKind::disk_file;
  return S_ISDIR(st.st_mode) ? FileKind::folder : FileKind::other;
}

FileKind kind_of_path(const char *path) {
  struct stat st {};
  return ::stat(path, &st) == 0 ? kind_of(st) : FileKind::missing;
}

FileIdentity identity_of_stat(const struct stat &st) {
  FileIdentity id;
  id.known = true;
  id.volume = static_cast<std::uint64_t>(st.st_dev);
  id.index = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

// The kind of the file open on `fd`, with its identity (left unknown when
// the system cannot say): one status request for both.
FileKind kind_of_open(int fd, FileIdentity &identity) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return FileKind::other;
  identity = identity_of_stat(st);
  return kind_of(st);
}

// A FIFO or a device, in one direction only. Falling back to reading, a
// FIFO is opened without waiting for a writer.
OpenedFile open_one_way(const char *path, FileDirection direction) {
  // The open itself may wait (a FIFO without its other end).
  console_events_may_wait();
  const bool writing = direction == FileDirection::writing;
  int fd = open_retrying(path, writing ? O_WRONLY : O_RDONLY);
  bool read_only = !writing;
  if (fd < 0 && writing && access_refused(errno)) {
    fd = open_retrying(path, O_RDONLY | O_NONBLOCK);
    read_only = true;
    if (fd >= 0)
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (fd < 0)
    return failed_open(errno);
  FileIdentity identity;
  if (kind_of_open(fd, identity) == FileKind::folder) {
    ::close(fd);
    return failed_open(EISDIR);
  }
  OpenedFile file;
  file.handle = fd;
  file.read_only = read_only;
  file.identity = identity;
  return file;
}

// A disk file, opened read-write with `flags` (the creation bits); with
// `read_only_fallback` an open refused for access reasons is made again
// for reading only. See open_file for the sharing.
OpenedFile open_shared(const char *path, int flags, FileDirection direction,
                       bool read_only_fallback) {
  // A missing file is created exclusively, so that the run knows it made
  // it (a link to a missing file is followed as before).
  bool created = false;
  int fd = open_retrying(path, flags & ~O_CREAT);
  if (fd < 0 && errno == ENOENT && (flags & O_CREAT) != 0) {
    fd = open_retrying(path, flags | O_EXCL);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST)
      fd = open_retrying(path, flags);
  }
  bool read_only = false;
  if (fd < 0 && read_only_fallback && access_refused(errno)) {
    fd = open_retrying(path, O_RDONLY | (flags & O_CREAT));
    read_only = true;
  }
  if (fd < 0)
    return failed_open(errno);
  FileIdentity identity;
  switch (kind_of_open(fd, identity)) {
  case FileKind::folder:
    ::close(fd);
    return failed_open(EISDIR);
  case FileKind::other: // it became a FIFO or a device since it was looked at
    ::close(fd);
    return open_one_way(path, direction);
  case FileKind::missing:
  case FileKind::disk_file:
    break;
  }
  const Sharing sharing = share(fd, !read_only);
  if (sharing == Sharing::held_by_other && !read_only) {
    // Held for writing elsewhere: read it, and let the holder write on.
    ::close(fd);
    fd = open_retrying(path, O_RDONLY);
    if (fd < 0)
      return failed_open(errno);
    read_only = true;
    // The name may reach another file by now: the identity is this open's.
    identity = identity_of(fd);
  }
  // A read-only open that finds the file held for writing goes on, sharing
  // it for reading and writing: only read access is asked for.
  OpenedFile file;
  file.handle = fd;
  file.read_only = read_only;
  file.disk_file = true;
  file.created = created;
  file.held = !read_only && sharing == Sharing::shared;
  file.identity = identity;
  return file;
}

} // namespace

OpenedFile open_file(const std::string &path, bool create,
                     FileDirection direction) {
  // A FIFO or device is never opened read-write: that alone could hold a
  // FIFO's other end or wake a device. A name that is missing now but
  // then shows up as one is caught after the open.
  if (kind_of_path(path.c_str()) == FileKind::other)
    return open_one_way(path.c_str(), direction);
  return open_shared(path.c_str(), O_RDWR | (create ? O_CREAT : 0), direction,
                     true);
}

OpenedFile open_file_for_writing(const std::string &path) {
  if (kind_of_path(path.c_str()) == FileKind::other)
    return open_one_way(path.c_str(), FileDirection::writing);
  // Read access too: a failed write puts the old bytes back. A refused
  // open is not retried for reading only: this file is only written.
  return open_shared(path.c_str(), O_RDWR | O_CREAT, FileDirection::writing,
                     false);
}

FileIdentity identity_of(FileHandle file) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0)
    return {};
  return identity_of_stat(st);
}

FileIdentity identity_of_path(const std::string &path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0)
    return {};
  return identity_of_stat(st);
}

FileHandle open_for_appending(const std::string &path) {
  // Writing to a FIFO or a device may wait for its reader.
  if (kind_of_path(path.c_str()) == FileKind::other)
    console_events_may_wait();
  // Without waiting for a FIFO's reader (ENXIO when there is none, as for
  // a name that turned into one after it was looked at); the writes then
  // wait as on any pipe.
  const int fd =
      open_retrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK);
  if (fd < 0)
    return kNoFile;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FileIdentity identity;
  if (kind_of_open(fd, identity) != FileKind::disk_file)
    return fd;
  // Writing is refused while another open holds the file so that others
  // may not write (a unit of this run or of another): as Windows refuses
  // an open whose access the other opens' sharing does not allow. Only
  // asked, no lock taken.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
    ::close(fd);
    return kNoFile;
  }
  return fd;
}

OpenedFile standard_output() {
  OpenedFile file;
  file.handle = STDOUT_FILENO;
  file.disk_file = before_using(STDOUT_FILENO) == S_IFREG;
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

bool close_file(FileHandle file) {
  // On Linux the descriptor is released even when close reports EINTR.
  return ::close(static_cast<int>(file)) == 0 || errno == EINTR;
}

bool close_and_remove_if_empty(FileHandle file, const std::string &path) {
  struct stat open_file {
  }, named{};
  if (::fstat(static_cast<int>(file), &open_file) == 0 &&
      S_ISREG(open_file.st_mode) && open_file.st_size == 0 &&
      ::stat(path.c_str(), &named) == 0 && named.st_dev == open_file.st_dev &&
      named.st_ino == open_file.st_ino)
    (void)::unlink(path.c_str());
  return close_file(file);
}

void write_standard_error(std::string_view bytes) {
  (void)store_whole(STDERR_FILENO, bytes);
}

void ensure_standard_handles() {
  bool missing[3];
  bool any = false;
  for (int fd = 0; fd < 3; ++fd) {
    missing[fd] = ::fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    any = any || missing[fd];
  }
  if (!any)
    return;
  // The stand-in is the reading end of a pipe without a writer: reading it
  // gives end of input, writing to it fails with EBADF, as on a closed
  // descriptor, and it needs no file (a closed /dev/null in a chroot).
  // The pipe takes the lowest free numbers, so an end that landed on a
  // missing standard descriptor is replaced (or kept) below.
  int ends[2];
  if (::pipe(ends) != 0)
    return;
  for (int fd = 0; fd < 3; ++fd)
    if (missing[fd] && fd != ends[0])
      ::dup2(ends[0], fd); // also replaces the writing end sitting there
  if (ends[1] > 2)
    ::close(ends[1]);
  if (ends[0] > 2)
    ::close(ends[0]);
}

void make_size_limit_a_write_failure() {
  // The default action of SIGXFSZ ends the process; ignored, the write
  // fails with EFBIG (after storing what fits below the limit).
  ::signal(SIGXFSZ, SIG_IGN);
}

void redirect_standard_error(FileHandle file) {
  const int fd = static_cast<int>(file);
  if (fd == STDERR_FILENO)
    return;
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
}

void exit_process_now(int status) { ::_exit(status); }

namespace {

// Writes as much of `bytes` as the system takes; the count written.
std::size_t write_counted(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Moves exactly `count` bytes at `offset` with `transfer` (pread or
// pwrite, taking the bytes done so far), or fails.
template <typename Transfer>
bool transfer_exactly(std::size_t count, off_t offset, Transfer transfer) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = transfer(done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

bool read_exactly_at(FileHandle file, char *buffer, std::size_t count,
                     std::int64_t offset) {
  const int fd = static_cast<int>(file);
  return transfer_exactly(count, static_cast<off_t>(offset),
                          [&](std::size_t done, off_t at) {
                            return ::pread(fd, buffer + done, count - done, at);
                          });
}

bool write_exactly_at(FileHandle file, std::string_view bytes,
                      std::int64_t offset) {
  const int fd = static_cast<int>(file);
  return transfer_exactly(bytes.size(), static_cast<off_t>(offset),
                          [&](std::size_t done, off_t at) {
                            return ::pwrite(fd, bytes.data() + done,
                                            bytes.size() - done, at);
                          });
}

bool length_of(FileHandle file, std::int64_t &length) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0)
    return false;
  length = st.st_size;
  return true;
}

bool set_length(FileHandle file, std::int64_t length) {
  int result;
  do
    result = ::ftruncate(static_cast<int>(file), static_cast<off_t>(length));
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool write_all(FileHandle file, std::string_view bytes) {
  return write_counted(static_cast<int>(file), bytes) == bytes.size();
}

StoreResult store_whole(FileHandle file, std::string_view bytes) {
  const int fd = static_cast<int>(file);

  // 1. Where the bytes go, and what the file holds there now. An appending
  //    file takes them at its end, whatever the position says. A file
  //    opened for writing only cannot give its old bytes: only its length
  //    can be put back.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return write_all(file, bytes) ? StoreResult::stored : StoreResult::damaged;
  const int flags = ::fcntl(fd, F_GETFL);
  const bool appending = flags >= 0 && (flags & O_APPEND) != 0;
  const bool readable = flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
  const off_t old_length = st.st_size;
  const off_t start = appending ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  if (start < 0)
    return StoreResult::restored; // nothing written
  // What the write may take away: the old bytes it overwrites.
  const std::size_t at_risk =
      start < old_length
          ? std::min(bytes.size(), static_cast<std::size_t>(old_length - start))
          : 0;
  std::string overwritten;
  if (readable && at_risk > 0) {
    overwritten.resize(at_risk);
    if (!read_exactly_at(file, overwritten.data(), at_risk, start))
      return StoreResult::restored; // nothing written: it could not be undone
  }

  // 2. The write.
  const std::size_t written = write_counted(fd, bytes);
  if (written == bytes.size())
    return StoreResult::stored;

  // 3. Put back the old length, then the old bytes where new ones went.
  //    Overwriting bytes a file already has needs no new room on a full
  //    disk.
  const int error = errno;
  const std::size_t replaced = std::min(written, at_risk);
  bool back =
      set_length(file, old_length) && replaced <= overwritten.size() &&
      write_exactly_at(file, std::string_view(overwritten).substr(0, replaced),
                       start);
  back = ::lseek(fd, start, SEEK_SET) == start && back;
  errno = error;
  return back ? StoreResult::restored : StoreResult::damaged;
}

namespace {

// The folder part of the full path `path` ("/" for a file at the root,
// "." for a bare name).
std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A new regular file in the folder of `path`, without a name yet (it goes
// away with its last descriptor unless name_unnamed_file names it), open
// for reading and writing with permissions `mode` (less the umask); -1
// when the folder's file system cannot make one, or refuses.
int unnamed_file_beside(const std::string &path, mode_t mode) {
  int fd;
  do
    fd = ::open(folder_of(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Links the unnamed file `fd` under `name`: through /proc, which any user
// may do, or else by the descriptor itself, which needs a privilege.
bool link_unnamed(int fd, const std::string &name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
               AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno == EEXIST)
    return false;
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Gives the unnamed file `fd` the name `path`, in place of whatever file
// has it: linked under a name of its own beside `path` (the first that is
// free), then renamed to `path` in one step, so that `path` names the old
// file or the new one at every moment. Unless `exists`, `path` is first
// linked at once (when it turns out to exist, it is replaced as above).
bool name_unnamed_file(int fd, const std::string &path, bool exists) {
  if (!exists && link_unnamed(fd, path))
    return true;
  if (!exists && errno != EEXIST)
    return false;
  const std::string base = folder_of(path) + "/." +
                           path.substr(path.rfind('/') + 1) + "." +
                           std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string beside = base + std::to_string(attempt);
    if (!link_unnamed(fd, beside)) {
      if (errno == EEXIST)
        continue;
      return false;
    }
    if (::rename(beside.c_str(), path.c_str()) == 0)
      return true;
    const int error = errno;
    ::unlink(beside.c_str());
    errno = error;
    return false;
  }
  return false;
}

} // namespace

StoreResult replace_contents(FileHandle &file, const std::string &path,
                             std::string_view bytes) {
  const int old_fd = static_cast<int>(file);
  // 1. Only a file of this user's own, with this one name, is replaced by
  //    a new one: any other keeps its identity (its links, its owner).
  struct stat open_file {
  }, named{};
  const bool replaceable =
      ::fstat(old_fd, &open_file) == 0 && S_ISREG(open_file.st_mode) &&
      open_file.st_nlink == 1 && open_file.st_uid == ::geteuid() &&
      ::stat(path.c_str(), &named) == 0 && named.st_dev == open_file.st_dev &&
      named.st_ino == open_file.st_ino;
  const int fd =
      replaceable ? unnamed_file_beside(path, open_file.st_mode & 07777) : -1;
  if (fd < 0)
    return replace_in_place(file, bytes);
  // 2. The new file, held for writing before anyone can open it, with the
  //    old one's permissions and group (where the umask or the folder gave
  //    it others), takes every byte.
  (void)share(fd, true);
  struct stat made {};
  if (::fstat(fd, &made) != 0 || made.st_mode != open_file.st_mode)
    (void)::fchmod(fd, open_file.st_mode & 07777);
  if (made.st_gid != open_file.st_gid)
    (void)::fchown(fd, static_cast<uid_t>(-1), open_file.st_gid);
  if (write_counted(fd, bytes) != bytes.size()) {
    ::close(fd);
    return StoreResult::restored; // the old file was never touched
  }
  // 3. Named "ssh.rez" in one step; the old file goes with its last
  //    descriptor. Where the name cannot be given, the bytes go in place.
  if (!name_unnamed_file(fd, path, true)) {
    ::close(fd);
    return replace_in_place(file, bytes);
  }
  ::close(old_fd);
  file = fd;
  return StoreResult::stored;
}

bool write_file_replacing(const std::string &path, std::string_view bytes,
                          std::string &reason) {
  // A symbolic link: the file it names is replaced, the link stays.
  std::string target = path;
  if (char *resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  const FileKind kind = kind_of_path(target.c_str());
  const auto refused = [&reason](int error) {
    reason = std::strerror(error);
    return false;
  };
  if (kind == FileKind::folder)
    return refused(EISDIR);
  if (kind == FileKind::other) {
    // A FIFO or a device: written as it is, and a FIFO without a reader
    // is refused rather than waited for.
    const int fd = open_retrying(target.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
      return refused(errno == ENXIO ? EPIPE : errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool written = write_all(fd, bytes);
    const int error = errno;
    ::close(fd);
    return written || refused(error);
  }
  const int fd = unnamed_file_beside(target, 0666);
  if (fd >= 0) {
    const bool named = write_counted(fd, bytes) == bytes.size() &&
                       name_unnamed_file(fd, target, kind != FileKind::missing);
    const int error = errno;
    ::close(fd);
    return named || refused(error);
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return refused(errno);
  // A file system without unnamed files: a new file under a name of its
  // own beside the target, renamed when complete (a kill on the way leaves
  // it there).
  const std::string beside = folder_of(target) + "/." +
                             target.substr(target.rfind('/') + 1) + "." +
                             std::to_string(::getpid());
  const int named_fd =
      open_retrying(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL);
  if (named_fd < 0)
    return refused(errno);
  bool done = write_counted(named_fd, bytes) == bytes.size();
  done = ::close(named_fd) == 0 && done;
  done = done && ::rename(beside.c_str(), target.c_str()) == 0;
  const int error = errno;
  if (!done)
    ::unlink(beside.c_str());
  return done || refused(error);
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
