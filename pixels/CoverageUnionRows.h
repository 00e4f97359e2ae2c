#pragma once
// The union of two coverages, row by row: q becomes 255 - (255 - p)(255 - q)
// / 255 rounded, and p the share of it that p covered, div1(p, union). The
// SIMD rows answer exactly what the scalar loop does.
#include <cstdint>

void CoverageUnionRows(uint8_t* p, uint8_t* q, int rows, int cols, int pRowBytes, int qRowBytes);
// The scalar loop.
void CoverageUnionRowsReference(uint8_t* p, uint8_t* q, int rows, int cols, int pRowBytes, int qRowBytes);
