/*
 * Forks a child that runs a test body with standard input on /dev/null and standard output and
 * error on pipes, then collects both streams and the exit status. A third pipe carries a single
 * byte from child_ready() so the parent can act on the child only once it is ready. The parent
 * reads both output pipes together until both close, and only then waits for the child. Small file
 * helpers, a root drop and report-layout checks serve the tests.
 */
#include "child_process.hpp"
#include "support/pipe_reading.hpp"
#include "support/report_layout.hpp"
#include "support/scratch_path.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sshsum::test {

namespace {
// Write end of the ready pipe, set only in the child; -1 in the parent and after the first
// child_ready(), so later calls do nothing.
int ready_fd = -1;
}

void child_ready() {
  if (ready_fd >= 0) {
    const char byte = 'r';
    (void)!::write(ready_fd, &byte, 1);
    ::close(ready_fd);
    ready_fd = -1;
  }
}

ChildResult run_in_child(const std::function<void()> &body,
                         const std::function<void(pid_t)> &while_running) {
  int out[2], err[2], ready[2];
  if (::pipe(out) || ::pipe(err) || ::pipe(ready))
    throw std::runtime_error("pipe");
  std::fflush(nullptr); // no buffered output of the test is copied twice
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("fork");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // The child keeps only its descriptors 0-2 and ready[1]; a stray write end left open would
    // keep the parent's reads from ever seeing end of file.
    for (int fd : {null, out[0], out[1], err[0], err[1], ready[0]})
      ::close(fd);
    ready_fd = ready[1];
    body();
    ::_exit(0);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(ready[1]);
  if (while_running) {
    char byte;
    // Returns on the byte or on end of file, so a child that exits without calling child_ready()
    // does not hang the parent.
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    while_running(pid);
  }
  ::close(ready[0]);

  ChildResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *const sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  // Polling both pipes keeps a child that fills one pipe from blocking while the parent waits on
  // the other.
  while (open_pipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    open_pipes -= read_ready_pipes(fds, sinks);
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  return result;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool file_exists(const std::string &path) {
  struct stat st;
  // lstat, so a dangling symbolic link still counts as present.
  return ::lstat(path.c_str(), &st) == 0;
}

void drop_root() {
  if (::geteuid() != 0)
    return;
  const passwd *nobody = ::getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  // Groups and gid must change before uid, since an unprivileged process cannot change them
  // afterwards.
  if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
    ::_exit(99);
}

std::string first_line(const std::string &text) {
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

std::string expected_header() { return traceback_header(); }

std::string check_report_layout(const std::string &err,
                                const std::string &line) {
  // The PC is relative to its module, in a column of eight digits.
  return check_report_layout(err, line, "[0-9A-F]{8}");
}

} // namespace sshsum::test
