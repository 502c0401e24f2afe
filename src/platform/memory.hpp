#pragma once

// Memory the run is about to fill.

#include <cstddef>

namespace sshsum {

// Asks the system to give the whole pages inside [begin, begin + size)
// their memory now, in one call, rather than one page at a time as they
// are first written. Only a hint: nothing changes in what the memory holds
// (zero pages stay zero), and where the system cannot do it, nothing
// happens.
void make_pages_present(void *begin, std::size_t size) noexcept;

} // namespace sshsum
