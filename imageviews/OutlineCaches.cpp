/*
 * Shows selection outlines by XORing 1-bit masks onto the window, so drawing the same outline a
 * second time takes it off again. A cache remembers which rectangle its buffer covers and which
 * part of that is stale, and renders just the stale part. The pair either redraws an area with
 * both outlines merged, or, when a shape changes, compares the old mask with the new one and flips
 * the pixels that differ. Both ways share one global spare buffer, which serves as a loan to a
 * cache without a buffer or as the place for the old mask.
 */
#include "imageviews/OutlineCaches.h"

#include <algorithm>

#include "pixels/OffsetRegion.h"
#include "pixels/PathSuite.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"
#include "imageviews/RasterView.h"

namespace {

// 0 means not computed yet; OutlineBufferSize fills it in on the first call.
int32_t gBufferSize = 0;
// Null while it is lent out or in use as well as when it could not be made, so a null test covers
// both cases.
MemoryHandle gSpare = nullptr;

bool IsEmptyRect(const LongRect& r) { return r.IsEmpty(); }

// The union of two rectangles, either of which may be empty.
LongRect UnionOfNonEmpty(const LongRect& a, const LongRect& b) {
  // An empty side is left out, so its coordinates take no part in the union.
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return a.Union(b);
}

LongRect Aligned(LongRect rect) {
  path::AlignMaskRectH::Call(&rect);
  return rect;
}

// A mask buffer over the caller's memory, given back when it goes.
class TMaskOver final : public TStackObject {
 public:
  // The handle is locked before its data address is taken and stays locked until the mask is
  // released, because the mask points into that memory. The memory still belongs to the caller.
  TMaskOver(const LongRect& rect, ZoomFactor zoom, MemoryHandle memory) : memory_(memory) {
    LockMemoryHandle(memory_);
    path::AcquireMaskBuffer::Call(&rect, ZoomPair::Both(zoom), HandleData(memory_), nullptr, &mask_);
  }
  ~TMaskOver() override {
    path::ReleaseMaskBuffer::Call(mask_);
    UnlockMemoryHandle(memory_);
  }
  MaskBuffer* get() const { return mask_; }

 private:
  MemoryHandle memory_;
  MaskBuffer* mask_ = nullptr;
};

// A rendering of a cache, given back when it goes.
class TRendering final : public TStackObject {
 public:
  // RenderSimple clips the caller's rect to what was rendered, so use rect only after this has
  // run. The mask is null when the cache has no buffer or nothing fits, and callers test for that.
  TRendering(TOutlineCache& cache, LongRect& rect, ZoomFactor zoom)
      : cache_(cache), mask_(cache.RenderSimple(rect, zoom)) {}
  ~TRendering() override {
    if (mask_ != nullptr) cache_.FinishRender(mask_);
  }
  MaskBuffer* get() const { return mask_; }

 private:
  TOutlineCache& cache_;
  MaskBuffer* mask_;
};

// The spare buffer lent to a cache without one for a scope.
class TBorrowedBuffer final : public TStackObject {
 public:
  // Does nothing when the cache has its own buffer or the spare is already out; lent_ records
  // which case it was, so the destructor takes back just what was lent.
  explicit TBorrowedBuffer(TOutlineCache& cache) : cache_(cache) {
    if (cache.HasBuffer() || gSpare == nullptr) return;
    cache.SetBuffer(gSpare);
    gSpare = nullptr;
    lent_ = true;
  }
  ~TBorrowedBuffer() override {
    if (lent_) gSpare = cache_.TakeBuffer();
  }

 private:
  TOutlineCache& cache_;
  bool lent_ = false;
};

}  // namespace

// ---- The screen-sized budget ----

int32_t OutlineBufferSize() {
  if (gBufferSize == 0) {
    const ScreenDevice* screen = GetMainScreenDevice();
    const ShortRect rect = screen != nullptr ? screen->rect : ShortRect{0, 0, 768, 1024};
    gBufferSize = path::MaskBufferSizeFor::Call({rect.bottom - rect.top, rect.right - rect.left});
  }
  return gBufferSize;
}

MemoryHandle SpareOutlineBuffer() { return gSpare; }

void StartOutlineBuffers() {
  gBufferSize = 0;
  OutlineBufferSize();
  if (gSpare != nullptr) return;
  // A shortage is no error: gSpare stays null and changes are drawn by the plain way, off and on
  // again.
  IgnoreFailure([] { gSpare = NewBudgetedHandle(gBufferSize); });
}

void EndOutlineBuffers() {
  DisposeBudgetedHandle(gSpare);
  gSpare = nullptr;
}

// ---- One cache ----

TOutlineCache::TOutlineCache(TOutlineCachePair& owner) : owner_(owner) { pending_ = NewOffsetRegion(); }

TOutlineCache::~TOutlineCache() {
  // The shape is shared and may outlive this cache, so its pointer back is cleared first.
  if (source_) source_->SetCache(nullptr);
  FreeBuffer();
  if (pending_ != nullptr) pending_->Free();
}

bool TOutlineCache::Fits(const LongRect& rect) {
  // An empty rectangle counts as not fitting, which lets Render treat a rectangle outside the
  // visible part like one that is too large.
  const LongRect aligned = Aligned(rect);
  return !aligned.IsEmpty() && path::MaskRectBytes::Call(&aligned) <= OutlineBufferSize();
}

void TOutlineCache::EnsureBuffer() {
  if (buffer_ != nullptr) return;
  IgnoreFailure([&] { buffer_ = NewBudgetedHandle(OutlineBufferSize()); });
}

void TOutlineCache::FreeBuffer() {
  DisposeBudgetedHandle(buffer_);
  buffer_ = nullptr;
  rendered_ = {};
}

void TOutlineCache::SetBuffer(MemoryHandle buffer) {
  // The cache takes over the new buffer and disposes the one it had, but not when it is handed the
  // same handle again. What the new buffer holds is unknown, so nothing counts as rendered.
  if (buffer_ != nullptr && buffer_ != buffer) DisposeBudgetedHandle(buffer_);
  buffer_ = buffer;
  rendered_ = {};
}

MemoryHandle TOutlineCache::TakeBuffer() {
  MemoryHandle buffer = buffer_;
  buffer_ = nullptr;
  rendered_ = {};
  return buffer;
}

void TOutlineCache::SetSource(const ShapeRef& shape) {
  if (shape.Get() == source_.Get()) return;
  // The old shape is told before source_ lets go of it, since that may be the last reference.
  if (source_) source_->SetCache(nullptr);
  source_ = shape;
  if (source_) source_->SetCache(this);
  rendered_ = {};
}

void TOutlineCache::AddPending(const LongRect& rect) {
  if (rect.IsEmpty()) return;
  // If the stale part cannot be recorded, dropping the whole rendering is the fallback: the next
  // Render then draws everything anew.
  if (!IgnoreFailure([&] { pending_->UnionRect(rect); })) rendered_ = {};
}

MaskBuffer* TOutlineCache::Render(LongRect& rect, ZoomFactor zoom, const TShape* extra) {
  if (buffer_ == nullptr) return nullptr;
  // The buffer holds outlines at one zoom and without an extra shape, so either of these makes the
  // kept rendering useless.
  if (zoom != zoom_ || extra != nullptr) rendered_ = {};
  zoom_ = zoom;
  if (rendered_.IsEmpty() || !rendered_.ContainsRect(rect)) {
    const LongRect visible = owner_.View().GetVisibleRect();
    LongRect chosen = visible;
    // Tries the padded visible rectangle first, so that later calls nearby find their part already
    // rendered; then the visible one alone; then just the requested part of it. If that does not
    // fit either, there is no mask.
    path::PadMaskRect::Call(&chosen);
    if (!Fits(chosen)) chosen = Aligned(visible);
    if (!Fits(chosen)) chosen = Aligned(rect.Intersect(visible));
    if (!Fits(chosen)) return nullptr;
    rect = rect.Intersect(chosen);
    rendered_ = chosen;
    // The buffer's old content belongs to another rectangle, so the whole new one becomes stale.
    pending_->SetEmpty();
    pending_->SetOrigin(chosen.Corner(0));
    pending_->SetRect(chosen);
  }
  LockMemoryHandle(buffer_);
  MaskBuffer* mask = nullptr;
  path::AcquireMaskBuffer::Call(&rendered_, ZoomPair::Both(zoom), HandleData(buffer_), nullptr, &mask);
  LongRect part = rect;
  // Narrows part to the bounds of what is stale inside rect. When nothing is, part comes out empty
  // and the buffer is used as it stands.
  pending_->BoundsInRect(part);
  if (!part.IsEmpty()) {
    IgnoreFailure([&] {
      path::ClearMaskArea::Call(mask, &part);
      if (source_) source_->FrameOutline(mask, part);
      if (extra != nullptr) extra->FrameOutline(mask, part);
      // Comes last, so that a failure while drawing leaves the part marked stale for the next
      // call.
      pending_->DiffRect(part);
    });
  }
  if (extra != nullptr) rendered_ = {};
  return mask;
}

void TOutlineCache::FinishRender(MaskBuffer* mask) {
  // Render's early null returns come before it locks the buffer, so there is nothing to undo for
  // them.
  if (mask == nullptr) return;
  path::ReleaseMaskBuffer::Call(mask);
  if (buffer_ != nullptr) UnlockMemoryHandle(buffer_);
}

// ---- The pair ----

TOutlineCachePair::TOutlineCachePair(TRasterView& view)
    : view_(view), first_(std::make_unique<TOutlineCache>(*this)), second_(std::make_unique<TOutlineCache>(*this)) {}

TOutlineCachePair::~TOutlineCachePair() = default;

LongRect TOutlineCachePair::Visible(const LongRect& viewRect) const {
  if (!view_.IsVisibleInTree()) return {};
  return viewRect.Intersect(view_.GetVisibleRect());
}

LongRect TOutlineCachePair::ZoomedUpdateBounds(const ShapeRef& shape) const {
  return shape ? shape->GetZoomedUpdateBounds(view_.Zoom()) : LongRect{};
}

void TOutlineCachePair::XorOntoWindow(MaskBuffer* mask, const LongRect& viewRect) {
  if (mask == nullptr || viewRect.IsEmpty()) return;
  const ShortRect port = viewRect.OffsetBackCopy(view_.GetLongOffset()).ToShortRect();
  // The XOR inverts the window where the bitmap shows white: without the
  // one-bit colour table (white 0, black 1) a set bit is white.
  ColorTable* const table = mask->pixels.colorTable;
  mask->pixels.colorTable = nullptr;
  path::XorMaskToView::Call(mask, &viewRect, &port);
  mask->pixels.colorTable = table;
}

// Works down the visible area in bands low enough for the budget, merging both outlines in each
// band before it goes to the window.
void TOutlineCachePair::DrawArea(const LongRect& viewRect, const PortPixelRecord* edges) {
  const LongRect area = Visible(viewRect);
  if (area.IsEmpty() || !HasSource() || !view_.FocusDrawing()) return;
  const ZoomFactor zoom = view_.Zoom();
  const LongRect aligned = Aligned(area);
  for (int32_t top = area.top; top < area.bottom;) {
    LongRect band{top, aligned.left, area.bottom, aligned.right};
    path::LimitMaskRectRows::Call(&band, OutlineBufferSize());
    // A band without rows would make no progress, and the loop would not end.
    if (band.bottom <= top) return;
    // Moves on before anything can skip the rest of the pass, so a band that cannot be rendered is
    // passed over.
    top = band.bottom;
    LongRect piece = band.Intersect(area);
    TOutlineCache* drawn = second_->Source() ? second_.get() : first_.get();
    TOutlineCache& other = Other(*drawn);
    // Declared before the rendering so that it goes after it: the mask must be released and the
    // buffer unlocked before the spare is taken back.
    TBorrowedBuffer borrowed(*drawn);
    TRendering rendering(*drawn, piece, zoom);
    if (rendering.get() == nullptr) continue;
    // The outlines are merged and XORed once. Drawn one after the other, pixels they share would
    // be inverted twice and vanish.
    if (other.Source() && other.HasBuffer()) {
      LongRect same = piece;
      TRendering second(other, same, zoom);
      if (second.get() != nullptr) path::OrMaskBytes::Call(second.get(), rendering.get(), &same);
    }
    if (edges != nullptr) {
      const LongPoint from{piece.top - area.top + edges->bounds.top, piece.left - area.left + edges->bounds.left};
      path::AndMaskBits::Call(rendering.get(), &piece, edges, from);
    }
    XorOntoWindow(rendering.get(), piece);
  }
}

void TOutlineCachePair::RedrawRect(const LongRect& viewRect) { DrawArea(viewRect, nullptr); }

void TOutlineCachePair::DrawOver(const LongRect& viewRect, const PortPixelRecord& edges) { DrawArea(viewRect, &edges); }

void TOutlineCachePair::DrawRectEdges(const LongRect& viewRect) {
  if (viewRect.IsEmpty() || !HasSource()) return;
  const LongRect& r = viewRect;
  // The strips must not overlap, or the shared corners would be XORed twice and cancel out. For 0
  // to 10 both ways they are row 0, row 9, and columns 0 and 9 over rows 1 to 8; the tests drop
  // strips that a thin rectangle does not have.
  DrawArea({r.top, r.left, r.top + 1, r.right}, nullptr);
  if (r.bottom - 1 > r.top) DrawArea({r.bottom - 1, r.left, r.bottom, r.right}, nullptr);
  if (r.bottom - 1 > r.top + 1) {
    DrawArea({r.top + 1, r.left, r.bottom - 1, r.left + 1}, nullptr);
    if (r.right - 1 > r.left) DrawArea({r.top + 1, r.right - 1, r.bottom - 1, r.right}, nullptr);
  }
}

void TOutlineCachePair::ChangeSource(TOutlineCache& cache, const ShapeRef& shape) {
  if (shape.Get() == cache.Source().Get()) return;
  const LongRect area =
      Visible(UnionOfNonEmpty(ZoomedUpdateBounds(shape), ZoomedUpdateBounds(cache.Source())));
  TOutlineCache& other = Other(cache);
  if (area.IsEmpty()) {
    cache.SetSource(shape);
    if (!shape) cache.FreeBuffer();
    return;
  }
  const bool otherTouches = other.Source() && !ZoomedUpdateBounds(other.Source()).Intersect(area).IsEmpty();
  // Drawing just the difference needs an old and a new outline, a buffer in the cache, one in the
  // other cache if its outline reaches the area, the spare for the old mask, and an area within
  // the budget.
  const bool plain = !TOutlineCache::Fits(area) || (otherTouches && !other.HasBuffer()) || !cache.Source() ||
                     !cache.HasBuffer() || !shape || gSpare == nullptr;
  if (plain) {
    // The drawing is an XOR: once before the change takes the outlines off,
    // once after it puts them back.
    DrawArea(area, nullptr);
    cache.SetSource(shape);
    if (shape)
      cache.EnsureBuffer();
    else
      cache.FreeBuffer();
    DrawArea(area, nullptr);
    return;
  }
  if (!view_.FocusDrawing()) {
    cache.SetSource(shape);
    return;
  }
  // Only the pixels that differ between the old and the new outline change.
  DrawChangeOnly(cache, area, otherTouches, [&] { cache.SetSource(shape); });
}

// Copies the old outline into the spare, runs the change, renders the new outline and XORs the
// two, so that the mask holds the pixels that differ: old 1100 and new 0110 leave 1010.
void TOutlineCachePair::DrawChangeOnly(TOutlineCache& cache, const LongRect& area, bool otherCounts,
                                       const std::function<void()>& change) {
  const ZoomFactor zoom = view_.Zoom();
  TOutlineCache& other = Other(cache);
  const LongRect aligned = Aligned(area);
  MemoryHandle spare = gSpare;
  // Withdrawn while the old mask lives in it, so no drawing started from the change can borrow it.
  // The cleanup restores it if something raises.
  gSpare = nullptr;
  FailureCleanup giveBack([&] { gSpare = spare; });
  {
    TMaskOver old(aligned, zoom, spare);
    LongRect clear = aligned;
    path::ClearMaskArea::Call(old.get(), &clear);
    {
      // This scope closes before the change runs, so the cache's mask is released and its buffer
      // unlocked by then.
      LongRect part = area;
      TRendering before(cache, part, zoom);
      if (before.get() != nullptr) path::OrMaskBytes::Call(before.get(), old.get(), &part);
    }
    change();
    // Needed when the shape was altered in place: the source is still the same object, so nothing
    // else has told the cache that its rendering is stale.
    cache.AddPending(area);
    LongRect part = area;
    TRendering after(cache, part, zoom);
    if (after.get() != nullptr) {
      LongRect changed = part;
      path::XorMaskBytes::Call(old.get(), after.get(), &changed);
      // Where the other outline is drawn the pixels stay as they are.
      if (otherCounts && other.Source()) {
        LongRect same = part;
        TRendering others(other, same, zoom);
        if (others.get() != nullptr) path::ClearMaskBytes::Call(others.get(), after.get(), &same);
      }
      XorOntoWindow(after.get(), part);
      // The buffer holds the difference now: the next drawing renders anew.
      cache.AddPending(part);
    }
  }
  giveBack.Unregister();
  gSpare = spare;
}

void TOutlineCachePair::ApplyChange(TOutlineCache& cache, const LongRect* changed, const std::function<void()>& apply) {
  // Holds a reference of its own, because the fallback below empties the cache's source and later
  // puts this shape back.
  const ShapeRef source = cache.Source();
  LongRect area;
  if (changed != nullptr && source) {
    LongRect zoomed = *changed;
    zoomed.ScaleByZoom(view_.Zoom());
    // The scaled rectangle is brought to whole pixels, widened for the outline and then by one
    // more pixel on each side. Without a changed rectangle or a source the area stays empty and
    // the change is applied without drawing.
    area = SubpixelRectToLongRect(zoomed);
    source->OutsetForOutline(area);
    area.Inset(-1, -1);
  }
  const LongRect visible = Visible(area);
  if (visible.IsEmpty()) {
    apply();
    // Nothing shows now, but the rendering may be kept, so the area is marked stale for when it
    // scrolls into view.
    cache.AddPending(area);
    return;
  }
  TOutlineCache& other = Other(cache);
  if (!TOutlineCache::Fits(visible) || !cache.HasBuffer() || (other.Source() && !other.HasBuffer()) ||
      gSpare == nullptr || !view_.FocusDrawing()) {
    // Takes the outline off the window before the change and draws it again afterwards; the old
    // outline could not be removed once the shape has altered.
    ChangeSource(cache, ShapeRef());
    apply();
    ChangeSource(cache, source);
    return;
  }
  DrawChangeOnly(cache, visible, true, apply);
}

void ApplyShapeChangeThroughCache(TShape& shape, const LongRect* changed, const std::function<void()>& apply) {
  TOutlineCache* cache = shape.Cache();
  if (cache == nullptr) {
    apply();
    return;
  }
  cache->Owner().ApplyChange(*cache, changed, apply);
}
