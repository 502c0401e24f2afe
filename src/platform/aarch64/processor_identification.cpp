// A processor without the x86 identification instruction: it reports no
// CPUID (which the classification rates lowest, so denormals-are-zero
// stays off), no MXCSR capability mask, and an x87 unit that exists only
// as the software control word of processor_state.hpp, with no exception
// flags of its own.
#include "platform/processor_identification.hpp"

namespace sshsum {

CpuIdentification read_cpu_identification() { return {}; }

std::uint32_t read_mxcsr_mask() { return 0; }

void clear_x87_exception_flags() {}

std::uint16_t read_x87_status_word() { return 0; }

} // namespace sshsum
