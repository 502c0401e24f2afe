#pragma once

#include <string_view>

namespace sshsum {

// The program's version, "MAJOR.MINOR.PATCH", as the build's project
// declares it.
std::string_view program_version();

} // namespace sshsum
