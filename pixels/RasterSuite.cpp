/*
 * Reduces byte planes block by block and enlarges them by whole factors. The three reductions
 * share one walk over the output grid, which sums the samples of a block and hands the sum and the
 * output address to a small callback that makes the byte. Enlarging does not use that walk: it
 * builds one output row and copies it down. InstallRasterRoutines puts the four functions, which
 * have internal linkage, into their slots.
 */
#include "pixels/RasterSuite.h"

#include <algorithm>
#include <cstring>

#include "pixels/CoreSuite.h"

namespace {

// The sum of the block at output (row, column).
int32_t BlockSum(const uint8_t* source, int row, int column, int32_t stride, int width, int height) {
  // Blocks lie edge to edge: with a width of 4 and a height of 2, the block at row 2, column 3
  // starts 4 source rows down and 12 bytes in.
  const uint8_t* p = source + size_t(row) * size_t(height) * size_t(stride) + size_t(column) * size_t(width);
  int32_t sum = 0;
  for (int y = 0; y < height; ++y, p += stride)
    for (int x = 0; x < width; ++x) sum += p[x];
  return sum;
}

template <class Out>
void EachBlock(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
               int32_t destinationStride, int16_t width, int16_t height, Out out) {
  // An empty block would sum to 0 and still be written; rows or cols of 0 or less simply end the
  // loops.
  if (width <= 0 || height <= 0) return;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      out(r, c, destination + size_t(r) * size_t(destinationStride) + size_t(c),
          BlockSum(source, r, c, sourceStride, width, height));
}

void SumBlocks(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
               int32_t destinationStride, int16_t width, int16_t height) {
  RoutineEntry();
  EachBlock(source, destination, rows, cols, sourceStride, destinationStride, width, height,
            [](int, int, uint8_t* out, int32_t sum) { *out = uint8_t(sum); });
}

void SumBlocksThroughTable(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols,
                           int32_t sourceStride, int32_t destinationStride, int16_t width, int16_t height,
                           const uint8_t* table) {
  RoutineEntry();
  EachBlock(source, destination, rows, cols, sourceStride, destinationStride, width, height,
            [table](int, int, uint8_t* out, int32_t sum) { *out = table[sum]; });
}

void AverageBlocksOverWhite(const uint8_t* source, uint8_t* destination, const uint8_t* counts, int16_t rows,
                            int16_t cols, int32_t sourceStride, int32_t destinationStride, int32_t countsStride,
                            int16_t width, int16_t height) {
  RoutineEntry();
  // Samples beyond the count are taken out of the sum at 255 apiece: a 2 x 2 block with count 3
  // and sum 315 gives (315 + 1 - 255) / 3 = 20. The clamp holds the result in a byte when the
  // count does not fit the samples.
  const int32_t area = int32_t(width) * height;
  EachBlock(source, destination, rows, cols, sourceStride, destinationStride, width, height,
            [&](int r, int c, uint8_t* out, int32_t sum) {
              const int32_t count = counts[size_t(r) * size_t(countsStride) + size_t(c)];
              if (count == 0) return;
              *out = uint8_t(std::clamp((sum + count / 2 - (area - count) * 255) / count, 0, 255));
            });
}

void ReplicateBlocks(const uint8_t* source, uint8_t* destination, int16_t rows, int16_t cols, int32_t sourceStride,
                     int32_t destinationStride, int16_t across, int16_t down) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0 || across <= 0 || down <= 0) return;
  for (int r = 0; r < rows; ++r, source += sourceStride) {
    uint8_t* first = destination + size_t(r) * size_t(down) * size_t(destinationStride);
    for (int c = 0; c < cols; ++c) std::memset(first + size_t(c) * size_t(across), source[c], size_t(across));
    // The other rows copy the finished first one, so the destination stride must be at least cols
    // x across, or memcpy would get overlapping ranges.
    for (int k = 1; k < down; ++k)
      std::memcpy(first + size_t(k) * size_t(destinationStride), first, size_t(cols) * size_t(across));
  }
}

}  // namespace

void InstallRasterRoutines() {
  rast::SumBlocks::Install(&SumBlocks);
  rast::SumBlocksThroughTable::Install(&SumBlocksThroughTable);
  rast::AverageBlocksOverWhite::Install(&AverageBlocksOverWhite);
  rast::ReplicateBlocks::Install(&ReplicateBlocks);
}
