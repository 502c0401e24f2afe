/*
 * Reads the dataset as 64 list-directed column reads from one buffered record input, stopping at
 * the first failing read and returning its error number.
 */
#include "input/dataset_reader.hpp"

#include "input/list_read.hpp"

namespace sshsum {

int read_dataset_from(ByteSource source, DatasetArray &array,
                      X87Setting setting, std::size_t block,
                      const TokenObserver *observer) {
  RecordInput in(source, block);
  for (int j = 1; j <= kRecordCount; ++j) {
    // A nonzero error ends the loop at once, so columns after the failing one are left untouched
    // in `array`.
    if (const int error = read_column(in, array.column(j), setting,
                                      TokenScan::window_lane_first, observer))
      return error;
  }
  return 0;
}

} // namespace sshsum
