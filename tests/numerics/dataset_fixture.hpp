/*
 * Builds datasets filled with one value for the numerics tests and gathers the analysis results
 * into one AnalysisResults. Each compute_ helper fills only its own fields, from whatever dataset
 * it is given.
 */
#pragma once

// Datasets built in tests, with values placed by storage-order index
// n = 0..7679 or by (i, j).

#include "numerics/binary128_sums.hpp"
#include "numerics/binary64_sums.hpp"
#include "numerics/dataset_array.hpp"
#include "numerics/extremes.hpp"
#include "support/bits.hpp"

#include <bit>
#include <cstdint>
#include <memory>

namespace sshsum::testing_support {

// All kDatasetSize entries get value, so a test then overwrites only the positions it is testing.
inline std::unique_ptr<DatasetArray> dataset_of(double value) {
  auto data = std::make_unique<DatasetArray>();
  for (int n = 0; n < kDatasetSize; ++n)
    data->data()[n] = value;
  return data;
}

using sshsum::bits_of;

inline constexpr double kSmallestSubnormal = 0x1p-1074; // 4.9E-324
inline constexpr double kSmallestNormal = 0x1p-1022;

// Every analysis result, computed in the run's order by the helpers below.
struct AnalysisResults {
  double ssh_min = 0.0, ssh_max = 0.0;
  double sum_row = 0.0, sum_col = 0.0, sum_row_reverse = 0.0,
         sum_col_reverse = 0.0, sum_plus = 0.0, sum_minus = 0.0,
         sum_plus_minus = 0.0;
  // These have no initialiser and keep Binary128's default construction until
  // compute_binary128_sums runs.
  Binary128 sum_row_16, sum_col_16;
  double sum_row_10 = 0.0, sum_col_10 = 0.0;
};

inline void compute_extremes(const DatasetArray &d, AnalysisResults &r) {
  r.ssh_max = dataset_max(d);
  r.ssh_min = dataset_min(d);
}

inline void compute_binary64_sums(const DatasetArray &d, AnalysisResults &r) {
  r.sum_row = interleaved_sum(d, VisitingOrder::storage);
  r.sum_row_reverse = interleaved_sum(d, VisitingOrder::records_reversed);
  // Uses the same visiting order as sum_row, so the two match bit for bit.
  r.sum_col = interleaved_sum(d, VisitingOrder::storage);
  r.sum_col_reverse = interleaved_sum(d, VisitingOrder::positions_reversed);
  r.sum_plus = interleaved_sum_positive(d);
  r.sum_minus = interleaved_sum_negative(d);
  // Must come after the two lines above, because it adds their stored results.
  r.sum_plus_minus = add_binary64(r.sum_plus, r.sum_minus);
}

inline void compute_binary128_sums(const DatasetArray &d, AnalysisResults &r) {
  const Binary128Sums sums = binary128_sums(d);
  r.sum_row_16 = sums.position_major;
  r.sum_col_16 = sums.storage_order;
}

// Reads only the dataset passed in, so a test can pass a second reading that differs from the one
// given to compute_binary64_sums.
inline void compute_extended_sums(const DatasetArray &d, AnalysisResults &r) {
  r.sum_row_10 = interleaved_sum(d, VisitingOrder::storage);
  r.sum_col_10 = interleaved_sum(d, VisitingOrder::storage);
}

} // namespace sshsum::testing_support
