#include "mpi/decomposition.hpp"

namespace sshsum {

ProcessGrid process_grid(int processes, std::size_t field_rows,
                         std::size_t field_columns) {
  // 1. The largest factor b of P with b * b <= P; a = P / b.
  int b = 1;
  for (int d = 1; d <= processes / d; ++d)
    if (processes % d == 0)
      b = d;
  const int a = processes / b;
  // 2. The larger factor along the longer side.
  if (field_columns > field_rows)
    return ProcessGrid{b, a};
  return ProcessGrid{a, b};
}

bool fits(const ProcessGrid &grid, std::size_t field_rows,
          std::size_t field_columns) {
  return static_cast<std::size_t>(grid.rows) <= field_rows &&
         static_cast<std::size_t>(grid.columns) <= field_columns;
}

Block block_of(int rank, const ProcessGrid &grid, std::size_t field_rows,
               std::size_t field_columns) {
  const auto i = static_cast<std::size_t>(rank / grid.columns);
  const auto j = static_cast<std::size_t>(rank % grid.columns);
  const auto a = static_cast<std::size_t>(grid.rows);
  const auto b = static_cast<std::size_t>(grid.columns);
  Block block;
  block.first_row = i * field_rows / a;
  block.rows = (i + 1) * field_rows / a - block.first_row;
  block.first_column = j * field_columns / b;
  block.columns = (j + 1) * field_columns / b - block.first_column;
  return block;
}

} // namespace sshsum
