#include "run/unit_reader.hpp"

#include "input/dataset_reader.hpp"
#include "io/error_report.hpp"

namespace sshsum {
namespace {

long read_from_unit(void *unit, char *buffer, std::size_t capacity) {
  return read_unit(*static_cast<const UnitRecord *>(unit), buffer, capacity);
}

} // namespace

void read_dataset(const UnitRecord &unit, DatasetArray &array,
                  X87Setting setting, const TokenObserver *observer) {
  const int error = read_dataset_from(
      ByteSource{read_from_unit, const_cast<UnitRecord *>(&unit)}, array,
      setting, kReadAheadBlock, observer);
  if (error == kErrorWorkMemory)
    raise_error(error); // its message names no unit
  if (error != 0)
    raise_io_error(unit, error);
}

} // namespace sshsum
