// The error boxes of Windows: SetErrorMode.
#include "platform/error_dialogs.hpp"

#include <windows.h>

namespace sshsum {

void suppress_error_dialogs() {
  // SEM_FAILCRITICALERRORS (0x0001), SEM_NOGPFAULTERRORBOX (0x0002),
  // SEM_NOOPENFILEERRORBOX (0x8000).
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
               SEM_NOOPENFILEERRORBOX);
}

} // namespace sshsum
