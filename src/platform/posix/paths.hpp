#pragma once

// Lexical path arithmetic of the POSIX files layer.

#include "platform/files.hpp"

#include <string>
#include <string_view>

namespace sshsum {

// Joins a relative `name` to `directory` (an absolute path) and removes "."
// and ".." components and repeated slashes lexically, without looking at
// the file system (symbolic links are not resolved). An absolute name is
// normalised the same way; a trailing slash is kept, since it asks for a
// directory. An empty name stays empty.
std::string normalise_path(std::string_view name, std::string_view directory);

// The reason of a failed open for its errno: ENOENT, ENOTDIR -> not found;
// EACCES, EPERM, EROFS, EISDIR -> access denied; ENAMETOOLONG -> bad name;
// ENXIO, ENODEV -> no device; anything else -> other.
OpenFailure open_failure_of(int error);

// Lets go of the directory hold_current_folder kept: full_path_name asks
// the system again. Called whenever the program changes its folder.
void release_current_folder();

} // namespace sshsum
