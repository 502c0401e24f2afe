#include "io/file_names.hpp"

namespace sshsum {

std::string keyword_value(std::string_view value) {
  std::size_t end = value.size();
  while (end > 1 && value[end - 1] == ' ')
    --end;
  std::string upper(value.substr(0, end));
  for (char &c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

FormedName form_file_name(const char *text, std::size_t length) {
  std::string_view name(text, length);
  const std::size_t first = name.find_first_not_of(' ');
  name.remove_prefix(first == std::string_view::npos ? name.size() : first);
  FormedName formed;
  const std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) {
    name = name.substr(0, nul);
    formed.ends_in_blank = !name.empty() && name.back() == ' ';
  } else {
    while (!name.empty() && name.back() == ' ')
      name.remove_suffix(1);
  }
  formed.name.assign(name);
  formed.too_long = name.size() > kMaxFileName;
  return formed;
}

} // namespace sshsum
