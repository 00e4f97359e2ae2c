#pragma once
// Undoing horizontal differencing along one row of interleaved pixels of 1
// to 4 samples: each sample plus the same sample of the pixel before it,
// that one already undone. The first pixel stands as it is; `bytes` holds
// whole pixels.
#include <cstdint>

// The fastest form this machine runs.
void UndoDifferencingRow(uint8_t* row, int32_t bytes, int samples);

// The plain loop, the reference that the fast form matches exactly.
void UndoDifferencingRowReference(uint8_t* row, int32_t bytes, int samples);
