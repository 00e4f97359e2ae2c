#pragma once
// Builders of 256-entry byte tables: constant runs, straight and quadratic
// ramps, gamma curves, scaling toward a level, the shadow/midtone/highlight
// weight curves, and the guard that keeps a screen ramp readable. Indexes
// are 16-bit; only entries 0..255 are ever written.
#include <cstdint>

// Entries first..last = value; nothing when last < first.
void FillTableRange(uint8_t* table, int32_t first, int32_t last, int32_t value);
// A straight line from (first, from) to (last, to), rounded to nearest with
// halves away from `from`. A single entry (first = last) takes `to`.
void FillTableLinearRamp(uint8_t* table, int32_t first, int32_t last, int32_t from, int32_t to);
// A parabola between the two points: with flatAtLow it is flat at the lower
// value and steepest at the higher one, without it the other way round.
void FillTableQuadraticRamp(uint8_t* table, int32_t first, int32_t last, int32_t from, int32_t to,
                            bool flatAtLow);
// 255 x (i / 255) ^ (100 / gamma100); above 100 the dark end is a smooth
// cubic.
void FillTableGamma(uint8_t* table, int32_t gamma100);
// The gamma curve stretched between (first, from) and (last, to).
void FillTableGammaRamp(uint8_t* table, int32_t first, int32_t last, int32_t from, int32_t to,
                        double gamma);
// Keeps at least 64 levels between entries 0 and 255 (the two ends only).
void KeepTableContrast(uint8_t* table);
// amount in percent (-100..100): scaling toward 0 (negative) or toward the
// range top c (255, or 128 for a half range) (positive).
void FillTableScaleToward(int32_t amount, int32_t top, uint8_t* table);
void BuildShadowWeights(uint8_t* table);
void BuildMidtoneWeights(uint8_t* table);
void BuildHighlightWeights(uint8_t* table);
