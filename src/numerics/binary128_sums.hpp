#pragma once

// The two binary128 sums of the report: each value is widened exactly to
// binary128 and added to a binary128 accumulator that starts at +0, one
// value at a time (accumulator first, widened value second), with no
// reassociation and no partial sums.

#include "numerics/binary128.hpp"
#include "numerics/dataset_array.hpp"

namespace sshsum {

struct Binary128Sums {
  // Position-major order: i = 1..120 outer, j = 1..64 inner.
  Binary128 position_major;
  // Storage order: j = 1..64 outer, i = 1..120 inner.
  Binary128 storage_order;
};

// Both sums, each in its own order. When the values' binades lie close
// enough together that no partial sum of any order can need rounding (at
// most 47 binades apart, infinities and NaNs absent), both are the exact
// sum, taken once in integer arithmetic. Otherwise they are taken in one
// pass, one step of each in turn: the two chains of additions do not depend
// on each other, so the processor overlaps them; each accumulator still
// sees its values in its own order.
Binary128Sums binary128_sums(const DatasetArray &data);

} // namespace sshsum
