#pragma once

// The dataset reader on a unit: the bytes of the unit's file go to the
// reader, and a failing read ends the run with its report.

#include "input/dataset_reader.hpp"
#include "input/decimal/x87_setting.hpp"
#include "input/list_read.hpp"
#include "io/units.hpp"
#include "numerics/dataset_array.hpp"

namespace sshsum {

// Reads the 64 records of unit `unit` (open, positioned at the start of its
// file) into `array`, numbers converted under the x87 setting `setting`.
// Returns only when all 64 reads succeeded; an error ends the run with its
// report naming the unit and its file (41, which names no unit, without them).
// An observer is told of every number and its token (only for an
// explanation of the run).
void read_dataset(const UnitRecord &unit, DatasetArray &array,
                  X87Setting setting, const TokenObserver *observer = nullptr);

// The first reading from the unit, keeping what a second reading of the
// same bytes takes (read_dataset_keeping); errors as read_dataset.
void read_dataset_keeping(const UnitRecord &unit, DatasetArray &array,
                          DatasetArray &array64, KeptReading &kept);

// The second reading from the unit, under kX87Nearest64 into `array64` as
// the first reading left it (read_dataset_again); errors as read_dataset.
void read_dataset_again(const UnitRecord &unit, const KeptReading &kept,
                        DatasetArray &array64);

} // namespace sshsum
