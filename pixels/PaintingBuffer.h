#pragma once
// What the painting kernels share: cell addressing in the scratch buffer and
// the noise dithering of fractional results.
#include <cstdint>
#include <cstdlib>

#include "pixels/NoiseBuffer.h"
#include "pixels/PaintingSuite.h"

PaintScratchBuffer& PaintBuffer();

// The cell (plane, row, column) of the scratch buffer.
inline uint8_t* PaintCell(int plane, int row, int col) {
  const PaintScratchBuffer& b = PaintBuffer();
  return b.base + int64_t(plane) * b.planeSize + int64_t(row) * b.stride + col;
}

// a x b / 255 in 8.8 fixed point.
inline uint32_t ScaleTo88(uint32_t a, uint32_t b) {
  const uint32_t p = a * b * 257;
  return (p + (p >> 16) + 128) >> 8;
}

// amount x delta / 255, dithered by the noise byte: 0 for no change.
inline int32_t DitheredScale(uint8_t amount, int32_t delta, uint8_t noise) {
  if (delta == 0) return 0;
  const int32_t magnitude = int32_t((ScaleTo88(amount, uint32_t(std::abs(delta))) + noise) >> 8);
  return delta < 0 ? -magnitude : magnitude;
}

// The noise bytes of one row: read one after another from the shared
// pointer, which moves on by the row's column count when the row ends.
class RowNoise {
 public:
  explicit RowNoise(int columns)
      : state_(CurrentNoiseBuffer()), next_(state_.current), columns_(columns) {}
  ~RowNoise() {
    SkipNoise(columns_);
    EndNoiseRow();
  }
  RowNoise(const RowNoise&) = delete;
  RowNoise& operator=(const RowNoise&) = delete;

  uint8_t Next() {
    if (next_ >= state_.limit) next_ -= state_.wrapLength;
    return *next_++;
  }

 private:
  const NoiseBufferState& state_;
  const uint8_t* next_;
  int columns_;
};
