#pragma once
// A symmetric convolution kernel of byte weights W[0..r] (W[d] for the taps d
// samples either side of the centre, not negative, all 2r + 1 of them
// totalling at most 255), applied exactly as the general convolution loop
// applies the weights (W << 23) / 255: since (W << 23) / 255 =
// 32896 W + (128 W) / 255, the sums A = sum W x sample and B = sum
// ((128 W) / 255) x sample both fit 16 bits, and every result is
// (32896 A + B + 0x404040) >> 23.
#include <cstddef>
#include <cstdint>

struct ByteTaps {
  int radius = 0;
  uint16_t weight[33] = {};  // W[d]
  uint16_t rest[33] = {};    // (128 W[d]) / 255
};

// Up to this radius a kernel can take the byte form.
constexpr int kByteTapsLongest = 32;

// Fills `taps` and answers true when the 2r + 1 weights (0..255 units, as
// handed to the filter suite) are symmetric, not negative, total at most 255
// and reach no further than kByteTapsLongest.
bool MakeByteTaps(const int32_t* weights, int radius, ByteTaps& taps);

// dst[x] for `count` samples from the taps around src[x] that lie `step`
// bytes apart (1 along a row, the row stride down a column): the fastest
// form this machine runs, and the plain loop that it matches exactly.
void ConvolveByteTaps(const uint8_t* src, ptrdiff_t step, uint8_t* dst, size_t count, const ByteTaps& taps);
void ConvolveByteTapsReference(const uint8_t* src, ptrdiff_t step, uint8_t* dst, size_t count,
                               const ByteTaps& taps);
