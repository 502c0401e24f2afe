#include "input/dataset_reader.hpp"

#include "input/list_read.hpp"
#include "platform/processor_state.hpp"

namespace sshsum {

int read_dataset_from(ByteSource source, DatasetArray &array,
                      X87Setting setting, std::size_t block,
                      const TokenObserver *observer) {
  RecordInput in(source, block);
  in.fast_tokens = observer == nullptr;
  for (int j = 1; j <= kRecordCount; ++j) {
    if (const int error = read_column(in, array.column(j), setting, observer))
      return error;
  }
  return 0;
}

int read_dataset_from(ByteSource source, DatasetArray &array, std::size_t block,
                      const TokenObserver *observer) {
  // The control word in force, read once for the whole dataset: the run
  // changes it only between the two readings.
  return read_dataset_from(
      source, array, x87_setting_of(read_x87_control_word()), block, observer);
}

} // namespace sshsum
