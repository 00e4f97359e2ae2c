/*
 * Works on the rows of one piece in place. At depth 1 a piece may start and end inside a byte, so
 * fills and maps go through EachMaskedByte, which keeps the neighbouring bits as they were. At
 * other depths the columns are turned into a byte count and the memory suite is given the whole
 * area.
 */
#include "imagedata/TilePieces.h"

#include "pixels/MemorySuite.h"

namespace {

// Each byte of a 1-bit area with the mask of the area's bits in it.
template <class Visit>
void EachMaskedByte(uint8_t* p, int32_t stride, int16_t rows, int16_t columns, int16_t bit, Visit&& visit) {
  for (int16_t y = 0; y < rows; ++y, p += stride) {
    int32_t first = bit, count = columns;
    // The bit offset may exceed 7; whole bytes of it move the pointer.
    uint8_t* byte = p + first / 8;
    first %= 8;
    while (count > 0) {
      const int32_t take = count < 8 - first ? count : 8 - first;
      // With bit 6 and 5 columns, the first byte takes 2 bits with mask 0x03 and the next takes 3
      // with mask 0xE0.
      const uint8_t mask = uint8_t((0xFF >> first) & (0xFF << (8 - first - take)));
      visit(*byte, mask);
      count -= take;
      first = 0;
      ++byte;
    }
  }
}

}  // namespace

void FillPiece(uint8_t* p, int32_t stride, const TilePiece& piece, int16_t depth, int16_t bit, uint8_t value) {
  if (depth == 1) {
    EachMaskedByte(p, stride, piece.rows, piece.columns, bit,
                   [value](uint8_t& byte, uint8_t mask) { byte = uint8_t((byte & ~mask) | (value & mask)); });
    return;
  }
  memo::FillArea::Call(p, piece.rows, int16_t(PieceRowBytes(piece.columns, depth)), stride, value);
}

void MapPiece(uint8_t* p, int32_t stride, const TilePiece& piece, int16_t depth, int16_t bit,
              const uint8_t table[256]) {
  if (depth == 1) {
    EachMaskedByte(p, stride, piece.rows, piece.columns, bit, [table](uint8_t& byte, uint8_t mask) {
      byte = uint8_t((byte & ~mask) | (table[byte] & mask));
    });
    return;
  }
  memo::MapArea::Call(p, p, piece.rows, int16_t(PieceRowBytes(piece.columns, depth)), stride, stride);
}

void InvertPiece(uint8_t* p, int32_t stride, const TilePiece& piece, int16_t depth, int16_t bit) {
  if (depth == 1) {
    // This routine takes the bit offset and column count itself, so no masks are needed.
    memo::InvertBitArea::Call(p, piece.rows, piece.columns, bit, stride);
    return;
  }
  memo::InvertArea::Call(p, piece.rows, int16_t(PieceRowBytes(piece.columns, depth)), stride);
}
