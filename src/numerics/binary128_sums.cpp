#include "numerics/binary128_sums.hpp"

#include "numerics/binary128_add_binary64.hpp"

namespace sshsum {

Binary128 position_major_sum128(const DatasetArray &data) {
  Binary128 sum{};
  for (int i = 1; i <= kValuesPerRecord; ++i)
    for (int j = 1; j <= kRecordCount; ++j)
      sum = binary128_add_binary64(sum, data.at(i, j));
  return sum;
}

Binary128 storage_order_sum128(const DatasetArray &data) {
  Binary128 sum{};
  for (int j = 1; j <= kRecordCount; ++j)
    for (int i = 1; i <= kValuesPerRecord; ++i)
      sum = binary128_add_binary64(sum, data.at(i, j));
  return sum;
}

} // namespace sshsum
