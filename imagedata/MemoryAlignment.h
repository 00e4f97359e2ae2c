#pragma once
// The memory alignment of buffer rows: 4 bytes, unless the plug-in host
// raises it at start-up for an extension module that asks for more.
#include <cstdint>

int32_t MemoryAlignment();
// Raises the alignment to the largest power of two not above the request,
// at most 256; never lowers it.
void RaiseMemoryAlignment(int32_t requested);
// Back to 4 (start-up and tests).
void ResetMemoryAlignment();

int32_t RoundUpToMemoryAlignment(int32_t bytes);
int32_t RoundDownToMemoryAlignment(int32_t bytes);
