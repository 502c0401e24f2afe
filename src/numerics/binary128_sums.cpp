#include "numerics/binary128_sums.hpp"

#include "numerics/binary128_add_binary64.hpp"

namespace sshsum {

Binary128Sums binary128_sums(const DatasetArray &data) {
  Binary128Sums sums{};
  const double *storage = data.data();
  for (int i = 1; i <= kValuesPerRecord; ++i)
    for (int j = 1; j <= kRecordCount; ++j) {
      sums.position_major =
          binary128_add_binary64(sums.position_major, data.at(i, j));
      sums.storage_order =
          binary128_add_binary64(sums.storage_order, *storage++);
    }
  return sums;
}

} // namespace sshsum
