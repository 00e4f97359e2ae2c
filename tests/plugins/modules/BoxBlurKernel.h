#pragma once
// The row kernel of the box blur test module (and of the benchmark that
// sets the module beside the same blur done in the program): one output
// row of one plane from three input rows one sample wider on each side;
// the sum of each 3 x 3 block, rounded, over nine. Steps in bytes.
#include <cstdint>

// Samples side by side in the input and the output: the loop the compiler
// turns into vector code (the sum of nine samples fits 16 bits).
inline void BoxBlurRowAdjacent(const uint8_t* __restrict above, const uint8_t* __restrict row,
                               const uint8_t* __restrict below, uint8_t* __restrict out, int32_t columns) {
  for (int32_t h = 0; h < columns; ++h) {
    const uint16_t sum = uint16_t(above[h] + above[h + 1] + above[h + 2] + row[h] + row[h + 1] + row[h + 2] +
                                  below[h] + below[h + 1] + below[h + 2] + 4);
    out[h] = uint8_t(sum / 9);
  }
}

inline void BoxBlurRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, int64_t column, uint8_t* out,
                       int64_t outColumn, int32_t columns) {
  if (column == 1 && outColumn == 1) {
    BoxBlurRowAdjacent(above, row, below, out, columns);
    return;
  }
  for (int32_t h = 0; h < columns; ++h) {
    const int64_t at = h * column;
    int32_t sum = 0;
    for (int64_t d = 0; d <= 2 * column; d += column) sum += above[at + d] + row[at + d] + below[at + d];
    out[h * outColumn] = uint8_t((sum + 4) / 9);
  }
}
