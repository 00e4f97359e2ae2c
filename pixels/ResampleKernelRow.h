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
