#pragma once
// The mean of the (2r + 1) x (2r + 1) box around every sample of an area,
// from running column sums: ((sum + n^2 / 2) x (8,388,608 / n^2)) >> 23 with
// n = 2r + 1. The source must hold r samples of context on every side. A
// radius of 0 or less copies. Any width is accepted: the column sums are
// kept for at most 2,048 columns at a time.
#include <cstdint>

// The fastest form this machine runs (SIMD for radii up to 127).
void BoxMeanArea(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcStride,
                 int dstStride, int radius);

// The plain loop, the reference that the fast form matches exactly.
void BoxMeanAreaReference(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcStride,
                          int dstStride, int radius);
