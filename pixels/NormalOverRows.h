#pragma once
// Normal compositing of up to four colour rows with their coverage, in one
// pass: the destination coverage t takes the union with the source's m,
// 255 - (255 - m)(255 - t) / 255 rounded, and each destination colour
// moves toward its source colour by m's share of that union, div1(m,
// union) (the coverage union followed by the masked Normal blend of each
// channel). The SIMD rows answer exactly what the scalar loop does.
#include <cstdint>

struct NormalOverRowSet {
  const uint8_t* mask;       // the source coverage
  uint8_t* transparency;     // the destination coverage
  const uint8_t* source[4];  // the colour rows, `channels` of them
  uint8_t* destination[4];
  int maskRowBytes;
  int transparencyRowBytes;
  int sourceRowBytes[4];
  int destinationRowBytes[4];
  int channels;
};

void NormalOverRows(const NormalOverRowSet& set, int rows, int cols);
// The scalar loop.
void NormalOverRowsReference(const NormalOverRowSet& set, int rows, int cols);
