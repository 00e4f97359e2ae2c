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

// The rows of `planes` planes (count samples each) into one row of
// interleaved samples, sample k of each pixel from plane k, and back. Two to
// four planes run in SIMD, in one pass over the interleaved row; more take
// the plain loop. The rows may not overlap each other.
void MergePlaneRows(const uint8_t* const* sources, size_t planes, uint8_t* destination, size_t count);
void SplitPlaneRows(const uint8_t* source, size_t planes, uint8_t* const* destinations, size_t count);
void MergePlaneRowsReference(const uint8_t* const* sources, size_t planes, uint8_t* destination, size_t count);
void SplitPlaneRowsReference(const uint8_t* source, size_t planes, uint8_t* const* destinations, size_t count);
