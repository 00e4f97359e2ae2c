#pragma once
// Packs 4-byte values into 3 bytes each, reversed: bytes 3, 2 and 1 of every
// source value (byte 0 dropped), as the pixel transfer writes 24-bit rows.
#include <cstdint>

void PackLongsTo24Reversed(const uint8_t* source, uint8_t* destination, int32_t count);
