#pragma once

// The dataset reader: 64 list-directed reads, read j filling record column
// j (elements (1, j) to (120, j)) of a DatasetArray.

#include "input/decimal/x87_setting.hpp"
#include "input/list_read.hpp"
#include "input/record_input.hpp"
#include "numerics/dataset_array.hpp"

#include <cstddef>

namespace sshsum {

// The reader over any byte source: reads j = 1..64 in order. Returns 0 when
// all 64 succeeded, else the error number of the failing read (24, 39, 59,
// 64, 41, 98) with every element stored before the error kept in `array`.
// Numbers are converted under the x87 setting `setting` (the run passes
// the setting it has made: kX87Nearest53 for the first reading,
// kX87Nearest64 for the second). `block` is the first size of the
// read-ahead buffer. An observer, when given, is told of every number
// stored and its token (see read_column).
int read_dataset_from(ByteSource source, DatasetArray &array,
                      X87Setting setting, std::size_t block = kReadAheadBlock,
                      const TokenObserver *observer = nullptr);

} // namespace sshsum
