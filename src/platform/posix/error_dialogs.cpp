// A POSIX system shows no error boxes of its own.
#include "platform/error_dialogs.hpp"

namespace sshsum {

void suppress_error_dialogs() {}

} // namespace sshsum
