#pragma once

// The dataset reader: 64 list-directed reads, read j filling record column
// j (elements (1, j) to (120, j)) of a DatasetArray. A run reads its data
// twice, under each x87 setting; when the second reading's bytes are those
// of the first, the first reading has already given its values.

#include "input/decimal/x87_setting.hpp"
#include "input/list_read.hpp"
#include "input/record_input.hpp"
#include "numerics/dataset_array.hpp"

#include <cstddef>
#include <vector>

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

// What a first reading keeps for a second reading of the same bytes.
struct KeptReading {
  std::vector<char> bytes;  // every byte the reading took, in order
  bool end_of_file = false; // its source reported its end after them
  // Every byte is in `bytes` and every value was kept: no more than
  // kKeptBytesLimit bytes, no read failed, no token refused by the 64-bit
  // setting.
  bool usable = true;
};

// A reading that takes more bytes than this keeps none of them.
inline constexpr std::size_t kKeptBytesLimit = std::size_t{1} << 22;

// The first reading: read_dataset_from under kX87Nearest53 into `array`,
// with each value also stored into `array64` as kX87Nearest64 converts it
// (elements the reading leaves alone are left alone there too), and its
// bytes kept in `kept`. Returns as read_dataset_from does.
int read_dataset_keeping(ByteSource source, DatasetArray &array,
                         DatasetArray &array64, KeptReading &kept,
                         std::size_t block = kReadAheadBlock);

// The second reading, under kX87Nearest64, into `array64` as the first
// reading left it. The source's bytes are read and compared with the kept
// ones: when they are the same bytes, and end where those ended if the
// first reading saw the end, `array64` already holds exactly what
// read_dataset_from would store into a cleared array, and the result is 0
// with `reused` set. Otherwise `array64` is cleared and read afresh, from
// the bytes already read and then the rest of the source, with
// read_dataset_from's result.
int read_dataset_again(ByteSource source, const KeptReading &kept,
                       DatasetArray &array64, bool &reused,
                       std::size_t block = kReadAheadBlock);

} // namespace sshsum
