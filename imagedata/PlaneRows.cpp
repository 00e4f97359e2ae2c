/*
 * Moves pixels between a tiled plane and flat row memory. Both directions walk the tile pieces of
 * the rectangle, lock each one, work out its place in the flat rows and choose a bit or a byte
 * copy by depth. The caller's buffer must hold rowBytes bytes for each row of the rectangle.
 */
#include "imagedata/PlaneRows.h"

#include <cstring>

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TilePieces.h"
#include "imagedata/TiledPlane.h"
#include "pixels/MemorySuite.h"

void CopyPlaneRowsOut(const TTiledPlane& plane, const LongRect& rect, uint8_t* rows, int32_t rowBytes) {
  const int16_t depth = plane.Depth();
  // Cleared beforehand so that the padding bits of each row are 0 whatever the buffer held.
  if (depth == 1)
    std::memset(rows, 0, size_t(rowBytes) * size_t(rect.bottom - rect.top));
  TTileIterator pieces;
  pieces.InitOnPlane(&plane, rect, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    TTileReadLock lock(&plane, piece);
    uint8_t* out = rows + int64_t(piece.rect.top - rect.top) * rowBytes;
    // Places the piece within the row: at column 20 it starts at byte 2, bit 4 for depth 1, and at
    // byte 40 for depth 16.
    const int32_t column = piece.rect.left - rect.left;
    if (depth == 1) {
      memo::CopyBitArea::Call(lock.Pixels(), out + column / 8, piece.rows, piece.columns,
                              plane.BitOffset(piece.rect.left), int16_t(column % 8), lock.RowStride(), rowBytes);
    } else {
      memo::CopyArea::Call(lock.Pixels(), out + column * (depth / 8), piece.rows,
                           int16_t(PieceRowBytes(piece.columns, depth)), lock.RowStride(), rowBytes);
    }
  }
}

void CopyPlaneRowsIn(TTiledPlane& plane, const LongRect& rect, const uint8_t* rows, int32_t rowBytes) {
  const int16_t depth = plane.Depth();
  TTileIterator pieces;
  pieces.InitOnPlane(&plane, rect, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    TTileWriteLock lock(&plane, piece);
    const uint8_t* in = rows + int64_t(piece.rect.top - rect.top) * rowBytes;
    const int32_t column = piece.rect.left - rect.left;
    if (depth == 1) {
      memo::CopyBitArea::Call(in + column / 8, lock.Pixels(), piece.rows, piece.columns, int16_t(column % 8),
                              plane.BitOffset(piece.rect.left), rowBytes, lock.RowStride());
    } else {
      memo::CopyArea::Call(in + column * (depth / 8), lock.Pixels(), piece.rows,
                           int16_t(PieceRowBytes(piece.columns, depth)), rowBytes, lock.RowStride());
    }
  }
}
