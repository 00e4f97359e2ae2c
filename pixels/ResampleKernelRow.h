#pragma once
// One output row of a vertical kernel pass: every sample is the weighted
// sum of the samples at the same column of `taps` consecutive rows, in the
// resampling routines' fixed point: (4 x sum of weight x sample + 32768) >>
// 16, clamped to 0..255 (weights in 2.14). The SIMD form gives exactly the
// reference's bytes.
#include <cstddef>
#include <cstdint>

void ResampleKernelRow(const uint8_t* first, ptrdiff_t stride, int taps, const int16_t* weights, uint8_t* out,
                       size_t count);
void ResampleKernelRowReference(const uint8_t* first, ptrdiff_t stride, int taps, const int16_t* weights, uint8_t* out,
                                size_t count);

// One row of a horizontal 8-tap kernel pass: output k is the weighted sum of
// the 8 samples from source + index[k] - 3 with the weights of phase[k] (32
// phases of 8), in the same fixed point. The SIMD form answers how many
// outputs it made (the rest go to the caller).
size_t ResampleKernelDots8(const uint8_t* source, const int16_t* index, const uint8_t* phase, const int16_t* weights,
                           uint8_t* out, size_t count);
void ResampleKernelDots8Reference(const uint8_t* source, const int16_t* index, const uint8_t* phase,
                                  const int16_t* weights, uint8_t* out, size_t count);

// The same when every output takes the same weights and each starts two
// samples after the one before (a reduction to half): output k sums the 8
// samples from first + 2k. Answers how many outputs it made; reads up to one
// sample past the last output's taps.
size_t ResampleKernelHalving8(const uint8_t* first, const int16_t* weights, uint8_t* out, size_t count);
