#pragma once

// Whether the tests run on an emulated processor: a cross build's tests
// under qemu-user (SSHSUM_EMULATOR), whose SSE and x87 units are the
// emulator's own and round and propagate NaNs otherwise than the processor
// in places. Wine, the emulator of the Windows builds, runs the code on
// this processor's units.

#include <string_view>

namespace sshsum::testing {

inline bool processor_is_emulated() {
  return std::string_view(SSHSUM_EMULATOR).find("qemu") !=
         std::string_view::npos;
}

} // namespace sshsum::testing
