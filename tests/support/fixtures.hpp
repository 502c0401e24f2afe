#pragma once

// The end-to-end fixtures: one folder each below the fixtures folder.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace sshsum::test {

// The fixtures' names in order.
inline std::vector<std::string>
fixture_names(const std::filesystem::path &fixtures) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(fixtures))
    if (entry.is_directory())
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A text without its trailing line ends.
inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
    s.pop_back();
  return s;
}

} // namespace sshsum::test
