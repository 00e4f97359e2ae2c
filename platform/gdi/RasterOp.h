#pragma once
// The ternary raster-operation engine: combines a row of destination pixels
// with a row of source pixels and a row of pattern pixels bit by bit, as the
// operation's truth table (bits 16-23 of the code) says. Index of a table
// bit: pattern x 4 + source x 2 + destination.
#include <cstdint>

#include "platform/gdi/GdiTypes.h"

inline uint8_t RopIndex(DWORD rop) { return uint8_t(rop >> 16); }
inline bool RopUsesSource(uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
inline bool RopUsesPattern(uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }
inline bool RopUsesDestination(uint8_t rop) { return ((rop >> 1) ^ rop) & 0x55; }
// The ternary operation of a pen mode (R2_BLACK .. R2_WHITE) with the pen
// as the pattern.
uint8_t RopFromBinary(int rop2);

// dst[i] := rop(pattern[i], source[i], dst[i]) for n pixels. source and
// pattern may be null when the operation does not use them. Only the low 24
// bits of a result are kept.
void RasterOpSpan(uint32_t* dst, const uint32_t* source, const uint32_t* pattern, int n,
                  uint8_t rop);
// The same with one pattern value for the whole row.
void RasterOpSpanSolid(uint32_t* dst, const uint32_t* source, uint32_t pattern, int n,
                       uint8_t rop);
