#pragma once

// The command line. The run itself takes no arguments; two arguments ask
// about the program instead of running it:
//   --help     a short usage on standard output;
//   --version  "sshsum VERSION" on standard output;
// and the process then ends with status 0. Three ask for an explanation of
// the run besides it (see RunOptions):
//   --explain, --json, --plot FILE.svg.
// Every other argument is ignored and the run proceeds as without it.
// After "--" nothing is an option.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sshsum {

enum class CommandLineRequest { run, help, version };

// What a run explains besides its report:
//   explain  after the report on standard output, a blank line and the
//            explanation as text;
//   json     standard output gets one JSON document instead of the report
//            (ssh.rez still gets the report);
//   plot     the file that gets the SVG plot of the error growth (empty:
//            none), as given; "--plot=FILE" is the same.
struct RunOptions {
  bool explain = false;
  bool json = false;
  std::string plot;

  bool any() const { return explain || json || !plot.empty(); }
};

// The run options among the arguments (before "--"). A "--plot" without a
// file name after it sets `error` to the message for standard error.
RunOptions run_options(std::span<const char *const> arguments,
                       std::string &error);

// What the arguments after the program name ask for: the first "--help" or
// "--version" among them (spelled exactly so, before any "--"), else run.
CommandLineRequest command_line_request(std::span<const char *const> arguments);

// The text that --help prints.
std::string_view usage_text();

// The line that --version prints: "sshsum " and the version, then LF.
std::string version_line();

// Answers --help and --version for main's arguments. Returns the exit
// status when the process should end here: 0 after the text was written,
// kErrorWrite when standard output does not take it (a message then goes
// to standard error), kUsageStatus when "--plot" has no file name (a
// message goes to standard error). Returns nothing when the run should
// proceed.
inline constexpr int kUsageStatus = 2;
std::optional<int> answer_command_line(int argc, const char *const *argv);

// The run options of main's arguments (answer_command_line has accepted
// them).
RunOptions run_options(int argc, const char *const *argv);

} // namespace sshsum
