#pragma once
// Walks a rectangle of a plane in pieces that each lie in one tile: row of
// tiles by row of tiles, left to right. Without a plane the whole rectangle
// is one piece. With progress on (and a progress task active) the walk is
// one progress range: each piece is a sub-range weighted by its share of the
// area that remains.
#include <cstdint>
#include <initializer_list>

#include "framework/objects/RefCounted.h"
#include "toolbox/LongRect.h"

class TTiledPlane;

struct TilePiece {
  LongRect rect;  // plane coordinates
  int16_t rows = 0;
  int16_t columns = 0;
};

class TTileIterator {
 public:
  TTileIterator() = default;
  TTileIterator(const TRef<TTiledPlane>& plane, const LongRect& rect);
  TTileIterator(const TTiledPlane* plane, const LongRect& rect);
  ~TTileIterator() { Finish(); }
  TTileIterator(const TTileIterator&) = delete;
  TTileIterator& operator=(const TTileIterator&) = delete;

  void InitOnPlane(const TTiledPlane* plane, const LongRect& rect, bool progress);
  // The next piece; false when the walk is done (or the rectangle was empty).
  bool Next(TilePiece& piece);
  // Closes the progress step still open (a walk left early).
  void Finish();

 private:
  LongRect relative_;  // the rectangle relative to the allocation top-left
  int32_t originV_ = 0, originH_ = 0;
  int32_t tileWidth_ = 1, tileHeight_ = 1;
  int32_t firstColumn_ = 0, lastColumn_ = 0, column_ = 0;
  int32_t firstRow_ = 0, lastRow_ = 0, row_ = 0;
  int32_t firstX_ = 0, x_ = 0, y_ = 0;
  bool progress_ = false;
  bool stepOpen_ = false;
  int64_t remaining_ = 0;
};

// Each piece of the rectangle that lies in one tile of both planes: the
// outer plane's pieces, cut by the inner plane's tiles.
template <class Body>
void ForEachPieceInBoth(const TTiledPlane* outer, const TTiledPlane* inner, const LongRect& rect, Body&& body) {
  TTileIterator outerTiles;
  outerTiles.InitOnPlane(outer, rect, false);
  TilePiece a;
  while (outerTiles.Next(a)) {
    TTileIterator innerTiles;
    innerTiles.InitOnPlane(inner, a.rect, false);
    TilePiece b;
    while (innerTiles.Next(b)) body(b);
  }
}

// Each piece of the rectangle that lies in one tile of every plane given
// (null entries are skipped); without any plane the rectangle is one piece.
template <class Body>
void ForEachPieceInAll(std::initializer_list<const TTiledPlane*> planes, const LongRect& rect, Body&& body) {
  const TTiledPlane* list[8] = {};
  int count = 0;
  for (const TTiledPlane* plane : planes)
    if (plane != nullptr && count < 8) list[count++] = plane;
  auto cut = [&](auto& self, int index, const LongRect& r) -> void {
    if (index + 1 >= count) {
      TTileIterator tiles;
      tiles.InitOnPlane(count == 0 ? nullptr : list[index], r, false);
      TilePiece piece;
      while (tiles.Next(piece)) body(piece);
      return;
    }
    TTileIterator tiles;
    tiles.InitOnPlane(list[index], r, false);
    TilePiece piece;
    while (tiles.Next(piece)) self(self, index + 1, piece.rect);
  };
  cut(cut, 0, rect);
}
