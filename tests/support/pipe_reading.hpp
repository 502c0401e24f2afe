#pragma once

// Collecting a child's standard output and standard error from two pipes.

#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace sshsum::test {

// After poll: reads once from each ready pipe, appending what came to its
// sink. A pipe at its end (or failing) is taken out of `pipes` (fd -1).
// Returns how many pipes ended.
inline int read_ready_pipes(pollfd (&pipes)[2],
                            std::string *const (&sinks)[2]) {
  int ended = 0;
  for (int i = 0; i < 2; ++i) {
    if (pipes[i].fd < 0 || pipes[i].revents == 0)
      continue;
    char buffer[4096];
    const ssize_t n = ::read(pipes[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
    } else {
      pipes[i].fd = -1;
      ++ended;
    }
  }
  return ended;
}

} // namespace sshsum::test
