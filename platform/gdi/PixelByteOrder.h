#pragma once
// Device-independent pixels whose four bytes come in the reverse of a
// bitmap's order (a spare byte, red, green, blue in memory) turned into the
// bitmap's 0x00RRGGBB. The SIMD form gives exactly the reference's pixels.
#include <cstdint>

void ReversedBytesToPixels(const uint8_t* in, int32_t count, uint32_t* out);
void ReversedBytesToPixelsReference(const uint8_t* in, int32_t count, uint32_t* out);
