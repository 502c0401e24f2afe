// The two binary128 sums over whole datasets: binary128_sums must give what
// the chains of its step, binary128_add_binary64 (fuzzed on its own against
// the compiler's arithmetic), give in each order, whether or not it finds
// that no partial sum can round.
//
// Input: byte 0 a window w; byte 1 a stride; then 8 bytes per value, at
// least 1 and at most 64 of them. Value n of the dataset (storage order) is
// input value (n * stride) mod count, or with stride 0 input value n mod
// count. With w > 0 every value's exponent field that is neither 0 nor 0x7FF
// is replaced by 1023 + (field mod w), so the binades of the dataset span
// fewer than w: around the widest spread that never rounds, and below it.

#include "binary128_fuzz_oracle.hpp"
#include "numerics/binary128_add_binary64.hpp"
#include "numerics/binary128_sums.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace sshsum;
using sshsum::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  constexpr std::size_t kHeader = 2;
  constexpr std::size_t kMaxValues = 64;
  if (size < kHeader + 8)
    return 0;
  const unsigned window = data[0] & 63u;
  const std::size_t stride = data[1];
  std::size_t count = (size - kHeader) / 8;
  if (count > kMaxValues)
    count = kMaxValues;
  std::uint64_t values[kMaxValues];
  for (std::size_t k = 0; k < count; ++k) {
    std::memcpy(&values[k], data + kHeader + 8 * k, 8);
    const std::uint64_t e = (values[k] >> 52) & 0x7FF;
    if (window > 0 && e != 0 && e != 0x7FF)
      values[k] = (values[k] & ~(std::uint64_t{0x7FF} << 52)) |
                  ((1023 + e % window) << 52);
  }

  static auto dataset = std::make_unique<DatasetArray>();
  for (int n = 0; n < kDatasetSize; ++n) {
    const auto at = static_cast<std::size_t>(n);
    dataset->data()[n] =
        std::bit_cast<double>(values[(stride == 0 ? at : at * stride) % count]);
  }

  const Binary128Sums sums = binary128_sums(*dataset);
  Binary128 position_major{}, storage_order{};
  for (int i = 1; i <= kValuesPerRecord; ++i)
    for (int j = 1; j <= kRecordCount; ++j)
      position_major =
          binary128_add_binary64(position_major, dataset->at(i, j));
  for (int n = 0; n < kDatasetSize; ++n)
    storage_order = binary128_add_binary64(storage_order, dataset->data()[n]);
  check(sums.position_major == position_major);
  check(sums.storage_order == storage_order);
  return 0;
}
