#pragma once

// Where the tests put their scratch files and folders: under $TMPDIR, or
// /tmp when it is unset or empty.

#include <cstdlib>
#include <string>
#include <string_view>

namespace sshsum {

// "<TMPDIR>/<prefix>XXXXXX", a template for mkstemp or mkdtemp, which
// replace the X's in place: pass it as `name.data()`.
inline std::string scratch_template(std::string_view prefix) {
  const char *tmpdir = std::getenv("TMPDIR");
  std::string path = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  if (path != "/")
    path += '/';
  path += prefix;
  path += "XXXXXX";
  return path;
}

} // namespace sshsum
