#pragma once

// The reason of a failed Win32 open for its last error, in the terms the
// error report needs (see OpenFailure).

#include "platform/files.hpp"

#include <windows.h>

namespace sshsum {

// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND -> not found;
// ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT -> access denied;
// ERROR_INVALID_NAME, ERROR_BAD_PATHNAME, ERROR_FILENAME_EXCED_RANGE -> bad
// name; ERROR_INVALID_DRIVE, ERROR_BAD_UNIT -> no device; anything else ->
// other.
OpenFailure open_failure_of(DWORD error);

} // namespace sshsum
