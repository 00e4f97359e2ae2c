#include "imagedata/TileIterator.h"

#include <algorithm>

#include "imagedata/TiledPlane.h"

void TTileIterator::InitOnPlane(const TTiledPlane* plane, const LongRect& rect, bool) {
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
  tileWidth_ = plane->TileWidth();
  tileHeight_ = plane->TileHeight();
  auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  firstColumn_ = column_ = floorDiv(relative_.left, tileWidth_);
  lastColumn_ = floorDiv(relative_.right - 1, tileWidth_);
  firstRow_ = row_ = floorDiv(relative_.top, tileHeight_);
  lastRow_ = floorDiv(relative_.bottom - 1, tileHeight_);
  firstX_ = x_ = firstColumn_ * tileWidth_;
  y_ = firstRow_ * tileHeight_;
}

bool TTileIterator::Next(TilePiece& piece) {
  if (row_ > lastRow_) return false;
  LongRect r;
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
  return piece.rows > 0 && piece.columns > 0;
}
