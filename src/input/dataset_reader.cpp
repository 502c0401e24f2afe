#include "input/dataset_reader.hpp"

#include "input/list_read.hpp"

#include <algorithm>
#include <cstring>

namespace sshsum {
namespace {

// The first reading's source: the bytes it gives are kept as they pass.
struct KeepingSource {
  ByteSource source;
  KeptReading *kept;
};

long read_keeping(void *context, char *buffer, std::size_t capacity) {
  auto &keeping = *static_cast<KeepingSource *>(context);
  KeptReading &kept = *keeping.kept;
  const long count =
      keeping.source.read(keeping.source.context, buffer, capacity);
  if (count == 0) {
    kept.end_of_file = true;
  } else if (count < 0 || kept.end_of_file ||
             kept.bytes.size() + static_cast<std::size_t>(count) >
                 kKeptBytesLimit) {
    // A failed read, bytes after the end, or too many bytes to keep.
    kept.usable = false;
    kept.bytes = {};
  } else if (kept.usable) {
    kept.bytes.insert(kept.bytes.end(), buffer, buffer + count);
  }
  return count;
}

// A second reading that found other bytes: those it has read already
// (`first` bytes of the kept ones, then `last`), given again in order, then
// the failure that stopped the comparison or the rest of the source.
struct ReplaySource {
  const char *first;
  std::size_t first_size;
  const char *last;
  std::size_t last_size;
  std::size_t offset = 0; // into first, then last
  bool failed = false;
  ByteSource rest;
};

long read_replay(void *context, char *buffer, std::size_t capacity) {
  auto &replay = *static_cast<ReplaySource *>(context);
  const std::size_t total = replay.first_size + replay.last_size;
  if (replay.offset == total)
    return replay.failed
               ? -1
               : replay.rest.read(replay.rest.context, buffer, capacity);
  std::size_t count = 0;
  while (count < capacity && replay.offset < total) {
    const bool in_first = replay.offset < replay.first_size;
    const char *from = in_first
                           ? replay.first + replay.offset
                           : replay.last + (replay.offset - replay.first_size);
    const std::size_t left =
        in_first ? replay.first_size - replay.offset : total - replay.offset;
    const std::size_t n = std::min(left, capacity - count);
    std::memcpy(buffer + count, from, n);
    count += n;
    replay.offset += n;
  }
  return static_cast<long>(count);
}

} // namespace

int read_dataset_from(ByteSource source, DatasetArray &array,
                      X87Setting setting, std::size_t block,
                      const TokenObserver *observer) {
  RecordInput in(source, block);
  for (int j = 1; j <= kRecordCount; ++j) {
    if (const int error = read_column(in, array.column(j), setting,
                                      TokenScan::window_lane_first, observer))
      return error;
  }
  return 0;
}

int read_dataset_keeping(ByteSource source, DatasetArray &array,
                         DatasetArray &array64, KeptReading &kept,
                         std::size_t block) {
  KeepingSource keeping{source, &kept};
  RecordInput in(ByteSource{read_keeping, &keeping}, block);
  for (int j = 1; j <= kRecordCount; ++j) {
    KeptNearest64 column64{array64.column(j)};
    const int error =
        read_column(in, array.column(j), kX87Nearest53,
                    TokenScan::window_lane_first, nullptr, &column64);
    if (column64.refused)
      kept.usable = false;
    if (error != 0) {
      kept.usable = false;
      return error;
    }
  }
  return 0;
}

int read_dataset_again(ByteSource source, const KeptReading &kept,
                       DatasetArray &array64, bool &reused, std::size_t block) {
  reused = false;
  // 1. The source's bytes against the kept ones, a block at a time, and
  // its end where the first reading saw it end.
  char last[kReadAheadBlock];
  ReplaySource replay{kept.bytes.data(), 0, last, 0, 0, false, source};
  if (kept.usable) {
    for (;;) {
      const std::size_t left = kept.bytes.size() - replay.first_size;
      if (left == 0 && !kept.end_of_file) {
        reused = true;
        return 0;
      }
      const long count =
          source.read(source.context, last,
                      left == 0 ? sizeof last : std::min(left, sizeof last));
      if (count == 0 && left == 0) {
        reused = true;
        return 0;
      }
      if (count <= 0) {
        replay.failed = count < 0;
        break;
      }
      const auto n = static_cast<std::size_t>(count);
      if (n > left ||
          std::memcmp(last, kept.bytes.data() + replay.first_size, n) != 0) {
        replay.last_size = n;
        break;
      }
      replay.first_size += n;
    }
  }
  // 2. Other bytes: a fresh reading of everything the source gives.
  std::memset(array64.data(), 0, sizeof array64.values);
  return read_dataset_from(ByteSource{read_replay, &replay}, array64,
                           kX87Nearest64, block);
}

} // namespace sshsum
