#pragma once
// The outline caches of an image view: each renders the outline of a
// selection shape at the view's zoom into a 1-bit buffer, so that the
// outlines a tool shows while it tracks the mouse are XORed onto the window
// and changing a shape redraws only the pixels that change. The buffers
// share one budget, the size of a 1-bit bitmap over the largest screen; a
// cache renders at most that much and falls back to smaller rectangles.
//
// Rectangles here are in view coordinates unless said otherwise.
#include <cstdint>
#include <functional>
#include <memory>

#include "toolbox/LongRect.h"
#include "toolbox/Memory.h"
#include "imageviews/Shape.h"

class TOffsetRegion;
class TOutlineCachePair;
class TRasterView;
struct MaskBuffer;
struct PortPixelRecord;

// The byte size of the 1-bit buffer over the largest screen, and the spare
// buffer of that size (none when it could not be had).
int32_t OutlineBufferSize();
MemoryHandle SpareOutlineBuffer();
// Computes the size for the screen now and makes the spare buffer (at start).
void StartOutlineBuffers();
void EndOutlineBuffers();

class TOutlineCache {
 public:
  explicit TOutlineCache(TOutlineCachePair& owner);
  ~TOutlineCache();
  TOutlineCache(const TOutlineCache&) = delete;
  TOutlineCache& operator=(const TOutlineCache&) = delete;

  // A mask buffer over the rendered rectangle holding the outline of the
  // source (and of the extra shape, which is not kept) within rect; rect is
  // clipped to what was rendered. None when nothing fits the budget. The
  // caller gives it back with FinishRender.
  MaskBuffer* Render(LongRect& rect, ZoomFactor zoom, const TShape* extra);
  MaskBuffer* RenderSimple(LongRect& rect, ZoomFactor zoom) { return Render(rect, zoom, nullptr); }
  void FinishRender(MaskBuffer* mask);
  void AddPending(const LongRect& rect);
  // Takes a buffer of the budget's size (a shortage leaves it without).
  void EnsureBuffer();
  void FreeBuffer();
  void SetBuffer(MemoryHandle buffer);
  MemoryHandle TakeBuffer();
  bool HasBuffer() const { return buffer_ != nullptr; }
  void SetSource(const ShapeRef& shape);
  const ShapeRef& Source() const { return source_; }
  TOutlineCachePair& Owner() const { return owner_; }
  // The rectangle, aligned to 32 pixels, needs no more than the budget.
  static bool Fits(const LongRect& rect);

 private:
  ShapeRef source_;
  TOutlineCachePair& owner_;
  MemoryHandle buffer_ = nullptr;
  LongRect rendered_;
  TOffsetRegion* pending_ = nullptr;
  ZoomFactor zoom_ = 1;
};

class TOutlineCachePair {
 public:
  explicit TOutlineCachePair(TRasterView& view);
  ~TOutlineCachePair();

  TRasterView& View() const { return view_; }
  TOutlineCache& First() const { return *first_; }
  TOutlineCache& Second() const { return *second_; }
  bool HasSource() const { return first_->Source() || second_->Source(); }

  // A new source for one cache: only what changes is drawn.
  void SetFirstSource(const ShapeRef& shape) { ChangeSource(*first_, shape); }
  void SetSecondSource(const ShapeRef& shape) { ChangeSource(*second_, shape); }
  // XORs the outlines onto the window over the rectangle.
  void RedrawRect(const LongRect& viewRect);
  // The same, only where the 1-bit record (the selection outline's edge
  // bits, its top-left at the rectangle's) is set.
  void DrawOver(const LongRect& viewRect, const PortPixelRecord& edges);
  // The same along the four one-pixel edges of the rectangle.
  void DrawRectEdges(const LongRect& viewRect);
  // Applies a change of the cache's source while redrawing what changed
  // (changed: the subpixel image rectangle the change touches, or none).
  void ApplyChange(TOutlineCache& cache, const LongRect* changed, const std::function<void()>& apply);

 private:
  void ChangeSource(TOutlineCache& cache, const ShapeRef& shape);
  TOutlineCache& Other(const TOutlineCache& cache) const { return &cache == first_.get() ? *second_ : *first_; }
  // XORs both outlines (where the record is set, when given) over the area.
  void DrawArea(const LongRect& viewRect, const PortPixelRecord* edges);
  // The visible part of a rectangle, empty when the view is not shown.
  LongRect Visible(const LongRect& viewRect) const;
  LongRect ZoomedUpdateBounds(const ShapeRef& shape) const;
  void XorOntoWindow(MaskBuffer* mask, const LongRect& viewRect);
  // Runs the change of the cache's outline and XORs onto the window only
  // the pixels of the area that it changed (not those the other outline
  // covers, when it counts).
  void DrawChangeOnly(TOutlineCache& cache, const LongRect& area, bool otherCounts,
                      const std::function<void()>& change);

  TRasterView& view_;
  std::unique_ptr<TOutlineCache> first_;
  std::unique_ptr<TOutlineCache> second_;
};

// Applies a change of the shape through the cache that shows it, or at once
// when none does.
void ApplyShapeChangeThroughCache(TShape& shape, const LongRect* changed, const std::function<void()>& apply);
