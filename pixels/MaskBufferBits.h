#pragma once
// Bit-level access to a mask buffer's 1-bit pixels: rows of whole 32-bit
// words, the leftmost pixel in the high-order bit. Every write keeps to the
// buffer's bounds.
#include <cstdint>

#include "pixels/PathSuite.h"

struct MaskBits {
  uint8_t* base;
  int32_t rowBytes;
  int32_t width;
  int32_t height;

  uint8_t* Row(int32_t y) const { return base + int64_t(y) * rowBytes; }
  bool Contains(int32_t y, int32_t x) const { return y >= 0 && y < height && x >= 0 && x < width; }
};

MaskBits BitsOf(const MaskBuffer& mask);

// Sets `count` bits of row y from column x on; bits outside the buffer are
// dropped.
void SetBitRun(const MaskBits& bits, int32_t y, int32_t x, int32_t count);
void SetBit(const MaskBits& bits, int32_t y, int32_t x);
