#pragma once

// The dataset reader on a unit: the bytes of the unit's file go to the
// reader, and a failing read ends the run with its report.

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

} // namespace sshsum
