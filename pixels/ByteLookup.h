#pragma once
// Bytes mapped through a 256-byte lookup table, in SIMD: sixteen 16-entry
// shuffles, one for each high nibble. The reference is the plain loop.
#include <cstddef>
#include <cstdint>

// destination[i] = table[source[i]]; the two may be the same buffer.
void LookUpBytes(const uint8_t* table, const uint8_t* source, uint8_t* destination, size_t count);
void LookUpBytesReference(const uint8_t* table, const uint8_t* source, uint8_t* destination,
                          size_t count);
