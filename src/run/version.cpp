#include "run/version.hpp"

// The build passes the project's version to this file alone, so that a new
// version recompiles one file.
#ifndef SSHSUM_VERSION
#error "SSHSUM_VERSION (the project's version) is not defined"
#endif

namespace sshsum {

std::string_view program_version() { return SSHSUM_VERSION; }

} // namespace sshsum
