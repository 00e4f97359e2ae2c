#pragma once
// Output rows of the common YCbCr layout whose chrominance has half the
// luminance's width: the chrominance samples are enlarged by replication and
// converted with the luminance in one pass. Two rows that share their
// chrominance row are made together. The SIMD form gives exactly the
// reference's bytes.
#include <cstddef>
#include <cstdint>

#include "jpeg/JPEGColourTables.h"

// y1 and out1 may be null for a single row; out rows take 3 x columns bytes.
void HalfChromaRowsToRGB(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1,
                         const uint8_t* cb, const uint8_t* cr, uint8_t* out0, uint8_t* out1,
                         size_t columns);
void HalfChromaRowsToRGBReference(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1,
                                  const uint8_t* cb, const uint8_t* cr, uint8_t* out0, uint8_t* out1,
                                  size_t columns);
