/*
 * Turns a rectangle into a range of tile columns and rows, then steps through that range.
 * InitOnPlane moves the rectangle into coordinates relative to the plane's allocation, where tile
 * edges fall on multiples of the tile size. Next cuts one tile's share out of it and moves the
 * piece back to plane coordinates. A progress range opened for one piece stays open until the
 * following Next or Finish, so the caller's work on the piece falls inside it.
 */
#include "imagedata/TileIterator.h"

#include <algorithm>

#include "imagedata/TiledPlane.h"
#include "toolbox/Progress.h"

namespace {

// Rounds toward minus infinity where plain division rounds toward zero; b must be positive. With
// tiles of 100, -1 gives -((1 + 99) / 100) = -1, the tile left of the origin, not tile 0.
int32_t FloorDivide(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

TTileIterator::TTileIterator(const TRef<TTiledPlane>& plane, const LongRect& rect) {
  InitOnPlane(plane.Get(), rect, true);
}

TTileIterator::TTileIterator(const TTiledPlane* plane, const LongRect& rect) {
  InitOnPlane(plane, rect, true);
}

void TTileIterator::InitOnPlane(const TTiledPlane* plane, const LongRect& rect, bool progress) {
  Finish();
  progress_ = progress && IsProgressActive();
  remaining_ = rect.IsEmpty() ? 0 : int64_t(rect.right - rect.left) * (rect.bottom - rect.top);
  if (plane == nullptr) {
    // One piece: the rectangle itself.
    originV_ = originH_ = 0;
    tileWidth_ = std::max(1, rect.right - rect.left);
    tileHeight_ = std::max(1, rect.bottom - rect.top);
    relative_ = rect;
    firstColumn_ = lastColumn_ = column_ = 0;
    firstRow_ = lastRow_ = row_ = 0;
    firstX_ = x_ = rect.left;
    y_ = rect.top;
    return;
  }
  const LongRect& allocation = plane->AllocationRect();
  originV_ = allocation.top;
  originH_ = allocation.left;
  auto clamp16 = [](int32_t value) { return std::clamp(value, -32768, 32767); };
  relative_ = {clamp16(rect.top - originV_), clamp16(rect.left - originH_), clamp16(rect.bottom - originV_),
               clamp16(rect.right - originH_)};
  tileWidth_ = std::max<int32_t>(plane->TileWidth(), 1);
  tileHeight_ = std::max<int32_t>(plane->TileHeight(), 1);
  firstColumn_ = column_ = FloorDivide(relative_.left, tileWidth_);
  // The right edge is exclusive: with tiles of 100 and right = 200, 199 / 100 = 1, so column 2 is
  // not visited.
  lastColumn_ = FloorDivide(relative_.right - 1, tileWidth_);
  firstRow_ = row_ = FloorDivide(relative_.top, tileHeight_);
  lastRow_ = FloorDivide(relative_.bottom - 1, tileHeight_);
  firstX_ = x_ = firstColumn_ * tileWidth_;
  y_ = firstRow_ * tileHeight_;
}

bool TTileIterator::Next(TilePiece& piece) {
  if (stepOpen_) {
    stepOpen_ = false;
    EndProgressRange();
  }
  if (row_ > lastRow_) return false;
  LongRect r;
  // Only the outermost tiles are clipped by the rectangle; edges inside it are tile edges.
  r.top = row_ == firstRow_ ? relative_.top : y_;
  r.bottom = row_ < lastRow_ ? y_ + tileHeight_ : relative_.bottom;
  r.left = column_ == firstColumn_ ? relative_.left : x_;
  r.right = column_ < lastColumn_ ? x_ + tileWidth_ : relative_.right;
  if (column_ < lastColumn_) {
    ++column_;
    x_ += tileWidth_;
  } else {
    column_ = firstColumn_;
    x_ = firstX_;
    ++row_;
    y_ += tileHeight_;
  }
  piece.rect = {r.top + originV_, r.left + originH_, r.bottom + originV_, r.right + originH_};
  piece.rows = int16_t(r.bottom - r.top);
  piece.columns = int16_t(r.right - r.left);
  if (piece.rows <= 0 || piece.columns <= 0) {
    // Moves past the last row so that later calls also answer false.
    row_ = lastRow_ + 1;
    return false;
  }
  if (progress_) {
    const int64_t area = int64_t(piece.rows) * piece.columns;
    // The share is of the area still left: four pieces of 100 pixels get 1/4, 1/3, 1/2 and 1.
    BeginProgressRange(remaining_ > 0 ? double(area) / double(remaining_) : 1.0);
    remaining_ -= area;
    stepOpen_ = true;
  }
  return true;
}

void TTileIterator::Finish() {
  if (!stepOpen_) return;
  stepOpen_ = false;
  EndProgressRange();
}
