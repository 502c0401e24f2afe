#pragma once

#include "run/command_line.hpp"

namespace sshsum {

// The whole program: the fixed sequence of stages, run once. Returns the
// exit status of a complete run (a failing stage ends the process itself).
int run_program();

// The same run with an explanation (--explain, --json, --plot): the same
// stages, files and errors; with --json the console unit gets nothing and
// standard output gets the JSON document at the end.
int run_program(const RunOptions &options);

} // namespace sshsum
