#pragma once

// The operating system's own error boxes (Windows shows them for a critical
// error, a fault and a file it cannot open): a console program asks for
// none when FOR_NOERROR_DIALOGS is on.

namespace sshsum {

// Sets the process error mode so that the system shows none of its error
// boxes (on Windows the bits 0x0001, 0x0002 and 0x8000). Systems without
// such boxes do nothing.
void suppress_error_dialogs();

} // namespace sshsum
