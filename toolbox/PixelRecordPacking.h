#pragma once
// Packs 4-byte values into 3 bytes each, reversed: bytes 3, 2 and 1 of every
// source value (byte 0 dropped). A row of x, red, green, blue pixels becomes
// a row of blue, green, red ones, as 24-bit device-independent rows want.
#include <cstdint>

void PackLongsTo24Reversed(const uint8_t* source, uint8_t* destination, int32_t count);
