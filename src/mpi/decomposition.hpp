#pragma once

// A model's decomposition of a field of R rows by C columns over P
// processes: a near-square grid of A x B blocks (A * B = P), each process
// one block. Nothing here calls MPI: the same arithmetic on every rank.

#include <cstddef>

namespace sshsum {

// The blocks down the field (`rows`) and across it (`columns`).
struct ProcessGrid {
  int rows = 1;
  int columns = 1;
};

// One process's block: rows first_row .. first_row + rows - 1 and columns
// first_column .. first_column + columns - 1 of the field (from 0).
struct Block {
  std::size_t first_row = 0;
  std::size_t rows = 0;
  std::size_t first_column = 0;
  std::size_t columns = 0;
  std::size_t size() const { return rows * columns; }
};

// The grid of `processes` (at least 1) blocks over a field of
// `field_rows` x `field_columns`: P = a * b with a >= b and a - b as small
// as it can be (the factorisation MPI_Dims_create chooses for two
// dimensions), the larger factor along the longer side of the field (down
// it when both sides are equal). It may have more blocks along a side than
// the field has rows or columns there: fits() says whether it does not.
ProcessGrid process_grid(int processes, std::size_t field_rows,
                         std::size_t field_columns);

// Every block holds at least one row and one column.
bool fits(const ProcessGrid &grid, std::size_t field_rows,
          std::size_t field_columns);

// The block of `rank` (0 .. P-1), the grid's blocks numbered row by row.
// Block i of n rows cut into a parts starts at row i * n / a (rounded
// down), so the sizes differ by one at most where a does not divide n;
// the same for the columns.
Block block_of(int rank, const ProcessGrid &grid, std::size_t field_rows,
               std::size_t field_columns);

} // namespace sshsum
