#pragma once
// Row work on one locked piece of a tile, by the plane's depth: the pointer
// is the piece's top-left byte, rows follow at the stride; at depth 1 the
// piece starts at the bit offset. Values act on bytes as a uniform block
// does: at depth 1 the value is the byte pattern the bits take, at depth 16
// both bytes of a sample.
#include <cstdint>

#include "imagedata/TileIterator.h"

// Bytes that the piece's columns cover in each row (8 and 16 bits).
inline int32_t PieceRowBytes(int16_t columns, int16_t depth) { return int32_t(columns) * (depth / 8); }

void FillPiece(uint8_t* p, int32_t stride, const TilePiece& piece, int16_t depth, int16_t bit, uint8_t value);
void MapPiece(uint8_t* p, int32_t stride, const TilePiece& piece, int16_t depth, int16_t bit,
              const uint8_t table[256]);
void InvertPiece(uint8_t* p, int32_t stride, const TilePiece& piece, int16_t depth, int16_t bit);
