#include "platform/memory.hpp"

namespace sshsum {

// The pages come one fault at a time, as the memory is first written.
void make_pages_present(void *, std::size_t) noexcept {}

} // namespace sshsum
