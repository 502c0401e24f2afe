// Resolution of typed names in the file chooser.
//
// Steps for one typed name:
//   1. "~" and "~/rest" become $HOME and $HOME/rest (when HOME is set);
//   2. a relative name is joined to the folder shown;
//   3. the text is split at its last separator into folder part and last
//      component; the folder part must resolve (realpath: symbolic links and
//      "." and ".." are taken out) to an existing folder;
//   4. an empty, "." or ".." last component, or one that is an existing
//      folder, names a folder to open; one with "*" or "?" is a pattern;
//   5. otherwise it is a file: ".dat" is appended when the last component
//      has no "." at all, and the full path is the real folder, a separator and
//      the last component. The file itself need not exist: opening it later
//      reports a missing file.
//   6. A full path of more than 259 bytes does not fit file_name with its
//      NUL: the name is refused whole, never cut.

#include "chooser/chooser_names.hpp"

#include "platform/folders.hpp"

#include <cstdlib>
#include <utility>

namespace sshsum {
namespace {

std::string expand_home(std::string_view typed) {
  if (typed.empty() || typed[0] != '~' ||
      (typed.size() > 1 && !is_path_separator(typed[1])))
    return std::string(typed);
  const char *home = std::getenv("HOME");
  if (!home || !*home)
    return std::string(typed);
  return std::string(home) + std::string(typed.substr(1));
}

// The real path of a folder resolves to itself: asked again for the folder
// it last found (the folder shown, when a name typed there is resolved),
// real_folder has only the check that it is still a folder left to make.
std::string last_found;

} // namespace

TypedNameKind real_folder(const std::string &path, std::string &real) {
  if (!last_found.empty() && path == last_found) {
    if (!is_folder(path))
      return TypedNameKind::missing_folder;
    real = path;
    return TypedNameKind::folder;
  }
  std::string resolved;
  switch (real_path(path, resolved)) {
  case RealPathResult::too_long:
    return TypedNameKind::too_long;
  case RealPathResult::missing:
    return TypedNameKind::missing_folder;
  case RealPathResult::found:
    break;
  }
  if (!is_folder(resolved))
    return TypedNameKind::missing_folder;
  real = resolved;
  last_found = std::move(resolved);
  return TypedNameKind::folder;
}

bool real_folder_in(const std::string &real_parent, std::string_view name,
                    std::string &real) {
  if (!real_subfolder(real_parent, name, real))
    return false;
  last_found = real;
  return true;
}

std::string_view trim_typed_line(std::string_view line) {
  constexpr std::string_view blanks = " \t\r\n";
  const auto first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos)
    return {};
  const auto last = line.find_last_not_of(blanks);
  return line.substr(first, last - first + 1);
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || !is_path_separator(path.back()))
    path += path_separator();
  path += name;
  return path;
}

bool fits_file_name(std::string_view path) {
  return path.size() + 1 <= kFileNameLength;
}

TypedName resolve_typed_name(std::string_view shown_folder,
                             std::string_view typed) {
  TypedName result;
  if (typed.empty() || typed.find('\0') != std::string_view::npos)
    return result; // invalid

  // Steps 1 and 2: the full text of the name.
  std::string full = expand_home(typed);
  if (path_root_length(full) == 0)
    full = join_path(shown_folder, full);

  // Step 3: folder part and last component; a separator that belongs to
  // the root stays with the folder part.
  std::size_t after = full.size(); // one past the last separator
  while (after > 1 && !is_path_separator(full[after - 1]))
    --after;
  const std::size_t slash = after - 1;
  const std::size_t root = path_root_length(full);
  const std::string folder_part =
      slash < root ? full.substr(0, root) : full.substr(0, slash);
  const std::string last = full.substr(slash + 1);
  const bool plain_name = !last.empty() && last != "." && last != ".." &&
                          last.find_first_of("*?") == std::string::npos;
  // What the name stands for as a file, when it cannot be chosen.
  result.path = plain_name && last.find('.') == std::string::npos
                    ? full + std::string(kDefaultExtension)
                    : full;
  result.kind = real_folder(folder_part, result.folder);
  if (result.kind != TypedNameKind::folder)
    return result;

  // Step 4: folders and patterns.
  if (last.empty() || last == "." || last == "..") {
    result.kind = real_folder(full, result.folder);
    result.path = full;
    return result;
  }
  if (!plain_name) {
    result.kind = TypedNameKind::pattern;
    result.pattern = last;
    return result;
  }
  const std::string candidate = join_path(result.folder, last);
  if (is_folder(candidate)) {
    result.kind = real_folder(candidate, result.folder);
    result.path = full;
    return result;
  }

  // Steps 5 and 6: a file.
  result.path = last.find('.') == std::string::npos
                    ? candidate + std::string(kDefaultExtension)
                    : candidate;
  result.kind = fits_file_name(result.path) ? TypedNameKind::file
                                            : TypedNameKind::too_long;
  return result;
}

} // namespace sshsum
