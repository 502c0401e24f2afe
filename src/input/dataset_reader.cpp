#include "input/dataset_reader.hpp"

#include "input/list_read.hpp"
#include "platform/processor_state.hpp"

namespace sshsum {

int read_dataset_from(ByteSource source, DatasetArray &array,
                      X87Setting setting, std::size_t block) {
  RecordInput in(source, block);
  for (int j = 1; j <= kRecordCount; ++j) {
    if (const int error = read_column(in, array.column(j), setting))
      return error;
  }
  return 0;
}

int read_dataset_from(ByteSource source, DatasetArray &array,
                      std::size_t block) {
  // The control word in force, read once for the whole dataset: the run
  // changes it only between the two readings.
  return read_dataset_from(source, array,
                           x87_setting_of(read_x87_control_word()), block);
}

} // namespace sshsum
