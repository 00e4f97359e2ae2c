// The image views' dirty regions and the incremental drawing at idle: window
// updates and invalidation only grow a view's dirty region; the idle pass
// draws it a tile piece at a time, front window first.
#include <algorithm>

#include "framework/application/Application.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/TileIterator.h"
#include "imagedata/document/PreviewDialogLink.h"
#include "pixels/OffsetRegion.h"
#include "appframe/PeriodicTimer.h"
#include "appframe/RegionRects.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/Failure.h"
#include "toolbox/PortRegion.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/Ticks.h"
#include "imageviews/DisplaySetup.h"
#include "imageviews/ImageProxy.h"
#include "imageviews/ImageViewIdle.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/OutlineCaches.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewServices.h"
#include "imageviews/ZoomArithmetic.h"

namespace {

// Tested only after a piece is finished, so a pass draws at least one piece when there is dirt and
// may overrun by the time of its last one.
constexpr uint32_t kIdleDrawTicks = 10;
// The longest a first drawing goes before the idle pass's other work.
constexpr uint32_t kFirstDrawingTicks = 60;

// The dirty region is kept at the visible area's corner, so that its 16-bit
// window reaches everything that can be drawn.
LongPoint RegionOriginFor(TRasterView& view) { return view.GetVisibleRect().Corner(0); }

// Undoes the kNeverIdle frequency that DrawOneDirtyPiece sets once no view has dirt; without this
// call new dirt could sit undrawn.
void WakeIdleDrawing(const TRasterView& view) {
  if (gApplication != nullptr) gApplication->SetIdleFrequency(0);
  // A window's first drawing does not wait for the timer's period.
  if (!view.DrawnOnce()) HastenPeriodicTimerForFirstDrawing();
}

}  // namespace

// Dirt for a hidden view, or one without a region, is dropped. The origin moves before the union
// so that the new rectangle falls within the region's 16-bit reach.
void TRasterView::AddDirtyRect(const LongRect& viewRect) {
  if (dirty_ == nullptr || !IsShown()) return;
  dirty_->SetOrigin(RegionOriginFor(*this));
  dirty_->UnionRect(viewRect);
  WakeIdleDrawing(*this);
}

// The first call starts the clock. With a start at tick 1000 the answer is true up to 1059 and
// false from 1060; the unsigned subtraction stays right when the tick count wraps.
bool TRasterView::FirstDrawingMayGoOn(uint32_t now) {
  if (!firstDrawingStarted_) {
    firstDrawingStarted_ = true;
    firstDrawingStart_ = now;
  }
  return now - firstDrawingStart_ < kFirstDrawingTicks;
}

void TRasterView::InvalidateImageRect(const LongRect& imageRect) {
  const LongRect viewRect = ImageToViewRect(imageRect);
  if (!viewRect.IsEmpty()) AddDirtyRect(viewRect);
}

void TRasterView::InvalidateImage() {
  if (document_ != nullptr) InvalidateImageRect(document_->BoundsRef());
}

void TRasterView::Draw(const LongRect& rect) {
  const bool polling = IsProgressDispatchingEvent();
  const bool defer = ImageScrollState() != 0 || polling;
  // Has to come before the DiffRect below: a changed display dirties the whole image, and the area
  // drawn here is then taken out again, leaving the rest to the idle pass.
  if (!defer && PrepareDisplay(false, false)) InvalidateImage();
  LongRect area;
  if (!rect.IntersectChecked(GetVisibleRect(), area)) return;
  // While scrolling or inside a progress dispatch no pixels are rendered: the area is erased and
  // handed to the idle pass as dirt.
  if (defer) {
    EraseViewRect(area);
    if (!polling && caches_) caches_->RedrawRect(area);
    AddDirtyRect(area);
    SetImageScrollState(1);
    return;
  }
  if (dirty_ != nullptr) {
    dirty_->SetOrigin(RegionOriginFor(*this));
    dirty_->DiffRect(area);
  }
  RenderUpdateRegion(area);
  DrawSelectionOutline(false);
  SetImageScrollState(1);
}

// A rectangular region is rendered in one call and left as it is; any other shape is used up tile
// by tile, so callers can't rely on its contents afterwards.
void TRasterView::DrawRegionNow(TOffsetRegion& region) {
  LongRect bounds;
  region.GetBounds(bounds);
  if (region.IsRectangular()) {
    RenderUpdateRegion(bounds);
    return;
  }
  PortRegion* piece = NewPortRegionOrFail();
  FailureFrame frame;
  frame.Try([&] {
    while (!region.IsEmpty()) {
      NextDirtyTilePiece(region, piece);
      // Piece rectangles are relative to the region's origin: adding the origin gives view
      // coordinates, subtracting the long offset gives port coordinates. With origin 40000 and
      // offset 39990, a left edge of 10 becomes 40010, then 20.
      const LongPoint origin = region.Origin(), offset = GetLongOffset();
      ForEachRegionRect(piece, [&](const ShortRect& r) {
        RenderRect(LongRect::FromShortRect(r).OffsetCopy(origin).OffsetBackCopy(offset).ToShortRect());
      });
      // An empty piece would take nothing away from the region, and the loop would never end.
      if (IsPortRegionEmpty(piece)) break;
      region.DiffRegion(piece);
    }
  });
  DisposePortRegion(piece);
  frame.Pop();
}

// The corner of the region's bounds may itself be clean, so the tile is found in two steps. With
// 256-pixel tiles and dirt at x 500-510, y 0-10 and at x 0-10, y 300-310, the corner (0,0) gives
// the strip y 0-256; the dirt in it starts at x 500, so the piece comes from the tile at x
// 256-512.
void TRasterView::NextDirtyTilePiece(TOffsetRegion& region, PortRegion* piece) const {
  LongRect bounds;
  region.GetBounds(bounds);
  LongRect tile;
  document_->TileBoundsAt(ViewToImagePoint(bounds.Corner(0)), tile);
  LongRect tileView = ImageToViewRect(tile);
  if (tileView.IsEmpty()) {
    region.SectRectInto(bounds, piece);
    return;
  }
  // Keeps at least one row in the strip, even when the tile's view rectangle ends at or above the
  // top of the bounds.
  bounds.bottom = std::max(bounds.top + 1, std::min(bounds.bottom, tileView.bottom));
  region.BoundsInRect(bounds);
  document_->TileBoundsAt(ViewToImagePoint(bounds.Corner(0)), tile);
  tileView = ImageToViewRect(tile);
  if (tileView.IsEmpty()) tileView = bounds;
  region.SectRectInto(tileView, piece);
}

// Gets the pixels ready and renders nothing itself. True lets the caller render the piece and
// clear its dirt; false means the work was interrupted and the piece must stay dirty.
bool TRasterView::DrawDirtyPiece(const ShortRect& portRect) {
  const LongRect viewRect = LongRect::FromShortRect(portRect).OffsetCopy(GetLongOffset());
  const LongRect imageRect = ViewToImageRect(viewRect).Intersect(document_->BoundsRef());
  if (ImageToViewRect(imageRect).IsEmpty()) return true;
  // Fetched before the preview runs, because PreviewArea needs its zoom; afterwards it is dropped
  // unless it still is the preview's copy, and the full image is used instead.
  ImageProxy proxy = ProxyForView(*document_, zoom_);
  if (TPreviewDialogLink* preview = document_->PreviewDialog()) {
    // The live preview computes the piece first; while it is busy the piece
    // stays dirty for a later pass.
    FailureFrame frame;
    if (!frame.Try([&] {
          preview->PreviewArea(this, ImageToViewRect(imageRect), bool(proxy), proxy ? proxy.zoom : zoom_);
        }) &&
        frame.CatchError(kBackgroundInterruptedError)) {
      frame.Pop();
      return false;
    }
    frame.Pop();
    if (proxy && document_->PreviewCopy() != proxy.image) proxy = ImageProxy();
  }
  if (showsTargetsOnly_) return true;
  // The composite tiles about to be drawn are built now, in a build that
  // user input interrupts (the piece is then drawn on a later pass).
  TLayeredImage* image = document_->GetLayeredImage();
  if (image == nullptr) return true;
  if (!proxy) return image->EnsureCompositeTileEx(imageRect);
  const LongRect proxyRect = proxy.ProxyRectFor(imageRect);
  if (proxyRect.IsEmpty()) return image->EnsureCompositeTileEx(imageRect);
  if (proxy.image->NeedsComposite(false)) {
    PlaneRef first;
    proxy.image->GetFirstChannelRef(first);
    TTileIterator tiles;
    if (first) tiles.InitOnPlane(first.Get(), proxyRect, false);
    TilePiece piece;
    while (first && tiles.Next(piece))
      if (!proxy.image->EnsureCompositeTileEx(piece.rect)) return false;
  }
  // The proxy may cover less than the piece. If it covers columns 0 to 100 of a piece 101 wide,
  // the last column is a band that is built from the full image.
  TRectDifference bands;
  bands.Construct(proxy.ImageAreaOf(proxyRect), imageRect);
  LongRect band;
  while (bands.Next(band))
    if (!image->EnsureCompositeTileEx(band)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// The idle drawing pass

namespace {

// Not owned here. It must be set to null before the view is destroyed, since every search for dirt
// reads it first.
TRasterView* gFilterPreviewView = nullptr;

bool HasDirt(TRasterView* view) {
  return view != nullptr && view->DirtyRegion() != nullptr && !view->DirtyRegion()->IsEmpty();
}

TRasterView* NextDirtyView() {
  if (HasDirt(gFilterPreviewView)) return gFilterPreviewView;
  const WindowServices& services = GetWindowServices();
  if (!services.firstDocumentWindow) return nullptr;
  for (TWindow* window = services.firstDocumentWindow(); window != nullptr;
       window = services.nextDocumentWindow ? services.nextDocumentWindow(window) : nullptr) {
    // Must precede the static_cast, which does no check of its own.
    if (!IsImageWindow(window)) continue;
    TRasterView* view = static_cast<TImageWindow*>(window)->RasterView();
    if (HasDirt(view)) return view;
  }
  return nullptr;
}

// One step: answers false when the pass must end.
bool DrawOneDirtyPiece() {
  TRasterView* view = NextDirtyView();
  if (view == nullptr) {
    if (gApplication != nullptr) gApplication->SetIdleFrequency(kNeverIdle);
    return false;
  }
  // Only a step that drew a piece and left more to draw keeps the view
  // waiting for its first whole drawing.
  bool waitGoesOn = false;
  // The destructor covers every exit below, failures included. It reads the flag by reference, so
  // the value at the moment of leaving counts.
  struct EndWait {
    TRasterView* view;
    const bool& goesOn;
    ~EndWait() {
      if (!goesOn) view->SetDrawnOnce();
    }
  } endWait{view, waitGoesOn};
  TOffsetRegion& dirty = *view->DirtyRegion();
  // The dirt is discarded because NextDirtyView would otherwise keep choosing this view and hold
  // up those behind it.
  if (!view->IsVisibleInTree() || !view->FocusDrawing()) {
    dirty.SetEmpty();
    return false;
  }
  dirty.SetOrigin(RegionOriginFor(*view));
  PortRegion* visible = NewPortRegionOrFail();
  const LongRect shown = view->GetVisibleRect().OffsetBackCopy(dirty.Origin());
  SetPortRegionToRect(visible, shown.ToShortRect());
  // Dirt scrolled out of sight is dropped. If nothing remains, the step skips the rendering and
  // still answers true, so the next view gets its turn.
  dirty.SectRegion(visible);
  DisposePortRegion(visible);
  if (!dirty.IsEmpty()) {
    // A changed display makes the whole image dirty and ends the pass; its pieces are drawn from
    // the next pass on.
    if (view->PrepareDisplay(false, false)) {
      view->InvalidateImage();
      waitGoesOn = view->FirstDrawingMayGoOn(GetTicks());
      return false;
    }
    PortRegion* piece = NewPortRegionOrFail();
    bool ok = true;
    FailureFrame frame;
    frame.Try([&] {
      view->NextDirtyTilePiece(dirty, piece);
      const LongPoint origin = dirty.Origin(), offset = view->GetLongOffset();
      const LongRect box = LongRect::FromShortRect(piece->box).OffsetCopy(origin);
      if (box.IsEmpty()) {
        dirty.SetEmpty();
        return;
      }
      if (!view->DrawDirtyPiece(box.OffsetBackCopy(offset).ToShortRect())) {
        ok = false;
        return;
      }
      ForEachRegionRect(piece, [&](const ShortRect& r) {
        view->RenderRect(LongRect::FromShortRect(r).OffsetCopy(origin).OffsetBackCopy(offset).ToShortRect());
      });
      // Removed only after rendering, so an interrupted piece stays dirty. The box lies within the
      // rectangle the piece was cut from, so it holds no dirt that the piece lacked.
      dirty.DiffRect(box);
    });
    DisposePortRegion(piece);
    frame.Pop();
    if (!ok) return false;
  }
  if (dirty.IsEmpty())
    view->DrawSelectionOutline(false);
  else
    waitGoesOn = view->FirstDrawingMayGoOn(GetTicks());
  return true;
}

}  // namespace

// Without cursor tracking one piece is drawn per call. Otherwise, if pieces end 4, 9 and 13 ticks
// after the start, the pass stops after the third.
void RunIncrementalRedraw() {
  const uint32_t start = GetTicks();
  const bool front = gApplication == nullptr || gApplication->WantsCursorTracking();
  while (DrawOneDirtyPiece()) {
    if (!front || GetTicks() - start >= kIdleDrawTicks) break;
  }
}

void SetFilterPreviewView(TRasterView* view) { gFilterPreviewView = view; }
TRasterView* FilterPreviewView() { return gFilterPreviewView; }

bool ImageDrawingPending() { return NextDirtyView() != nullptr; }

// Looks only at the view that would be drawn next; a window behind it that awaits its first
// drawing doesn't count.
bool FirstDrawingPending() {
  if (gApplication == nullptr || gApplication->IsModal()) return false;
  TRasterView* view = NextDirtyView();
  return view != nullptr && !view->DrawnOnce() && view->Document() != nullptr &&
         view->Document()->PreviewDialog() == nullptr;
}

void ForEachImageView(const std::function<void(TRasterView* view)>& visit) {
  if (gApplication == nullptr) return;
  const TObjectList& documents = gApplication->Documents();
  // The list counts from 1, and its size is read again on each turn.
  for (int32_t i = 1; i <= documents.GetSize(); ++i) {
    auto* document = dynamic_cast<TBaseDocument*>(documents.At(i));
    if (document == nullptr) continue;
    document->EachView([&](TView* view) {
      if (IsRasterView(view)) visit(static_cast<TRasterView*>(view));
    });
  }
}
