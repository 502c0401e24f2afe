#pragma once

// The explanation of a run (--explain, --json, --plot): what the run keeps
// for it, and its output after the report. A run without these options
// never reaches this code.

#include "input/list_read.hpp"
#include "numerics/dataset_array.hpp"
#include "numerics/run_analysis.hpp"
#include "numerics/sum_results.hpp"
#include "platform/files.hpp"
#include "run/command_line.hpp"

#include <string>
#include <vector>

namespace sshsum {

struct ExplainedRun {
  DatasetArray first; // the first reading, kept before ssh_ext takes its place
  // Each reading's tokens in storage order, the one being read, and the
  // element 0 of its matrix.
  ReadingTokens first_tokens, second_tokens;
  ReadingTokens *tokens = nullptr;
  const double *base = nullptr;
  // The identity of the file each reading read, from its unit.
  FileIdentity first_file, second_file;
  FileIdentity *file = nullptr;
  TokenObserver observer{};
  std::string plot_path; // the full path of --plot's file, or empty
};

// Prepares an explained run before the chooser changes the current
// directory: the full path of the plot's file.
void prepare_explained_run(ExplainedRun &run, const RunOptions &options);

// Readies the observer of the first reading, whose values will land in
// `first`.
void observe_first_reading(ExplainedRun &run, const DatasetArray &first);

// Keeps the first reading and readies the observer of the second one, whose
// values will land in `second`.
void keep_first_reading(ExplainedRun &run, const DatasetArray &first,
                        const DatasetArray &second);

// After the report is complete: the plot's file, then the explanation or
// the JSON document on standard output, then the normal end. Returns the
// exit status (38 when the plot's file cannot be written; a failing write
// to standard output ends the run with error 38).
int finish_explained_run(ExplainedRun &run, const RunOptions &options,
                         const DatasetArray &second, const SumResults &results);

} // namespace sshsum
