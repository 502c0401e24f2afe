#pragma once

// The layout of an error report as it reaches standard error: the report
// line ending in CR CR LF, the traceback's header, and frame lines in fixed
// columns ending in CR LF: the image cut to 17, 2 blanks, the PC in
// hexadecimal, 2 blanks, "Unknown" in 17, 2 blanks, "Unknown" right-aligned
// in 10, 2 blanks, "Unknown".

#include <cstddef>
#include <regex>
#include <string>

namespace sshsum::test {

// "Image", "PC", "Routine", "Line", "Source" in columns of 19, 10, 19, 12
// and 19: 79 characters and the line end.
inline std::string traceback_header() {
  return "Image" + std::string(14, ' ') + "PC" + std::string(8, ' ') +
         "Routine" + std::string(12, ' ') + "Line" + std::string(8, ' ') +
         "Source" + std::string(13, ' ') + "\r\n";
}

// Checks a report whose line is `line` (without its line end) and whose PC
// column matches `pc` (a regular expression, such as "[0-9A-F]{8}"): at
// least one frame line and nothing after the frames. Returns an empty
// string when the layout holds, else what is wrong.
inline std::string check_report_layout(const std::string &err,
                                       const std::string &line,
                                       const std::string &pc) {
  const std::string report_line = line + "\r\r\n";
  if (err.compare(0, report_line.size(), report_line) != 0)
    return "report line: " + err.substr(0, err.find('\n'));
  std::size_t at = report_line.size();
  const std::string header = traceback_header();
  if (err.compare(at, header.size(), header) != 0)
    return "header: " + err.substr(at, 90);
  at += header.size();
  const std::regex frame("[^\r\n]{17}  " + pc +
                         "  Unknown {15}Unknown  Unknown\r\n");
  int frames = 0;
  while (at < err.size()) {
    const std::size_t end = err.find('\n', at);
    if (end == std::string::npos)
      return "unterminated: " + err.substr(at);
    const std::string text = err.substr(at, end + 1 - at);
    if (!std::regex_match(text, frame))
      return "frame line: " + text;
    ++frames;
    at = end + 1;
  }
  return frames == 0 ? "no frame lines" : "";
}

} // namespace sshsum::test
