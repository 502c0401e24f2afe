#pragma once

// Descriptors that a read or write may wait on without end.

#include "platform/console_signals.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace sshsum {

// A pipe, a socket or a terminal may keep a read or write waiting for
// another program or a person; a disk file, or a device such as /dev/null,
// does not. Before the run first uses such a descriptor, console events
// must be taken the moment they come. Gives the descriptor's file type
// (the S_IFMT bits of its mode), 0 when it cannot be found.
inline mode_t before_using(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return 0;
  const mode_t type = st.st_mode & S_IFMT;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
      (S_ISCHR(st.st_mode) && ::isatty(fd) == 1))
    console_events_may_wait();
  return type;
}

} // namespace sshsum
