#pragma once

// The check that the reader fuzzer runs on every input, shared with the test
// that replays the fuzzer's corpus (built there without libFuzzer).
//
// The reader must give the same outcome however the file arrives: the input
// is read once through a buffer larger than it, in one piece, and again through
// a buffer of a few bytes fed in chunks of 1 to 7 bytes, which drives every
// refill, pinned token, carriage-return run and buffer growth. The error
// number and every element (bit for bit) must agree. The same holds when
// every token takes the general scan, with the window lane off. A further pass
// fails the read part-way: it must end with 39, or with the same outcome as the
// first pass when it got that far. Finally the conversion itself gets the
// input.

#include "input/dataset_reader.hpp"
#include "input/decimal/text_to_binary64.hpp"
#include "input/list_read.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace sshsum::fuzzing {

struct MemorySource {
  const std::uint8_t *data;
  std::size_t size;
  std::size_t offset = 0;
  std::size_t chunk_seed = 0;     // 0: as much as asked for; else chunks 1..7
  std::size_t fail_at = SIZE_MAX; // a read starting at or after it fails
  std::size_t calls = 0;
};

inline long read_memory(void *context, char *buffer, std::size_t capacity) {
  auto &source = *static_cast<MemorySource *>(context);
  if (source.offset >= source.fail_at)
    return -1;
  std::size_t count = source.size - source.offset;
  if (count > capacity)
    count = capacity;
  if (source.chunk_seed != 0) {
    const std::size_t chunk = 1 + (source.chunk_seed + source.calls) % 7;
    if (count > chunk)
      count = chunk;
  }
  ++source.calls;
  std::memcpy(buffer, source.data + source.offset, count);
  source.offset += count;
  return static_cast<long>(count);
}

struct ReaderOutcome {
  int error;
  std::unique_ptr<DatasetArray> array;
};

// Numbers are converted under `setting` (that of the first reading unless
// given).
inline ReaderOutcome read_memory_dataset(MemorySource source, std::size_t block,
                                         X87Setting setting = kX87Nearest53) {
  ReaderOutcome outcome{0, std::make_unique<DatasetArray>()};
  outcome.error = read_dataset_from(ByteSource{read_memory, &source},
                                    *outcome.array, setting, block);
  return outcome;
}

// The same reading with every token through the general scan.
inline ReaderOutcome
read_memory_dataset_scanned(MemorySource source, std::size_t block,
                            X87Setting setting = kX87Nearest53) {
  ReaderOutcome outcome{0, std::make_unique<DatasetArray>()};
  RecordInput in(ByteSource{read_memory, &source}, block);
  for (int j = 1; j <= kRecordCount && outcome.error == 0; ++j)
    outcome.error = read_column(in, outcome.array->column(j), setting,
                                TokenScan::general_only);
  return outcome;
}

inline bool same_outcome(const ReaderOutcome &a, const ReaderOutcome &b) {
  return a.error == b.error && std::memcmp(a.array->data(), b.array->data(),
                                           sizeof(double) * kDatasetSize) == 0;
}

// The same reading into an array kept by the caller, set to all +0.0
// first: the fuzzer runs millions of inputs, and allocating 60 KiB three
// times for each would cost more than the reading.
// Numbers are converted under `setting` (that of the first reading unless
// given); read_memory_scanned_into takes every token through the general
// scan.
inline int read_memory_into(MemorySource source, std::size_t block,
                            DatasetArray &array,
                            X87Setting setting = kX87Nearest53) {
  std::memset(array.data(), 0, sizeof(double) * kDatasetSize);
  return read_dataset_from(ByteSource{read_memory, &source}, array, setting,
                           block);
}

inline int read_memory_scanned_into(MemorySource source, std::size_t block,
                                    DatasetArray &array, X87Setting setting) {
  std::memset(array.data(), 0, sizeof(double) * kDatasetSize);
  RecordInput in(ByteSource{read_memory, &source}, block);
  int error = 0;
  for (int j = 1; j <= kRecordCount && error == 0; ++j)
    error = read_column(in, array.column(j), setting, TokenScan::general_only);
  return error;
}

inline bool same_arrays(const DatasetArray &a, const DatasetArray &b) {
  return std::memcmp(a.data(), b.data(), sizeof(double) * kDatasetSize) == 0;
}

// Returns an empty text when every check holds, else what failed.
inline std::string check_reader_input(const std::uint8_t *data,
                                      std::size_t size) {
  static DatasetArray arrays[3]; // whole; the others in turn
  const std::size_t seed = size > 0 ? data[0] : 0;
  // One piece: a block larger than the input.
  const int whole = read_memory_into({data, size}, size + 64, arrays[0]);
  const int chunked =
      read_memory_into({data, size, 0, 1 + seed % 7}, 2 + seed % 5, arrays[1]);
  if (chunked != whole || !same_arrays(arrays[0], arrays[1]))
    return "chunked reading differs: error " + std::to_string(chunked) +
           " against " + std::to_string(whole);
  for (const X87Setting setting : {kX87Nearest53, kX87Nearest64}) {
    const int direct =
        read_memory_into({data, size}, size + 64, arrays[1], setting);
    const int scanned =
        read_memory_scanned_into({data, size}, size + 64, arrays[2], setting);
    if (scanned != direct || !same_arrays(arrays[1], arrays[2]))
      return "the byte-by-byte scan differs: error " + std::to_string(scanned) +
             " against " + std::to_string(direct);
  }
  const int failing = read_memory_into({data, size, 0, 1 + seed % 3, size / 2},
                                       3 + seed % 4, arrays[2]);
  if (failing != kErrorReadFailed &&
      (failing != whole || !same_arrays(arrays[0], arrays[2])))
    return "a failing read gave error " + std::to_string(failing) +
           " against " + std::to_string(whole);
  if (size > 0 && size < 4096) {
    for (const X87Setting setting : {kX87Nearest53, kX87Nearest64}) {
      const Binary64Conversion converted =
          text_to_binary64(reinterpret_cast<const char *>(data), size, setting);
      if (converted.status != ConversionStatus::ok &&
          converted.status != ConversionStatus::malformed &&
          converted.status != ConversionStatus::too_large)
        return "the conversion returned status " +
               std::to_string(static_cast<int>(converted.status));
    }
  }
  return {};
}

} // namespace sshsum::fuzzing
