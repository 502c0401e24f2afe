#pragma once

// The end-to-end fixtures (one folder each below the fixtures folder) and
// reading what they hold.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// A file's bytes (empty when it cannot be read).
inline std::string slurp(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A text's first line, without its line end.
inline std::string first_line_without_end(const std::string &text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

// A text without its trailing line ends.
inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
    s.pop_back();
  return s;
}

} // namespace sshsum::test
