/*
 * Draws outlines of rectangles, ellipses and polygons and renders them as 8-bit masks into tiled
 * planes. Rectangles are filled directly and ellipses tile by tile, while polygons are scan
 * converted: RenderMask picks the sub-sampling and goes through bands, and RenderBand collects
 * edges, resolves crossings, counts covered samples and maps the counts to 0..255. The path calls
 * for framing and polygons work with a run buffer that TScanScratch installs, so one has to be
 * alive around them. The point list supplies the polygon's points and an upper limit on its
 * crossings.
 */
#include "editing/SelectionShapes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "framework/objects/RowBuffer.h"
#include "imagedata/BandIterator.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/VMBlock.h"
#include "pixels/MemorySuite.h"
#include "pixels/PathSuite.h"
#include "pixels/SelectionSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/ProgressPolling.h"

namespace {

// The rectangle's frame is a dotted line: one byte per row, row v % 8.
constexpr uint8_t kCheckerboard[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
// In bytes, the most that one crossing buffer may take; a band that needs more is rendered in
// pieces of fewer rows.
constexpr int32_t kCrossingBudget = 65536;

// The scan converter's zeroed run buffer for a scope: the shared row buffer
// when it is large enough and free, else a block of its own. A failure
// passing it uninstalls and releases it.
class TScanScratch final : public TStackObject {
 public:
  explicit TScanScratch(int64_t bytes) {
    // At least one 16-bit entry, and never more than a 32-bit size can hold.
    const int32_t size = int32_t(std::clamp<int64_t>(bytes, 2, INT32_MAX - 3));
    void* memory = nullptr;
    if (RowBufferSize() >= size_t(size) && !IsRowBufferBusy()) {
      rowBuffer_ = TakeRowBuffer();
      memory = rowBuffer_;
    } else {
      block_ = NewVMBlock(size);
      block_->Lock();
      memory = block_->Address();
    }
    std::memset(memory, 0, size_t(size));
    // The length is given in 16-bit entries, hence half the byte count.
    path::SetRunBuffer::Call(static_cast<int16_t*>(memory), size / 2);
  }
  ~TScanScratch() override {
    // Uninstalled before the memory is let go, so that the scan converter is never left with a
    // stale pointer.
    path::SetRunBuffer::Call(nullptr, 0);
    if (rowBuffer_ != nullptr) ReleaseRowBuffer();
    if (block_) block_->Unlock();
  }

 private:
  uint8_t* rowBuffer_ = nullptr;
  TRef<TVMBlock> block_;
};

// The scratch that framing into the bitmap needs.
int64_t FramingScratchBytes(MaskBuffer* bitmap) {
  LongRect bounds;
  path::GetMaskBounds::Call(bitmap, &bounds);
  // Widened before subtracting, so extreme bounds cannot overflow. A bitmap of 100 x 300 needs 300
  // * 2 + 2 = 602 bytes, or 301 entries.
  const int64_t height = int64_t(bounds.bottom) - bounds.top, width = int64_t(bounds.right) - bounds.left;
  return std::max(height, width) * 2 + 2;
}

void PollCancel() { PollEventsAndCheckCancel(true); }

// Holds a block locked for a scope.
class TBlockLock final : public TStackObject {
 public:
  // Keeps a reference to the block, which must outlive the lock.
  explicit TBlockLock(TVMBlock& block) : block_(block) { block_.Lock(); }
  ~TBlockLock() override { block_.Unlock(); }
  void* Address() const { return block_.Address(); }

 private:
  TVMBlock& block_;
};

// A VM block of the crossing buffer's size for `rows`, one row fewer for each
// shortage of memory; -108 when not even one row can be had.
TRef<TVMBlock> NewCrossingBlock(int32_t& rows, int32_t crossings, ZoomPair factors) {
  // rows goes back to the caller reduced to what the block was sized for, and the caller must step
  // by that count.
  while (rows > 0) {
    TRef<TVMBlock> block;
    FailureFrame frame;
    if (frame.Try([&] { block = NewVMBlock(path::EdgeTableSize::Call(rows, crossings, factors)); })) {
      frame.Pop();
      return block;
    }
    frame.Catch(frame.Error() == kMemFullErr || frame.Error() == kVMBlockShortError);
    frame.Pop();
    --rows;
  }
  RaiseFailure(kMemFullErr, 0);
}

}  // namespace

// ---- Rectangle ----

void TRectShape::FrameOutline(MaskBuffer* bitmap, const LongRect& clip) const {
  const LongPoint points[5] = {{rect_.top, rect_.left},
                               {rect_.top, rect_.right},
                               {rect_.bottom, rect_.right},
                               {rect_.bottom, rect_.left},
                               {rect_.top, rect_.left}};
  TScanScratch scratch(FramingScratchBytes(bitmap));
  path::StrokePolyline::Call(bitmap, &clip, points, 5, true);
  LongRect area = rect_;
  area.ScaleByZoomXY(path::GetMaskScale::Call(bitmap));
  // The frame was drawn in subpixels, while the pattern works on whole pixels of the scaled
  // bitmap. The extra pixel on each side takes in a line lying on the edge.
  area = SubpixelRectToLongRect(area);
  area.Inset(-1, -1);
  area = area.Intersect(clip);
  // The line is drawn solid first; the AND then removes every other pixel, with alternate rows
  // shifted by one, which makes it dotted.
  path::AndMaskPattern::Call(bitmap, &area, kCheckerboard);
}

void TRectShape::RenderMask(const PlaneRef& plane, bool) const {
  // A rectangle's mask is the same with or without anti-aliasing, so that argument is ignored.
  const LongRect area = GetBounds().Intersect(plane->Bounds());
  if (!area.IsEmpty()) plane->FillRect(area, 255);
}

// ---- Ellipse ----

void TEllipseShape::RenderMask(const PlaneRef& plane, bool antiAlias) const {
  const LongRect area = GetBounds().Intersect(plane->Bounds());
  if (area.IsEmpty()) return;
  std::array<uint8_t, 256> threshold{};
  // Turns soft coverage into a hard edge: 127 and below become 0, 128 and above 255.
  for (int i = 128; i < 256; ++i) threshold[size_t(i)] = 255;
  TTileIterator pieces;
  pieces.InitOnPlane(plane.Get(), area, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    TTileWriteLock lock(plane.Get(), piece);
    uint8_t* pixels = lock.Pixels();
    // Each piece gets the full size of the ellipse and its own offset from the ellipse's top left,
    // so neighbouring tiles join without a seam.
    sele::RenderEllipseMask::Call(pixels, piece.rows, piece.columns, lock.RowStride(), rect_.bottom - rect_.top,
                                  rect_.right - rect_.left, piece.rect.top - rect_.top, piece.rect.left - rect_.left);
    if (!antiAlias) {
      memo::SetLookupTable::Call(threshold.data());
      memo::MapArea::Call(pixels, pixels, piece.rows, piece.columns, lock.RowStride(), lock.RowStride());
    }
  }
}

// ---- Polygon ----

uint16_t TPolygonShape::CountCrossings(int32_t, int32_t) const { return 0; }
// The defaults describe a polygon without edges: no crossings are counted, so RenderBand returns
// before it asks for any.
void TPolygonShape::FramePolygon(MaskBuffer*, const LongRect&) const {}
void TPolygonShape::AddCrossings(EdgeTable*, const LongRect&) const {}

void TPolygonShape::FrameOutline(MaskBuffer* bitmap, const LongRect& clip) const {
  TScanScratch scratch(FramingScratchBytes(bitmap));
  LongRect bounds;
  path::GetMaskBounds::Call(bitmap, &bounds);
  FramePolygon(bitmap, bounds.Intersect(clip));
}

void TPolygonShape::RenderMask(const PlaneRef& plane, bool antiAlias) const {
  const LongRect area = GetBounds().Intersect(plane->Bounds());
  if (area.IsEmpty()) return;
  ZoomPair factors{1, 1};
  if (antiAlias) {
    // Sub-sampled widths and heights must stay within 32767. A width of 1000 allows the full 11
    // samples across, one of 5000 only 6, and beyond 32767 not even one fits and the rendering
    // fails.
    const int32_t h = std::min<int32_t>(32767 / (area.right - area.left), 11);
    const int32_t v = std::min<int32_t>(32767 / plane->TileHeight(), 5);
    if (h < 1 || v < 1) RaiseFailure(kNoErr, 0);
    factors = {ZoomFactor(v), ZoomFactor(h)};
  }
  TScanScratch scratch(std::max(int64_t(area.right - area.left) * factors.h, int64_t(factors.v) * plane->TileHeight()) *
                           2 +
                       2);
  // Sub-samples counted to coverage: i of n inside gives (i x 255 + n / 2) / n.
  std::array<uint8_t, 256> coverage;
  // Counts above n, if there are any, read as full coverage. With at most 11 x 5 = 55 samples, n
  // stays well inside the table.
  coverage.fill(255);
  const int32_t n = int32_t(factors.v) * factors.h;
  // With n = 55, one sample gives (255 + 27) / 55 = 5 and all 55 give 255. Without anti-aliasing n
  // is 1, so the table holds just 0 and 255.
  for (int32_t i = 0; i <= n; ++i) coverage[size_t(i)] = uint8_t(std::min(255, (i * 255 + n / 2) / n));
  TBandIterator bands(plane, area, plane->TileHeight());
  TilePiece band;
  while (bands.Next(band)) RenderBand(plane, band.rect, factors, coverage.data());
}

void TPolygonShape::RenderBand(const PlaneRef& plane, const LongRect& band, ZoomPair factors,
                               const uint8_t* table) const {
  const int32_t budget = std::min(VMAvailableBytes(), kCrossingBudget);
  const int32_t crossings = CountCrossings(band.top, band.bottom);
  if (crossings == 0) return;
  // The most rows whose crossing buffer fits the budget.
  int32_t low = 0, high = std::min(band.bottom - band.top + 1, 32768);
  // low is a row count that fits and high one that does not or lies past the limit. Starting high
  // one above the band's height lets the whole band be chosen: for 100 rows, high is 101 and low
  // can reach 100.
  while (high - low > 1) {
    const int32_t middle = low + (high - low) / 2;
    if (budget < path::EdgeTableSize::Call(middle, crossings, factors))
      high = middle;
    else
      low = middle;
  }
  // Not even a single row fits the budget.
  if (low == 0) RaiseFailure(kShapeTooComplexErr, 0);
  int32_t rows = low;
  TRef<TVMBlock> block = NewCrossingBlock(rows, crossings, factors);
  for (int32_t top = band.top; top < band.bottom; top += rows) {
    const LongRect piece{top, band.left, std::min(top + rows, band.bottom), band.right};
    {
      // Locked only while the edges are entered and resolved, in that order, since the coverage
      // pass reads the resolved table. The block is used again for each piece, so the table is
      // initialized every time.
      TBlockLock locked(*block);
      auto* edges = static_cast<EdgeTable*>(locked.Address());
      path::InitEdgeTable::Call(edges, &piece, crossings, factors);
      PollCancel();
      AddCrossings(edges, piece);
      PollCancel();
      path::ResolveCrossings::Call(edges, nonZeroWinding_);
    }
    PollCancel();
    TTileIterator parts;
    parts.InitOnPlane(plane.Get(), piece, false);
    TilePiece part;
    while (parts.Next(part)) {
      PollCancel();
      TTileWriteLock lock(plane.Get(), part);
      uint8_t* pixels = lock.Pixels();
      {
        // The address is asked for afresh under each lock and not kept from the earlier one.
        TBlockLock locked(*block);
        path::AccumulateCoverage::Call(static_cast<const EdgeTable*>(locked.Address()), pixels, &part.rect,
                                       lock.RowStride());
      }
      memo::SetLookupTable::Call(table);
      // Until this step the pixels hold sample counts, not coverage. Each tile part is mapped
      // once, in place, right after counting.
      memo::MapArea::Call(pixels, pixels, part.rows, part.columns, lock.RowStride(), lock.RowStride());
    }
  }
}

// ---- Point list ----

TPointListShape::~TPointListShape() { DisposeBudgetedHandle(points_); }

void TPointListShape::Init() {
  UseNonZeroWinding();
  // The allocation can fail, so it happens here and not in a constructor, which lets
  // NewPointListShape free the shape.
  points_ = NewBudgetedHandle(int32_t(kFirstCapacity * sizeof(LongPoint)));
  capacity_ = kFirstCapacity;
}

void TPointListShape::AddPoint(LongPoint point) {
  // While the shape is open, one more place is held back for the closing point. With a capacity of
  // 8 and 7 points, an open list grows (7 + 1 + 1 = 9) and a closed one does not.
  if (count_ + 1 + (closed_ ? 0 : 1) > capacity_) Grow();
  Points()[count_] = point;
  ++count_;
}

void TPointListShape::SetLastPoint(LongPoint point) {
  if (count_ > 0) Points()[count_ - 1] = point;
}

void TPointListShape::Close() {
  if (closed_ || count_ == 0) return;
  // Set before adding, so that AddPoint no longer holds back a place. The first point is then
  // repeated at least once and until there are three: A becomes A, A, A, and A, B, C becomes A, B,
  // C, A.
  closed_ = true;
  const LongPoint first = Points()[0];
  do {
    AddPoint(first);
  } while (count_ < 3);
}

LongPoint TPointListShape::GetPoint(int32_t index) const { return Points()[index]; }

void TPointListShape::Grow() {
  if (capacity_ >= kMaximumCapacity) RaiseFailure(kShapeTooComplexErr, 0);
  const int32_t capacity = std::min(capacity_ * 2, kMaximumCapacity);
  SetBudgetedHandleSize(points_, int32_t(capacity * sizeof(LongPoint)));
  // Updated only after the resize has succeeded, so a failure leaves the capacity true to the
  // handle.
  capacity_ = capacity;
}

LongRect TPointListShape::GetSubpixelBounds() const {
  if (count_ == 0) return LongRect{};
  const LongPoint* p = Points();
  // Starts from the first point and not from an empty rectangle, so that the origin cannot get
  // into the bounds.
  LongRect bounds{p[0].v, p[0].h, p[0].v, p[0].h};
  for (int32_t i = 1; i < count_; ++i) bounds = bounds.UnionWithPoint(p[i]);
  return bounds;
}

// Counts the stretches that run steadily down or up within the band. A row is crossed at most once
// by each, so the total is an upper limit for every row. A triangle going down and back up gives
// 2.
uint16_t TPointListShape::CountCrossings(int32_t top, int32_t bottom) const {
  const int64_t low = int64_t(top) * 32, high = int64_t(bottom) * 32;
  const LongPoint* p = Points();
  uint32_t turns = 0;
  int direction = 0;  // 1 going down, -1 going up, 0 level so far
  int64_t last = count_ > 0 ? std::clamp<int64_t>(p[0].v, low, high) : 0;
  for (int32_t i = 1; i < count_; ++i) {
    // Parts above or below the band are flattened onto its edge, where they count as level and add
    // nothing. Points are in 1/32 pixel, and 64 bits keep the scaled limits from overflowing.
    const int64_t v = std::clamp<int64_t>(p[i].v, low, high);
    if (v > last && direction != 1) {
      ++turns;
      direction = 1;
    } else if (v < last && direction != -1) {
      ++turns;
      direction = -1;
    }
    last = v;
  }
  // Held at the maximum instead of wrapping, since a small wrapped count would make the crossing
  // buffer too short.
  return uint16_t(std::min<uint32_t>(turns, 0xFFFF));
}

void TPointListShape::FramePolygon(MaskBuffer* bitmap, const LongRect& clip) const {
  if (count_ == 0) return;
  // The handle stays locked while the path code works with a raw pointer into it.
  LockMemoryHandle(points_);
  path::StrokePolyline::Call(bitmap, &clip, Points(), count_, true);
  UnlockMemoryHandle(points_);
}

void TPointListShape::AddCrossings(EdgeTable* buffer, const LongRect&) const {
  if (count_ == 0) return;
  LockMemoryHandle(points_);
  // All points go in for each piece; the table was already told its rectangle by InitEdgeTable, so
  // the argument is not needed.
  path::AddPolygonEdges::Call(buffer, Points(), count_, true);
  UnlockMemoryHandle(points_);
}

// ---- Makers ----

ShapeRef NewRectShape(const LongRect& subpixel) { return ShapeRef(new TRectShape(subpixel)); }

// Takes whole pixels, unlike NewRectShape, which takes subpixels.
ShapeRef NewEllipseShape(const LongRect& pixels) { return ShapeRef(new TEllipseShape(pixels)); }

PointListShapeRef NewPointListShape() {
  auto* shape = new TPointListShape;
  // Frees the shape if Init fails, and is withdrawn before the reference takes over ownership.
  FailureCleanup freeIt([&] { shape->Free(); });
  shape->Init();
  freeIt.Unregister();
  return PointListShapeRef(shape);
}
