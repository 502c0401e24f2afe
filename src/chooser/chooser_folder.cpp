// Folder listing for the file chooser.

#include "chooser/chooser_folder.hpp"

#include "chooser/chooser_names.hpp"
#include "platform/folders.hpp"

#include <algorithm>

namespace sshsum {
namespace {

// Compares two names with ASCII letters folded to lower case, byte by byte
// as unsigned values: negative, zero or positive.
int compare_folded(const std::string &a, const std::string &b) {
  const auto fold = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : int{byte};
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (const int d = fold(a[i]) - fold(b[i]))
      return d;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

bool matches_file_type(std::string_view name, std::string_view patterns) {
  const std::string subject(name);
  while (!patterns.empty()) {
    const auto end = patterns.find(';');
    const std::string_view one = trim_typed_line(patterns.substr(0, end));
    patterns = end == std::string_view::npos ? std::string_view{}
                                             : patterns.substr(end + 1);
    if (one == "*.*" || one == "*")
      return true;
    if (!one.empty() && wildcard_matches(std::string(one), subject))
      return true;
  }
  return false;
}

bool list_folder(const std::string &folder, std::string_view patterns,
                 std::vector<FolderEntry> &entries) {
  entries.clear();
  std::vector<FolderItem> items;
  if (!read_folder(folder, items))
    return false;
  std::vector<FolderEntry> folders, files;
  for (FolderItem &item : items) {
    if (item.name[0] == '.')
      continue;
    // Symbolic links count as what they point to; an entry that cannot be
    // examined is listed as a file.
    if (item.is_folder)
      folders.push_back({std::move(item.name), true});
    else if (matches_file_type(item.name, patterns))
      files.push_back({std::move(item.name), false});
  }

  const auto by_name = [](const FolderEntry &a, const FolderEntry &b) {
    const int folded = compare_folded(a.name, b.name);
    return folded != 0 ? folded < 0 : a.name < b.name;
  };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  if (folder != "/")
    entries.push_back({"..", true});
  entries.insert(entries.end(), folders.begin(), folders.end());
  entries.insert(entries.end(), files.begin(), files.end());
  return true;
}

} // namespace sshsum
