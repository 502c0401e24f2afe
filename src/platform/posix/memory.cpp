#include "platform/memory.hpp"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace sshsum {

void make_pages_present(void *begin, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  // Pages written for the first time each cost the process a fault; one
  // request makes the pages inside the range present at once. Only whole
  // pages are asked for: a partial page at either end may belong to other
  // data. A kernel without the request refuses it (EINVAL), and the pages
  // then come one fault at a time, as without it.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = (start + size) / page * page;
  if (page > 0 && last > first)
    (void)::madvise(reinterpret_cast<void *>(first), last - first,
                    MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)size;
#endif
}

} // namespace sshsum
