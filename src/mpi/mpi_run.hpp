#pragma once

// sshsum-mpi's run, on every process: the command line, the field's
// blocks read, the global sums, and the output from the first process.
//
//   mpirun -n P sshsum-mpi [--json] [--timings] FILE.nc:VARIABLE
//   mpirun -n P sshsum-mpi [--json] [--timings] FILE --grid ROWSxCOLS
//
// Every failure ends every process with the same status, after one
// message on standard error from the first process, or from the process
// that failed, named by its rank; none waits for another that has given
// up.

namespace sshsum {

// The exit statuses.
enum GlobalRunStatus : int {
  kGlobalOk = 0,
  kGlobalUsage = 2,     // the command line
  kGlobalFile = 3,      // the file cannot be opened or read, a text token
                        // is not a number
  kGlobalVariable = 4,  // no such variable, not 2-D, not double or float
  kGlobalGrid = 5,      // the grid does not match the file
  kGlobalProcesses = 6, // more processes than the field has rows or
                        // columns for its grid of blocks
  kGlobalBlock = 7,     // a process cannot read its block
  kGlobalAborted = 8,   // a process cannot go on (no memory): MPI_Abort
};

// The whole run: MPI_Init to MPI_Finalize. Returns the exit status.
int run_global_sums(int argc, char **argv);

} // namespace sshsum
