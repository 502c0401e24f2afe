#pragma once

// The extremes and the interleaved sums in portable code, one scalar SSE
// rule (numerics/sse_rules.hpp) per operation, for processors without the
// SSE unit. They follow the same visiting orders and lanes as the vector
// code and give the same bits under the same modes; on x86 the vector code
// is used and the tests compare the two.

#include "numerics/binary64_sums.hpp"
#include "numerics/dataset_array.hpp"
#include "numerics/sse_rules.hpp"

namespace sshsum::portable {

double dataset_max(const DatasetArray &data, sse::Modes modes);
double dataset_min(const DatasetArray &data, sse::Modes modes);

double interleaved_sum(const DatasetArray &data, VisitingOrder order,
                       sse::Modes modes);
double interleaved_sum_positive(const DatasetArray &data, sse::Modes modes);
double interleaved_sum_negative(const DatasetArray &data, sse::Modes modes);

} // namespace sshsum::portable
