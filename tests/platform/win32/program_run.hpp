#pragma once

// Runs the built sshsum.exe from a Windows test, the way a user's script
// would: in a given folder, standard input from a file (or a pipe that
// stays open), standard output and standard error to files or pipes, and a
// chosen environment. Built for Windows only; the tests run under Wine.

#include <windows.h>

#include <map>
#include <optional>
#include <string>

namespace sshsum::test {

// A path as Windows names it: a POSIX path of the build machine ("/home/me/x")
// becomes the drive Z: of Wine, which maps the whole file system
// ("Z:\home\me\x"); a Windows path stays.
std::string windows_path(const std::string &path);

// A fresh folder under the build machine's temporary folder (Z:), removed
// with its contents.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
  std::string path;
  std::string file(const std::string &name) const { return path + "\\" + name; }
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);

// Whether the system refuses to open a file with the read-only attribute
// for writing. Wine running as root does not: the attribute is the file's
// mode bits, which root passes. A test of the attribute is then skipped.
bool read_only_attribute_holds(const ScratchFolder &scratch);

enum class OutputTo { file, pipe, closed_pipe };

struct ProgramRun {
  std::string folder;            // the current directory of the program
  std::string arguments;         // the command line after the program
  std::string input;             // standard input's bytes
  bool input_stays_open = false; // a pipe that never ends (the run waits)
  OutputTo output = OutputTo::file;
  // Variables to set ("" value: set empty); std::nullopt: removed. The
  // FOR_ variables of the test's own environment are always removed.
  std::map<std::string, std::optional<std::string>> environment;
};

struct ProgramResult {
  DWORD status = 0; // the exit code, in full
  std::string out;
  std::string err; // the program's lines only: Wine's own are left out
};

ProgramResult run_sshsum(const ProgramRun &run);

// Standard error without the lines Wine itself writes there ("wine: ...",
// "0123:err:..."): only the program's bytes.
std::string program_lines(const std::string &err);

// The first line of a text, without its line end.
std::string first_line(const std::string &text);

// Checks an error report: the line `line` ending in CR CR LF, the
// traceback's header and at least one frame line, each in the fixed
// columns with eight hexadecimal digits and ending in CR LF, and nothing
// after them. An empty string when all holds, else what is wrong.
std::string check_report_layout(const std::string &err,
                                const std::string &line);

} // namespace sshsum::test
