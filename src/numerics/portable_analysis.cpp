/*
 * Computes the dataset's extremes and interleaved sums one scalar operation at a time, every max,
 * min and add going through the sse rules under the caller's modes. Extremes run in two lanes over
 * alternate values, merged at the end; sums spread each record over four partial sums reduced in a
 * fixed tree, so the bits depend on the visiting order.
 */
#include "numerics/portable_analysis.hpp"

#include <limits>

namespace sshsum::portable {
namespace {

// The two lanes of the extremes: value n goes to lane n mod 2.
template <class Pick>
double two_lane_extreme(const DatasetArray &data, double start, Pick pick) {
  const double *v = data.data();
  double lanes[2] = {start, start};
  // Each step reads v[n] and v[n + 1], so kDatasetSize is taken to be even; both lanes begin at
  // the start value, which for the maximum is minus infinity so that the first value replaces it.
  for (int n = 0; n < kDatasetSize; n += 2) {
    lanes[0] = pick(v[n], lanes[0]);
    lanes[1] = pick(v[n + 1], lanes[1]);
  }
  return pick(lanes[0], lanes[1]);
}

// The four partial sums: value s(n) goes to P(n mod 4).
struct Partials {
  double p[4] = {0.0, 0.0, 0.0, 0.0};
};

template <class Select>
void add_record(Partials &p, const double *record, bool downward, Select select,
                sse::Modes modes) {
  for (int k = 0; k < kValuesPerRecord; ++k) {
    // The partial index is the place in this record's visit, not in the array: with downward set,
    // the record's last value goes to P0, and every record starts again at P0.
    const double x = record[downward ? kValuesPerRecord - 1 - k : k];
    p.p[k % 4] = sse::add(p.p[k % 4], select(x), modes);
  }
}

// A = P0 + P2, B = P1 + P3, then A + B.
double finish(const Partials &p, sse::Modes modes) {
  const double a = sse::add(p.p[0], p.p[2], modes);
  const double b = sse::add(p.p[1], p.p[3], modes);
  return sse::add(a, b, modes);
}

template <class Select>
double storage_order_sum(const DatasetArray &data, Select select,
                         sse::Modes modes) {
  Partials p;
  for (int j = 1; j <= kRecordCount; ++j)
    add_record(p, data.values[j - 1], false, select, modes);
  return finish(p, modes);
}

} // namespace

double dataset_max(const DatasetArray &data, sse::Modes modes) {
  return two_lane_extreme(
      data, -std::numeric_limits<double>::infinity(),
      [modes](double x, double lane) { return sse::max(x, lane, modes); });
}

double dataset_min(const DatasetArray &data, sse::Modes modes) {
  return two_lane_extreme(
      data, std::numeric_limits<double>::infinity(),
      [modes](double x, double lane) { return sse::min(x, lane, modes); });
}

double interleaved_sum(const DatasetArray &data, VisitingOrder order,
                       sse::Modes modes) {
  const auto keep = [](double x) { return x; };
  Partials p;
  switch (order) {
  case VisitingOrder::storage:
    return storage_order_sum(data, keep, modes);
  case VisitingOrder::records_reversed:
    // Records from last to first, with the values inside each record still taken from first to
    // last.
    for (int j = kRecordCount; j >= 1; --j)
      add_record(p, data.values[j - 1], false, keep, modes);
    break;
  case VisitingOrder::positions_reversed:
    for (int j = 1; j <= kRecordCount; ++j)
      add_record(p, data.values[j - 1], true, keep, modes);
    break;
  }
  return finish(p, modes);
}

double interleaved_sum_positive(const DatasetArray &data, sse::Modes modes) {
  return storage_order_sum(
      data, [modes](double x) { return sse::keep_positive(x, modes); }, modes);
}

double interleaved_sum_negative(const DatasetArray &data, sse::Modes modes) {
  return storage_order_sum(
      data, [modes](double x) { return sse::keep_negative(x, modes); }, modes);
}

} // namespace sshsum::portable
