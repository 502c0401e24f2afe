#pragma once

// A fresh folder for a test's files (POSIX builds): under $TMPDIR (see
// scratch_path.hpp), named by its real path, writable by everyone so that a
// child that gave up root can still create files in it, and removed with
// its contents, whatever their modes, when the test is over.

#include "support/scratch_path.hpp"

#include <filesystem>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace sshsum {

struct ScratchFolder {
  explicit ScratchFolder(std::string_view prefix = "sshsum-") {
    std::string pattern = scratch_template(prefix);
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp " + pattern);
    ::chmod(pattern.c_str(), 0777);
    path = std::filesystem::canonical(pattern).string();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(path, ignored))
      if (entry.is_directory(ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::all,
                                     ignored);
    std::filesystem::permissions(path, std::filesystem::perms::all, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  std::string path;
  std::string file(const std::string &name) const { return path + "/" + name; }
};

} // namespace sshsum
