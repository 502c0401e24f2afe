// The dataset reader's speed. BM_ReadDatasetFile and BM_CountLinesFile read
// the file named by SSHSUM_READER_FILE (bench/reader_large_file.sh makes a
// 1 GiB one): the whole reader against a plain count of line feeds with the
// same block size, the floor for passing over the tail of long lines.
// BM_ReadTypicalDataset reads an in-memory file of 64 lines of 120 values,
// against BM_SplitFastFloatTypicalDataset, the same bytes split at blanks
// and converted by fast_float; BM_ReadExampleDataset and its peer do the
// same with the bytes of examples/Dat/ssh.dat.

#include "input/dataset_reader.hpp"

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace sshsum;

long read_fd(void *context, char *buffer, std::size_t capacity) {
  return static_cast<long>(
      ::read(*static_cast<int *>(context), buffer, capacity));
}

const char *bench_file(benchmark::State &state) {
  const char *path = std::getenv("SSHSUM_READER_FILE");
  if (path == nullptr)
    state.SkipWithError("SSHSUM_READER_FILE is not set");
  return path;
}

void BM_ReadDatasetFile(benchmark::State &state) {
  const char *path = bench_file(state);
  if (path == nullptr)
    return;
  struct stat info {};
  ::stat(path, &info);
  static DatasetArray array;
  for (auto _ : state) {
    int fd = ::open(path, O_RDONLY);
    const int error =
        read_dataset_from(ByteSource{read_fd, &fd}, array, kX87Nearest64);
    ::close(fd);
    if (error != 0)
      state.SkipWithError(("reader error " + std::to_string(error)).c_str());
    benchmark::DoNotOptimize(array.data());
  }
  state.SetBytesProcessed(state.iterations() * info.st_size);
}
BENCHMARK(BM_ReadDatasetFile)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_CountLinesFile(benchmark::State &state) {
  const char *path = bench_file(state);
  if (path == nullptr)
    return;
  std::vector<char> block(kReadAheadBlock);
  long long total = 0;
  for (auto _ : state) {
    int fd = ::open(path, O_RDONLY);
    long long lines = 0;
    for (long n; (n = ::read(fd, block.data(), block.size())) > 0;) {
      total += n;
      for (const char *p = block.data(), *end = p + n;
           (p = static_cast<const char *>(std::memchr(p, '\n', end - p))); ++p)
        ++lines;
    }
    ::close(fd);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(total);
}
BENCHMARK(BM_CountLinesFile)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

struct Memory {
  const std::string *text;
  std::size_t offset;
};

long read_memory(void *context, char *buffer, std::size_t capacity) {
  auto &m = *static_cast<Memory *>(context);
  std::size_t n = m.text->size() - m.offset;
  if (n > capacity)
    n = capacity;
  std::memcpy(buffer, m.text->data() + m.offset, n);
  m.offset += n;
  return static_cast<long>(n);
}

// 64 lines of 120 values such as "40213.125", each followed by a blank, and
// CR LF line ends.
const std::string &typical_dataset() {
  static const std::string text = [] {
    std::string t;
    for (int j = 0; j < 64; ++j) {
      for (int i = 0; i < 120; ++i)
        t += std::to_string((i * 7919 + j * 104729) % 100000) + ".125 ";
      t += "\r\n";
    }
    return t;
  }();
  return text;
}

// The example dataset's bytes (examples/Dat/ssh.dat): 64 lines of 120
// values such as "-0.0039371164", mostly one digit before the point and
// four to eleven after it.
const std::string &example_dataset() {
  static const std::string text = [] {
    std::string t;
    const int fd = ::open(SSHSUM_EXAMPLE_DATASET, O_RDONLY);
    char block[1 << 16];
    long n;
    while (fd >= 0 &&
           (n = static_cast<long>(::read(fd, block, sizeof block))) > 0)
      t.append(block, static_cast<std::size_t>(n));
    if (fd >= 0)
      ::close(fd);
    return t;
  }();
  return text;
}

// Under the 64-bit setting unless told, as the run's second reading
// converts.
void read_dataset_bench(benchmark::State &state, const std::string &text,
                        X87Setting setting = kX87Nearest64) {
  if (text.empty())
    state.SkipWithError("no dataset");
  static DatasetArray array;
  for (auto _ : state) {
    Memory m{&text, 0};
    const ByteSource source{read_memory, &m};
    if (read_dataset_from(source, array, setting) != 0)
      state.SkipWithError("reader error");
    benchmark::DoNotOptimize(array.data());
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
void BM_ReadTypicalDataset(benchmark::State &state) {
  read_dataset_bench(state, typical_dataset());
}
BENCHMARK(BM_ReadTypicalDataset);
void BM_ReadExampleDataset(benchmark::State &state) {
  read_dataset_bench(state, example_dataset());
}
BENCHMARK(BM_ReadExampleDataset);
// The same under the 53-bit setting, as the run's first reading converts.
void BM_ReadExampleDataset53Bit(benchmark::State &state) {
  read_dataset_bench(state, example_dataset(), kX87Nearest53);
}
BENCHMARK(BM_ReadExampleDataset53Bit);

// The peer: the same bytes copied out of the source as the reader gets
// them, then split at blanks and line ends and each token converted by
// fast_float::from_chars into the same array, column by column. No list
// syntax, no errors, no bounded buffer: what a reader of nothing but plain
// numbers costs.
void split_fast_float_bench(benchmark::State &state, const std::string &text) {
  std::vector<char> block(text.size() + 1);
  static DatasetArray array;
  for (auto _ : state) {
    Memory m{&text, 0};
    const long n = read_memory(&m, block.data(), text.size());
    const char *p = block.data();
    const char *const end = p + n;
    for (int j = 1; j <= kRecordCount; ++j) {
      double *column = array.column(j);
      for (int i = 0; i < kValuesPerRecord; ++i) {
        while (p < end && (*p == ' ' || *p == '\r' || *p == '\n'))
          ++p;
        const char *const first = p;
        while (p < end && *p != ' ' && *p != '\r' && *p != '\n')
          ++p;
        if (fast_float::from_chars(first, p, column[i]).ec != std::errc())
          state.SkipWithError("conversion error");
      }
    }
    benchmark::DoNotOptimize(array.data());
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
void BM_SplitFastFloatTypicalDataset(benchmark::State &state) {
  split_fast_float_bench(state, typical_dataset());
}
BENCHMARK(BM_SplitFastFloatTypicalDataset);
void BM_SplitFastFloatExampleDataset(benchmark::State &state) {
  split_fast_float_bench(state, example_dataset());
}
BENCHMARK(BM_SplitFastFloatExampleDataset);

} // namespace
