#include "run/unit_reader.hpp"

#include "io/error_report.hpp"

namespace sshsum {
namespace {

long read_from_unit(void *unit, char *buffer, std::size_t capacity) {
  return read_unit(*static_cast<const UnitRecord *>(unit), buffer, capacity);
}

ByteSource unit_source(const UnitRecord &unit) {
  return ByteSource{read_from_unit, const_cast<UnitRecord *>(&unit)};
}

// A reading's error ends the run with its report.
void end_on_error(const UnitRecord &unit, int error) {
  if (error == kErrorWorkMemory)
    raise_error(error); // its message names no unit
  if (error != 0)
    raise_io_error(unit, error);
}

} // namespace

void read_dataset(const UnitRecord &unit, DatasetArray &array,
                  X87Setting setting, const TokenObserver *observer) {
  end_on_error(unit, read_dataset_from(unit_source(unit), array, setting,
                                       kReadAheadBlock, observer));
}

void read_dataset_keeping(const UnitRecord &unit, DatasetArray &array,
                          DatasetArray &array64, KeptReading &kept) {
  end_on_error(unit,
               read_dataset_keeping(unit_source(unit), array, array64, kept));
}

void read_dataset_again(const UnitRecord &unit, const KeptReading &kept,
                        DatasetArray &array64) {
  bool reused = false;
  end_on_error(unit,
               read_dataset_again(unit_source(unit), kept, array64, reused));
}

} // namespace sshsum
