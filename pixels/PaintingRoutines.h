/*
 * Produces 8-bit samples, either in buffers the caller passes or in numbered planes of the shared
 * scratch buffer.
 */
#pragma once
// The brush-tip, plane filter and plane resampling routines of the painting
// suite, installed in its cells by InstallPaintingRoutines.
#include <cstdint>

void RenderBrushTip(uint8_t* dst, int16_t rows, int16_t cols, int16_t stride, int16_t fractionV,
                    int16_t fractionH, int16_t radiusA, int16_t radiusB, int16_t cosine,
                    int16_t sine, int16_t mode, uint16_t hardness);  // 0
// Phases 1 to 3 are quarter steps toward the next column, so one column past cols is read; other
// phases write nothing.
void InterpolateColumns(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                        int16_t stride, int16_t phase);  // 1
void InterpolateRows(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t stride,
                     int16_t phase);  // 2
// Each result lands one row up and one column left of its centre.
void BlurPlanes(int16_t first, int16_t count, int16_t row, int16_t col, int16_t rows, int16_t cols,
                uint8_t extendTop, uint8_t extendBottom, uint8_t extendLeft,
                uint8_t extendRight);  // 16
void SharpenPlanes(int16_t first, int16_t count, int16_t row, int16_t col, int16_t rows,
                   int16_t cols, uint8_t extendTop, uint8_t extendBottom, uint8_t extendLeft,
                   uint8_t extendRight);  // 17
// The scratch plane must differ from the other two; the source is fully read before the
// destination is written.
void ResamplePlane(int16_t sourcePlane, int16_t destinationPlane, int16_t scratchPlane,
                   int16_t offsetV, int16_t offsetH, int16_t scale);  // 48
