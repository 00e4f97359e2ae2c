/*
 * Cuts a rectangle into consecutive bands along one axis, stopping a band wherever it would cross
 * a tile line. Init turns the rectangle into offsets from the plane's allocation origin and finds
 * the first tile line; Next then advances current_ and hands back one band in plane coordinates.
 * Next closes the previous band's progress step before opening its own, so the caller's work on a
 * band falls inside that band's step.
 */
#include "imagedata/BandIterator.h"

#include <algorithm>

#include "toolbox/Progress.h"

namespace {

int16_t Clamp16(int32_t value) { return int16_t(std::clamp(value, -32768, 32767)); }

// Rounds towards minus infinity for positive b, so a start before the origin finds its own tile:
// -1 / 64 gives -1, not 0.
int32_t FloorDivide(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void TBandWalk::Init(const TTiledPlane* plane, const LongRect& rect, int16_t bandSize, bool columns) {
  Finish();
  const LongRect& allocation = plane->AllocationRect();
  originV_ = allocation.top;
  originH_ = allocation.left;
  relative_ = {Clamp16(rect.top - originV_), Clamp16(rect.left - originH_), Clamp16(rect.bottom - originV_),
               Clamp16(rect.right - originH_)};
  columns_ = columns;
  tileSize_ = std::max<int16_t>(columns ? plane->TileWidth() : plane->TileHeight(), 1);
  bandSize_ = bandSize > 0 ? bandSize : tileSize_;
  const int32_t start = columns ? relative_.left : relative_.top;
  const int32_t end = columns ? relative_.right : relative_.bottom;
  current_ = int16_t(start);
  boundary_ = int16_t(std::min(tileSize_ * (FloorDivide(start, tileSize_) + 1), end));
  progress_ = IsProgressActive();
}

bool TBandWalk::Next(TilePiece& band) {
  Finish();
  const int32_t end = columns_ ? relative_.right : relative_.bottom;
  const bool across = columns_ ? relative_.top < relative_.bottom : relative_.left < relative_.right;
  if (current_ >= end || !across) return false;
  const int16_t first = current_;
  int32_t last = std::min<int32_t>(current_ + bandSize_, end);
  // With 64-row tiles, band size 50 and rows 10 to 200, the bands run 10-60, 60-64, 64-114,
  // 114-128 and so on.
  if (last >= boundary_) {
    // The band stops at the tile line, which moves one tile on.
    last = boundary_;
    boundary_ = int16_t(std::min<int32_t>(boundary_ + tileSize_, end));
  }
  current_ = int16_t(last);
  if (last <= first) return false;
  if (progress_) {
    BeginProgressRange(double(last - first) / double(end - first));
    stepOpen_ = true;
  }
  LongRect r = relative_;
  if (columns_) {
    r.left = first;
    r.right = last;
  } else {
    r.top = first;
    r.bottom = last;
  }
  band.rect = {r.top + originV_, r.left + originH_, r.bottom + originV_, r.right + originH_};
  band.rows = int16_t(r.bottom - r.top);
  band.columns = int16_t(r.right - r.left);
  return true;
}

void TBandWalk::Finish() {
  if (!stepOpen_) return;
  stepOpen_ = false;
  EndProgressRange();
}
