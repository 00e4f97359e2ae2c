#pragma once
// Band iterators: a rectangle of a plane cut into horizontal bands of full
// width (or vertical bands of full height) that never cross a tile-row (or
// tile-column) boundary, so each band touches one row of tiles. With a
// progress task active each band is one progress step, its share of what
// remains. A band is handed out like a tile piece.
#include <cstdint>

#include "imagedata/TileIterator.h"
#include "imagedata/TiledPlane.h"

// The walk along one axis that both iterators make.
class TBandWalk {
 public:
  TBandWalk() = default;
  ~TBandWalk() { Finish(); }
  TBandWalk(const TBandWalk&) = delete;
  TBandWalk& operator=(const TBandWalk&) = delete;

  void Init(const TTiledPlane* plane, const LongRect& rect, int16_t bandSize, bool columns);
  bool Next(TilePiece& band);
  void Finish();

 private:
  LongRect relative_;  // relative to the allocation rectangle's top-left
  int32_t originV_ = 0, originH_ = 0;
  int16_t tileSize_ = 1;
  int16_t bandSize_ = 1;
  int16_t current_ = 0;
  int16_t boundary_ = 0;  // the end of the tile line that holds current_
  bool columns_ = false;
  bool progress_ = false;
  bool stepOpen_ = false;
};

class TBandIterator {
 public:
  TBandIterator() = default;
  // Band height 0 means the plane's tile height.
  TBandIterator(const PlaneRef& plane, const LongRect& rect, int16_t bandHeight) {
    InitOnPlane(plane.Get(), rect, bandHeight);
  }
  void InitOnPlane(const TTiledPlane* plane, const LongRect& rect, int16_t bandHeight) {
    walk_.Init(plane, rect, bandHeight, false);
  }
  // The next band; false after the last.
  bool Next(TilePiece& band) { return walk_.Next(band); }
  // Closes the open progress step (a walk left early; the destructor does
  // it too).
  void Finish() { walk_.Finish(); }

 private:
  TBandWalk walk_;
};

class TColumnBandIterator {
 public:
  TColumnBandIterator() = default;
  // Band width 0 means the plane's tile width.
  TColumnBandIterator(const PlaneRef& plane, const LongRect& rect, int16_t bandWidth) {
    InitOnPlane(plane.Get(), rect, bandWidth);
  }
  void InitOnPlane(const TTiledPlane* plane, const LongRect& rect, int16_t bandWidth) {
    walk_.Init(plane, rect, bandWidth, true);
  }
  bool Next(TilePiece& band) { return walk_.Next(band); }
  void Finish() { walk_.Finish(); }

 private:
  TBandWalk walk_;
};
