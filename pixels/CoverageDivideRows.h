#pragma once
// A colour taken back out of its coverage, row by row: out = the colour a
// moved away from the neutral value (black, white or mid grey) by div1 of its
// distance and the coverage b, as the shared div1 table has it. The SIMD rows
// answer exactly what the scalar loop does; a and out may be the same row.
#include <cstdint>

enum class CoverageNeutral : uint8_t { kBlack, kWhite, kGrey };

void CoverageDivideRows(CoverageNeutral neutral, const uint8_t* a, uint8_t* out, const uint8_t* b, int rows, int cols,
                        int aRowBytes, int outRowBytes, int bRowBytes);
// The scalar loop.
void CoverageDivideRowsReference(CoverageNeutral neutral, const uint8_t* a, uint8_t* out, const uint8_t* b, int rows,
                                 int cols, int aRowBytes, int outRowBytes, int bRowBytes);
