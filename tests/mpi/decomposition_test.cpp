// The decomposition of a field over P processes: the grid of blocks and
// each process's block, against sizes worked by hand and against the
// rules themselves (every value in exactly one block, sizes differing by
// one at most).

#include "mpi/decomposition.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace sshsum {
namespace {

TEST(ProcessGrid, NearSquareWithTheLargerFactorAlongTheLongerSide) {
  struct Case {
    int processes;
    std::size_t rows, columns;
    int grid_rows, grid_columns;
  };
  const Case cases[] = {
      {1, 64, 120, 1, 1},     {2, 64, 120, 1, 2}, {3, 64, 120, 1, 3},
      {4, 64, 120, 2, 2},     {6, 64, 120, 2, 3}, {8, 64, 120, 2, 4},
      {8, 120, 64, 4, 2},     {12, 10, 10, 4, 3}, {7, 5, 100, 1, 7},
      {16, 1800, 3600, 4, 4}, {9, 3, 3, 3, 3},
  };
  for (const Case &c : cases) {
    const ProcessGrid g = process_grid(c.processes, c.rows, c.columns);
    EXPECT_EQ(g.rows, c.grid_rows) << c.processes;
    EXPECT_EQ(g.columns, c.grid_columns) << c.processes;
  }
}

TEST(ProcessGrid, FitsOnlyWithARowAndAColumnForEveryBlock) {
  EXPECT_TRUE(fits(process_grid(9, 3, 3), 3, 3));
  EXPECT_FALSE(fits(process_grid(8, 3, 3), 3, 3)); // 4 x 2 on 3 x 3
  EXPECT_FALSE(fits(process_grid(2, 1, 1), 1, 1));
  EXPECT_TRUE(fits(process_grid(5, 1, 5), 1, 5));
}

TEST(BlockOf, UnevenBlocksCoverTheFieldOnce) {
  // 64 x 120 on 6 processes (2 x 3): rows 0-31, 32-63; columns 0-39, ...
  const ProcessGrid g = process_grid(6, 64, 120);
  const Block b = block_of(5, g, 64, 120);
  EXPECT_EQ(b.first_row, 32u);
  EXPECT_EQ(b.rows, 32u);
  EXPECT_EQ(b.first_column, 80u);
  EXPECT_EQ(b.columns, 40u);
  // 7 x 10 on 3 x 2: rows 0-1, 2-3, 4-6 (7 * i / 3 rounded down).
  const ProcessGrid h{3, 2};
  EXPECT_EQ(block_of(2, h, 7, 10).first_row, 2u);
  EXPECT_EQ(block_of(2, h, 7, 10).rows, 2u);
  EXPECT_EQ(block_of(4, h, 7, 10).first_row, 4u);
  EXPECT_EQ(block_of(4, h, 7, 10).rows, 3u);
  for (const int p : {1, 2, 3, 4, 5, 6, 7, 8, 12}) {
    for (const auto &[rows, columns] :
         {std::pair<std::size_t, std::size_t>{13, 17}, {64, 120}, {12, 5}}) {
      const ProcessGrid grid = process_grid(p, rows, columns);
      if (!fits(grid, rows, columns))
        continue;
      std::vector<int> owner(rows * columns, 0);
      std::size_t smallest = rows * columns, largest = 0;
      for (int r = 0; r < p; ++r) {
        const Block k = block_of(r, grid, rows, columns);
        ASSERT_GT(k.size(), 0u);
        for (std::size_t i = 0; i < k.rows; ++i)
          for (std::size_t j = 0; j < k.columns; ++j)
            ++owner[(k.first_row + i) * columns + k.first_column + j];
        smallest = std::min(smallest, k.rows);
        largest = std::max(largest, k.rows);
      }
      for (const int n : owner)
        ASSERT_EQ(n, 1) << p << " processes on " << rows << " x " << columns;
      EXPECT_LE(largest - smallest, 1u);
    }
  }
}

} // namespace
} // namespace sshsum
