/*
 * Program entry: passes the command-line arguments to run_global_sums and returns its result as
 * the exit status.
 */
#include "mpi/mpi_run.hpp"

int main(int argc, char **argv) { return sshsum::run_global_sums(argc, argv); }
