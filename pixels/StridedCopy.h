#pragma once
// One row of bytes copied from every sourceStep-th byte to every
// destinationStep-th byte. Splitting interleaved samples into a plane (steps
// 2..4 to 1) and merging a plane into interleaved samples (1 to 2..4) run in
// SIMD; the other steps, and rows whose bytes overlap, take the plain loop.
#include <cstddef>
#include <cstdint>

void CopyStridedRow(const uint8_t* source, uint8_t* destination, size_t count, ptrdiff_t sourceStep,
                    ptrdiff_t destinationStep);
void CopyStridedRowReference(const uint8_t* source, uint8_t* destination, size_t count, ptrdiff_t sourceStep,
                             ptrdiff_t destinationStep);
