#include "mpi/global_sums.hpp"

#include "mpi/fixed_point_words.hpp"
#include "numerics/summation_binned.hpp"
#include "numerics/summation_compensated.hpp"
#include "numerics/summation_double_double.hpp"
#include "numerics/summation_exact.hpp"
#include "numerics/summation_pairwise.hpp"
#include "numerics/summation_recursive.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace sshsum {
namespace {

// A state goes between processes as its bytes, which only a state of
// plain fields allows; one that held pointers or containers would need
// its own packing. Every process runs the same program on the same kind
// of processor, so the bytes mean the same everywhere.
template <class State> struct StateReduction {
  static_assert(std::is_trivially_copyable_v<State>,
                "a state shipped as bytes must be plain data");
  MPI_Datatype type = MPI_DATATYPE_NULL;
  MPI_Op op = MPI_OP_NULL;

  // inout[k] <- in[k] merged with inout[k]: `in` holds the parts of the
  // processes before those of `inout`. The buffers need not be aligned
  // for a State, so each is copied.
  static void merge_op(void *in, void *inout, int *count, MPI_Datatype *) {
    auto *a = static_cast<unsigned char *>(in);
    auto *b = static_cast<unsigned char *>(inout);
    for (int k = 0; k < *count; ++k, a += sizeof(State), b += sizeof(State)) {
      State first, second;
      std::memcpy(&first, a, sizeof(State));
      std::memcpy(&second, b, sizeof(State));
      merge(first, second);
      std::memcpy(b, &first, sizeof(State));
    }
  }

  explicit StateReduction(bool commutative) {
    MPI_Type_contiguous(static_cast<int>(sizeof(State)), MPI_BYTE, &type);
    MPI_Type_commit(&type);
    MPI_Op_create(merge_op, commutative ? 1 : 0, &op);
  }
  ~StateReduction() {
    MPI_Op_free(&op);
    MPI_Type_free(&type);
  }
  StateReduction(const StateReduction &) = delete;
  StateReduction &operator=(const StateReduction &) = delete;

  State global(std::span<const double> values, MPI_Comm comm,
               double &local_end) const {
    State state = summed_state<State>(values);
    local_end = MPI_Wtime();
    MPI_Allreduce(MPI_IN_PLACE, &state, 1, type, op, comm);
    return state;
  }
};

template <double (*Sum)(std::span<const double>)>
double plain_global(std::span<const double> values, MPI_Comm comm,
                    double &local_end) {
  double sum = Sum(values);
  local_end = MPI_Wtime();
  MPI_Allreduce(MPI_IN_PLACE, &sum, 1, MPI_DOUBLE, MPI_SUM, comm);
  return sum;
}

FixedPointSum fixed_point_global(std::span<const double> values, MPI_Comm comm,
                                 double &local_end) {
  FixedPointWords words =
      fixed_point_words(summed_state<FixedPointSum>(values));
  local_end = MPI_Wtime();
  MPI_Allreduce(MPI_IN_PLACE, words.words, kFixedPointWords, MPI_INT64_T,
                MPI_SUM, comm);
  return fixed_point_from_word_sums(words);
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

} // namespace

GlobalSums global_sums(std::span<const double> values, MPI_Comm comm,
                       int repeats) {
  const StateReduction<CompensatedSum> compensated(false);
  const StateReduction<DoubleDouble> double_double(false);
  const StateReduction<BinnedSum> binned(true);
  const StateReduction<ExactSum> exact(true);

  GlobalSums g;
  g.sums.resize(kSummationMethodCount);
  constexpr const char *kUserOp = "MPI_Op merging states";
  const char *const reductions[kSummationMethodCount] = {
      "MPI_SUM", "MPI_SUM", kUserOp,
      kUserOp,   kUserOp,   "MPI_SUM of MPI_INT64_T limbs",
      kUserOp};
  // For each repeat, every method in turn: the slowest process's times.
  std::vector<double> times(static_cast<std::size_t>(repeats) *
                            kSummationMethodCount * 2);
  for (int r = 0; r < repeats; ++r) {
    for (int k = 0; k < kSummationMethodCount; ++k) {
      GlobalSum &s = g.sums[static_cast<std::size_t>(k)];
      s.method = static_cast<SummationMethod>(k);
      s.reduction = reductions[k];
      MPI_Barrier(comm);
      const double start = MPI_Wtime();
      double local_end = start;
      switch (s.method) {
      case SummationMethod::recursive:
        s.result = plain_global<recursive_sum>(values, comm, local_end);
        break;
      case SummationMethod::pairwise:
        s.result = plain_global<pairwise_sum>(values, comm, local_end);
        break;
      case SummationMethod::compensated:
        s.result = result(compensated.global(values, comm, local_end));
        break;
      case SummationMethod::double_double:
        s.result = result(double_double.global(values, comm, local_end));
        break;
      case SummationMethod::binned:
        s.result = result(binned.global(values, comm, local_end));
        break;
      case SummationMethod::fixed_point:
        s.result = result(fixed_point_global(values, comm, local_end));
        break;
      case SummationMethod::exact:
        g.exact = exact.global(values, comm, local_end);
        s.result = result(g.exact);
        break;
      }
      const double end = MPI_Wtime();
      double *slot =
          &times[(static_cast<std::size_t>(r) * kSummationMethodCount +
                  static_cast<std::size_t>(k)) *
                 2];
      slot[0] = end - start;
      slot[1] = local_end - start;
    }
  }
  // The slowest process's times, then the median over the repeats.
  MPI_Allreduce(MPI_IN_PLACE, times.data(), static_cast<int>(times.size()),
                MPI_DOUBLE, MPI_MAX, comm);
  for (int k = 0; k < kSummationMethodCount; ++k) {
    std::vector<double> whole, local;
    for (int r = 0; r < repeats; ++r) {
      const std::size_t at =
          (static_cast<std::size_t>(r) * kSummationMethodCount +
           static_cast<std::size_t>(k)) *
          2;
      whole.push_back(times[at]);
      local.push_back(times[at + 1]);
    }
    g.sums[static_cast<std::size_t>(k)].seconds = median(whole);
    g.sums[static_cast<std::size_t>(k)].local_seconds = median(local);
  }
  return g;
}

} // namespace sshsum
