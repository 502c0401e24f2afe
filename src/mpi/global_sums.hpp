#pragma once

// The global sums: every process sums its own values by each method, and
// the parts are combined across the processes as a parallel model would
// combine them:
//   recursive      each process's recursive sum, MPI_Allreduce with
//                  MPI_SUM (what most codes do);
//   pairwise       each process's pairwise sum (numpy.sum's), MPI_SUM;
//   compensated, double_double, binned, exact
//                  each process's accumulator state, MPI_Allreduce with a
//                  user-defined operation that merges two states (a
//                  datatype of the state's bytes); for compensated and
//                  double_double the operation is declared not
//                  commutative, so MPI keeps the processes' order, for
//                  binned and exact commutative (their merge is exact);
//   fixed_point    each process's limbs as 64-bit integers, MPI_SUM over
//                  MPI_INT64_T, then the carries (fixed_point_words.hpp).
// Every process gets every result. The methods compute in the default
// floating-point mode, which the caller sets on every process.

#include "numerics/exact_sum.hpp"
#include "numerics/summation_methods.hpp"

#include <mpi.h>

#include <optional>
#include <span>
#include <vector>

namespace sshsum {

struct GlobalSum {
  SummationMethod method = SummationMethod::recursive;
  const char *reduction = "";   // how the parts were combined, in words
  std::optional<double> result; // none: out of fixed_point's range
  // The slowest process's time from the start (all processes together)
  // to the global result, and of that its own sum's time; the median
  // over the repeats.
  double seconds = 0.0;
  double local_seconds = 0.0;
};

struct GlobalSums {
  std::vector<GlobalSum> sums; // one per method, in the methods' order
  ExactSum exact;              // the exact sum of all values
};

// The global sums of the values of every process (collective over
// `comm`). With `repeats` above 1 each sum is taken that many times, the
// methods in turn, for the timings.
GlobalSums global_sums(std::span<const double> values, MPI_Comm comm,
                       int repeats);

} // namespace sshsum
