#pragma once

// What sshsum-mpi prints on its first process: a table of the global sums
// (a row per method: how the parts were combined, the result as its
// shortest round-trip decimal and in hexadecimal, its error in ulps of the
// correctly rounded sum, the process count), or the same as one JSON
// document; with --timings the times and the memory too.

#include "mpi/decomposition.hpp"
#include "mpi/global_sums.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace sshsum {

struct GlobalRun {
  std::string field; // as given on the command line
  std::size_t rows = 0, columns = 0;
  int processes = 1;
  ProcessGrid grid;
  std::size_t values = 0;      // summed
  std::size_t fill_values = 0; // left out
  std::size_t nans = 0;        // left out
  GlobalSums sums;
  // --timings: the slowest process's read; each process's peak memory
  // before the field (MPI's and the program's own) and at the end, and its
  // block (bytes); the repeats of each sum.
  bool timings = false;
  double read_seconds = 0.0;
  std::vector<std::uint64_t> start_bytes, peak_bytes, block_bytes;
  int repeats = 1;
};

std::string global_sums_text(const GlobalRun &run);
std::string global_sums_json(const GlobalRun &run);

} // namespace sshsum
