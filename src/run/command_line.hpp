#pragma once

// The command line. The run itself takes no arguments; two arguments ask
// about the program instead of running it:
//   --help     a short usage on standard output;
//   --version  "sshsum VERSION" on standard output;
// and the process then ends with status 0. Every other argument is ignored
// and the run proceeds as without it. After "--" nothing is an option.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sshsum {

enum class CommandLineRequest { run, help, version };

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
// to standard error). Returns nothing when the run should proceed.
std::optional<int> answer_command_line(int argc, const char *const *argv);

} // namespace sshsum
