#pragma once
// Colour rows of the codec in SIMD, each beside its scalar reference, whose
// bytes it gives exactly.
//
// Decoding: output rows of the common YCbCr layout whose chrominance has half
// the luminance's width: the chrominance samples are enlarged by replication
// and converted with the luminance in one pass. Two rows that share their
// chrominance row are made together.
#include <cstddef>
#include <cstdint>

#include "jpeg/JPEGColorTables.h"

// y1 and out1 may be null for a single row; out rows take 3 x columns bytes.
void HalfChromaRowsToRGB(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1,
                         const uint8_t* cb, const uint8_t* cr, uint8_t* out0, uint8_t* out1,
                         size_t columns);
void HalfChromaRowsToRGBReference(const DecoderColourTables& t, const uint8_t* y0, const uint8_t* y1,
                                  const uint8_t* cb, const uint8_t* cr, uint8_t* out0, uint8_t* out1,
                                  size_t columns);

// Decoding: an output row of the YCbCr layout from chrominance samples of
// the luminance's width (enlarged beforehand where they were fewer).
void FullChromaRowToRGB(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                        uint8_t* out, size_t columns);
void FullChromaRowToRGBReference(const DecoderColourTables& t, const uint8_t* y, const uint8_t* cb,
                                 const uint8_t* cr, uint8_t* out, size_t columns);

// Encoding: one RGB row to its Y, Cb and Cr samples. With `pairs` a
// chrominance sample stands for two pixels: their sums with `blend`, else the
// first of them (the last pixel of an odd row stands for its pair alone:
// nothing after the row is read).
void RGBRowToYCbCr(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y, uint8_t* cb,
                   uint8_t* cr);
void RGBRowToYCbCrReference(const uint8_t* rgb, size_t columns, bool pairs, bool blend, uint8_t* y,
                            uint8_t* cb, uint8_t* cr);

// Encoding: the chrominance row of a pair of rows, each sample the rounded
// mean of first's and second's: (a + b + 1) / 2 into first.
void AverageRowInto(uint8_t* first, const uint8_t* second, size_t n);
