#pragma once
// One row of 32-bit pixels from four sample rows: byte k of pixel c is
// sample c x step of row k, or 0 where a row is null. The SIMD form gives
// exactly the reference's bytes.
#include <cstdint>

void InterleavePixelRow(const uint8_t* byte0, const uint8_t* byte1, const uint8_t* byte2, const uint8_t* byte3,
                        uint8_t* out, int32_t columns, int32_t step);
void InterleavePixelRowReference(const uint8_t* byte0, const uint8_t* byte1, const uint8_t* byte2,
                                 const uint8_t* byte3, uint8_t* out, int32_t columns, int32_t step);
