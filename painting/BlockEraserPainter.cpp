/*
 * Erases with a square block of fixed size on screen, so the area it covers in the image depends
 * on the zoom. PrepareStroke fixes the zoom and forgets the last block, BeginAt lays the first
 * block, and LineTo lays one per view pixel of travel. LayBlock subtracts the previous block from
 * each new one, so only fresh strips reach the applier.
 */
#include "painting/BlockEraserPainter.h"

#include <algorithm>
#include <cstdlib>

#include "imagedata/TileLock.h"
#include "painting/RectExtents.h"
#include "painting/StrokeApplier.h"
#include "painting/StrokePainter.h"
#include "pixels/BlendSuite.h"
#include "pixels/DisplaySuite.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kHalfBlock = 8;

// x / n rounded to the nearer whole number, halves up, for either sign.
int32_t DivideToNearest(int32_t x, int32_t n) {
  const int32_t shifted = x + n / 2;
  // C++ division truncates toward zero, so negative values are handled apart to round the same
  // way: -5 / 2 gives -2 and -8 / 3 gives -3.
  return shifted >= 0 ? shifted / n : -((-shifted + n - 1) / n);
}

}  // namespace

// The top and bottom strips take the full width and the side strips only the overlap's height, so
// no strips overlap. A 16 x 16 block moved one pixel right leaves a single strip one column wide;
// a fully covered rectangle gives 0.
int RectMinus(const LongRect& rect, const LongRect& cut, LongRect strips[4]) {
  const LongRect overlap = rect.Intersect(cut);
  if (overlap.IsEmpty()) {
    strips[0] = rect;
    return 1;
  }
  int count = 0;
  auto add = [&](LongRect r) {
    if (!r.IsEmpty()) strips[count++] = r;
  };
  add({rect.top, rect.left, overlap.top, rect.right});
  add({overlap.bottom, rect.left, rect.bottom, rect.right});
  add({overlap.top, rect.left, overlap.bottom, overlap.left});
  add({overlap.top, overlap.right, overlap.bottom, rect.right});
  return count;
}

void TBlockEraserPainter::PrepareStroke() {
  zoom_ = View() != nullptr ? View()->Zoom() : 1;
  lastBlock_ = LongRect{};
}

// Scaling comes before the rounding from 1/32 pixels, which keeps the fraction: at zoom 2, point
// 40 (1.25 pixels) becomes 80 and then view pixel 3.
LongPoint TBlockEraserPainter::ViewPixel(LongPoint p) const {
  LongPoint scaled = p;
  if (zoom_ > 1)
    scaled = {p.v * zoom_, p.h * zoom_};
  else if (zoom_ < -1)
    scaled = {p.v / -zoom_, p.h / -zoom_};
  return {(scaled.v + 16) >> 5, (scaled.h + 16) >> 5};
}

LongRect TBlockEraserPainter::BlockAtViewPixel(LongPoint c) const {
  const LongRect view{c.v - kHalfBlock, c.h - kHalfBlock, c.v + kHalfBlock, c.h + kHalfBlock};
  if (zoom_ > 1)
    return {DivideToNearest(view.top, zoom_), DivideToNearest(view.left, zoom_), DivideToNearest(view.bottom, zoom_),
            DivideToNearest(view.right, zoom_)};
  // Zoomed out, one view pixel spans n image pixels, so at zoom -4 the block measures 64 x 64.
  const int32_t n = zoom_ < -1 ? -zoom_ : 1;
  return {view.top * n, view.left * n, view.bottom * n, view.right * n};
}

LongRect TBlockEraserPainter::BlockAt(LongPoint point) const { return BlockAtViewPixel(ViewPixel(point)); }

void TBlockEraserPainter::LayBlock(const LongRect& block) {
  LongRect strips[4];
  const int count = RectMinus(block, lastBlock_, strips);
  if (Applier() != nullptr)
    for (int i = 0; i < count; ++i) Applier()->AddDab(strips[i]);
  lastBlock_ = block;
}

void TBlockEraserPainter::BeginAt(LongPoint point, uint8_t, bool) {
  LayBlock(BlockAt(point));
  lastPoint_ = point;
}

void TBlockEraserPainter::LineTo(LongPoint point, uint8_t pressure) {
  const LongPoint a = ViewPixel(lastPoint_), b = ViewPixel(point);
  const int32_t dv = b.v - a.v, dh = b.h - a.h;
  const int32_t major = std::max(std::abs(dv), std::abs(dh));
  // lastPoint_ is kept, so movements smaller than a view pixel add up until they reach one.
  if (major == 0) return;
  if (major > kLongestSegment) {
    // The first call moves lastPoint_ to the midpoint, where the second one starts.
    LineTo({(lastPoint_.v + point.v) / 2, (lastPoint_.h + point.h) / 2}, pressure);
    LineTo(point, pressure);
    return;
  }
  for (int32_t l = 1; l <= major; ++l)
    LayBlock(BlockAtViewPixel({a.v + RoundedShare(l * dv, major), a.h + RoundedShare(l * dh, major)}));
  lastPoint_ = point;
}

void TBlockEraserPainter::LayDabInMask(const PlaneRef& coverage, const LongRect& piece) {
  // One lock serves the whole piece, so the piece must lie within a single tile.
  TTileWriteLock lock(coverage, piece.top, piece.left);
  for (int32_t y = 0; y < RectRows(piece); ++y)
    std::fill_n(lock.Pixels() + y * lock.RowStride(), RectColumns(piece), uint8_t(255));
}

int32_t TBlockEraserPainter::UndoFlushArea() {
  // The block's side in image pixels, at least 1: 16 at zoom 1 or below, 4 at zoom 4.
  const int32_t side = std::max<int32_t>(2 * kHalfBlock / std::max<int16_t>(zoom_, 1), 1);
  return FlushArea(blnd::BlendSuiteLimit::Call(), side, std::max<int16_t>(zoom_, 1), 1);
}

int32_t TBlockEraserPainter::DisplayFlushArea() {
  const int32_t side = std::max<int32_t>(2 * kHalfBlock / std::max<int16_t>(zoom_, 1), 1);
  return FlushArea(disp::DisplayChunkArea::Call(), side, std::max<int16_t>(zoom_, 1), zoom_);
}
