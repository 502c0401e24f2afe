#pragma once

// Lines of the explanations' text (--explain, --methods): each line ended
// by the platform's line end, numbers too long for a line broken over
// several, paragraphs wrapped at word boundaries; and the columns of their
// tables.

#include <cstddef>
#include <string>
#include <string_view>

namespace sshsum {

struct Lines {
  const char *end;
  std::string text;
  void add(std::string_view line) {
    text += line;
    text += end;
  }
  // A long number over as many lines as it needs, each after `indent`
  // blanks and at most `columns` wide.
  void add_number(std::size_t indent, const std::string &number,
                  std::size_t columns = 100) {
    const std::size_t width = columns - indent;
    for (std::size_t at = 0; at < number.size(); at += width)
      add(std::string(indent, ' ') + number.substr(at, width));
  }
  // A paragraph, its words wrapped into lines of at most `columns`, each
  // after `indent` blanks; the first one after `label` instead when it is
  // given (of `indent` characters: a hanging label).
  void add_paragraph(const std::string &words, std::size_t columns = 80,
                     std::size_t indent = 0, std::string_view label = {}) {
    std::string lead =
        label.empty() ? std::string(indent, ' ') : std::string(label);
    std::string line;
    std::size_t at = 0;
    while (at < words.size()) {
      std::size_t next = words.find(' ', at);
      if (next == std::string::npos)
        next = words.size();
      const std::string word = words.substr(at, next - at);
      if (!line.empty() && indent + line.size() + 1 + word.size() > columns) {
        add(lead + line);
        lead = std::string(indent, ' ');
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      at = next + 1;
    }
    if (!line.empty())
      add(lead + line);
  }
};

inline std::string padded(std::string text, std::size_t width) {
  if (text.size() < width)
    text.append(width - text.size(), ' ');
  return text;
}

inline std::string right_aligned(const std::string &text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text
                             : text;
}

// A count with a comma between thousands ("7,680").
inline std::string count_text(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0)
      out += ',';
    out += digits[k];
  }
  return out;
}

} // namespace sshsum
