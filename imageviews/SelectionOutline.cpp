// The selection outline of the image views: the marching ants, taking them
// off the screen, showing and hiding them, and the feedback outlines of the
// tools through the view's outline caches.
#include "imageviews/SelectionOutline.h"

#include <algorithm>
#include <new>
#include <vector>

#include "framework/application/Application.h"
#include "framework/objects/RowBuffer.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/DisplaySuite.h"
#include "pixels/OffsetRegion.h"
#include "appframe/MainFrame.h"
#include "toolbox/DisplayConversion.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ProgressPolling.h"
#include "framework/application/ResourceGetters.h"
#include "imagedata/VMStartup.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/Ticks.h"
#include "imageviews/OutlineCaches.h"
#include "imageviews/RasterView.h"

namespace {

// Both sets are filled together, at the latest by the first OutlinePatterns call.
AntsPatternSet gOrdinary{};
AntsPatternSet gWeak{};
bool gPatternsLoaded = false;

// What the shared edge bitmap was made for.
struct EdgeBitmap {
  // These fields are the key of the bits in gEdgeBits. DrawOutlinePhase compares them all before
  // reusing the bitmap; the pointers are only compared, never followed.
  bool valid = false;
  const TImageDocument* document = nullptr;
  const TTiledPlane* plane = nullptr;
  // Catches a plane edited in place, whose pointer stays the same.
  int32_t planeChanges = 0;
  LongRect planeBounds;
  ZoomFactor zoom = 0;
  LongRect visible;
  bool weak = false;
};
EdgeBitmap gEdges;
// The edge bitmap's memory, which only grows.
std::vector<uint8_t> gEdgeBits;

void FillSet(AntsPatternSet& set, int16_t id) {
  for (int16_t n = 1; n <= kOutlinePhases; ++n) GetIndexedResourceInAppModule(set[size_t(n - 1)].data(), id, n);
  for (size_t i = 0; i < size_t(kOutlinePhases); ++i) {
    const AntsPattern& now = set[i];
    // Adding 7 before the modulo steps back one phase without going negative: phase 0 is paired
    // with phase 7, so the cycle closes.
    const AntsPattern& before = set[(i + kOutlinePhases - 1) % kOutlinePhases];
    // A row going from 0xF0 to 0x78 stores 0x88, and 0xF0 XOR 0x88 gives 0x78 again.
    for (size_t r = 0; r < 8; ++r) set[8 + i][r] = uint8_t(now[r] ^ before[r]);
  }
}

bool ProgramInFront() { return ApplicationIsActiveFlag(); }

bool GrowEdgeBitmap(int32_t bytes) {
  if (int32_t(gEdgeBits.size()) >= bytes) return true;
  // The key is dropped before the resize, so bits made for an earlier view are not reused whether
  // or not the memory is found.
  gEdges.valid = false;
  try {
    gEdgeBits.resize(size_t(bytes));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void LoadOutlinePatterns() {
  FillSet(gOrdinary, kOrdinaryOutlinePatterns);
  FillSet(gWeak, kWeakOutlinePatterns);
  gPatternsLoaded = true;
}

const AntsPatternSet& OutlinePatterns(bool weak) {
  if (!gPatternsLoaded) LoadOutlinePatterns();
  return weak ? gWeak : gOrdinary;
}

void ForgetOutlineEdges() { gEdges.valid = false; }

// ---------------------------------------------------------------------------
// The view's outline

bool TRasterView::GetOutlineBounds(LongRect& rect) {
  // The result only tells whether a mask is needed. False comes back both for a plain rectangle
  // and for no selection at all, so callers must also test the rectangle for emptiness.
  rect = {};
  if (document_ == nullptr) return false;
  PlaneRef plane;
  LongRect bounds, clipped;
  bool isFull = true;
  document_->GetOutlinedSelection(plane, bounds, clipped, isFull);
  if (!plane || clipped.IsEmpty()) return false;
  rect = ImageToViewRect(clipped);
  return !isFull;
}

void TRasterView::DrawSelectionOutline(bool advance) {
  // Ants appear only on the active view of the program in front, and not while part of the view
  // still waits to be redrawn.
  if (this != ActiveImageView() || edgesHidden_ || !ProgramInFront()) return;
  if (dirty_ != nullptr && !dirty_->IsEmpty()) return;
  DrawOutlinePhase(advance);
}

void TRasterView::BlinkMarquee() {
  const uint32_t now = GetTicks();
  // The signed difference keeps the test right when the tick counter wraps: with the next tick at
  // 5 and now at 0xFFFFFFFE the difference is -7, so it is still too early.
  if (int32_t(now - nextOutlineTick_) < 0) return;
  // Counted from now and not from the missed tick, so a late call is not followed by a burst of
  // phases.
  nextOutlineTick_ = now + kOutlinePeriodTicks;
  outlinePhase_ = int16_t((outlinePhase_ + 1) % kOutlinePhases);
  DrawSelectionOutline(true);
}

void TRasterView::DrawOutlinePhase(bool advance) {
  // Nothing is drawn while a progress poll dispatches an event. The flag turns the next call into
  // a full drawing, since a difference pattern is right only over the phase directly before it.
  if (IsProgressDispatchingEvent()) {
    outlinePending_ = true;
    return;
  }
  if (outlinePending_) {
    outlinePending_ = false;
    advance = false;
  }
  LongRect bounds;
  const bool needsMask = GetOutlineBounds(bounds);
  // The focus has to be set before the colours are read below, so that they are saved from and
  // restored to this view's port.
  if (bounds.IsEmpty() || !IsVisibleInTree() || !FocusDrawing()) return;
  const size_t phase = size_t(outlinePhase_);
  const LongPoint offset = GetLongOffset();
  const AntsPatternSet& ordinary = OutlinePatterns(false);
  // The ants are black and white whatever colours the port has.
  struct Colours {
    Rgb48Color fore, back;
    Colours() {
      GetPortForeRGB(fore);
      GetPortBackRGB(back);
      SetPortForeIndexed(kBlackColorNumber);
      SetPortBackIndexed(kWhiteColorNumber);
    }
    // Runs on each way out of the function, the early returns included.
    ~Colours() {
      SetPortForeRGB(fore);
      SetPortBackRGB(back);
    }
  } colours;

  if (!needsMask) {
    // A plain rectangle: its frame drawn with the pattern.
    ResetPortPen();
    // An advance applies entry 8 + phase, the change from the phase already on the screen;
    // otherwise the phase's own pattern is drawn whole.
    if (advance) {
      SetPortPenMode(10);
      SetPortPenPattern(ordinary[8 + phase]);
    } else {
      SetPortPenPattern(ordinary[phase]);
    }
    FrameShortRect(bounds.OffsetBackCopy(offset).ToShortRect());
    ResetPortPen();
    // Only a full drawing goes on to the outline caches; an advance leaves them alone.
    if (!advance && caches_) caches_->DrawRectEdges(bounds);
    return;
  }

  // Limits the edge bitmap to the part of the selection that is on the screen.
  const LongRect visible = GetVisibleRect().Intersect(bounds);
  if (visible.IsEmpty()) return;
  // Drawing the ants is best done or skipped: a failure only skips the phase.
  IgnoreFailure([&] {
    PlaneRef plane;
    LongRect planeBounds, clipped;
    bool isFull = true;
    // Asked again because GetOutlineBounds hands back only the rectangle. The local reference
    // holds the plane while it is sampled.
    document_->GetOutlinedSelection(plane, planeBounds, clipped, isFull);
    if (!plane) return;
    const bool weak = document_->OutlinedSelectionIsEmpty();
    const bool same = gEdges.valid && gEdges.document == document_ && gEdges.plane == plane.Get() &&
                      gEdges.planeChanges == plane->ChangeCount() && gEdges.planeBounds == planeBounds &&
                      gEdges.zoom == zoom_ && gEdges.visible == visible && gEdges.weak == weak;
    const MaskOutlinePass pass{plane.Get(), clipped, weak, zoom_, visible, offset, outlinePhase_, advance, !same};
    // Dropped before the bits are overwritten: if the pass fails halfway, the old key must not
    // vouch for a half-made bitmap. The new key is stored only after the pass has succeeded.
    if (!same) gEdges.valid = false;
    const bool drawn = DrawMaskOutline(pass, [&](const PortPixelRecord& edges) {
      if (caches_) caches_->DrawOver(visible, edges);
    });
    if (drawn && !same)
      gEdges = EdgeBitmap{true, document_, plane.Get(), plane->ChangeCount(), planeBounds, zoom_, visible, weak};
  });
}

// Works in two steps: the plane is sampled into the shared 1-bit bitmap if a remake is asked for,
// then that bitmap is transferred to the port through the phase's patterns. An empty area, missing
// memory or a busy row buffer gives false before anything is drawn.
bool DrawMaskOutline(const MaskOutlinePass& pass, const std::function<void(const PortPixelRecord& edges)>& drawn) {
  const int32_t width = pass.visible.right - pass.visible.left, height = pass.visible.bottom - pass.visible.top;
  if (width <= 0 || height <= 0) return false;
  // Rows are padded to 32 bits: a width of 33 gives 64 / 32 * 4 = 8 bytes.
  const int32_t rowBytes = ((width + 31) / 32) * 4;
  if (!GrowEdgeBitmap(rowBytes * (height + 1))) return false;
  // The band needs at least one whole row in the row buffer, and the buffer must be free before it
  // is locked below.
  if (IsRowBufferBusy() || int32_t(RowBufferSize()) < rowBytes) return false;
  // 1-bit records over the edge bitmap and the row buffer; the transfers may
  // attach drawing objects to them, which go when they do.
  struct Records {
    PortPixelRecord edges, band;
    ~Records() {
      ReleasePortPixelsGdiObjects(&edges);
      ReleasePortPixelsGdiObjects(&band);
    }
  } records;
  PortPixelRecord& edges = records.edges;
  edges.baseAddress = gEdgeBits.data();
  edges.rowBytes = uint16_t(rowBytes);
  // The bounds start at (0, 0) while the plane is sampled; they are moved to the place in the port
  // just before the transfer.
  edges.bounds = {0, 0, int16_t(height), int16_t(width)};
  edges.pixelSize = 1;
  // The plane sampled at the view's zoom: samples on the selection's edge
  // become set bits.
  if (pass.remake)
    DrawPlaneIntoPortPixels(&edges, pass.visible, pass.plane, pass.weak ? 1 : 0, pass.source, ZoomFactor(-pass.zoom));
  const AntsPatternSet& set = OutlinePatterns(pass.weak);
  const size_t phase = size_t(pass.phase);
  TRowBufferLock rows;
  PortPixelRecord& band = records.band;
  band.baseAddress = rows.Buffer();
  band.rowBytes = uint16_t(rowBytes);
  band.pixelSize = 1;
  // At most 16 rows, fewer when the buffer is small: with 80 bytes a row, 800 bytes of buffer give
  // 10 rows. The check above ensures at least one.
  const int16_t bandRows = int16_t(std::min<size_t>(16, RowBufferSize() / size_t(rowBytes)));
  band.bounds = {0, 0, bandRows, int16_t(width)};
  edges.bounds = pass.visible.OffsetBackCopy(pass.portOffset).ToShortRect();
  disp::DrawPatternedMask::Call(&edges, &band, set[phase].data(), set[8 + phase].data(), pass.advance ? 1 : 0);
  // The record may be used only during the call, as its drawing objects are released on return.
  if (!pass.advance && drawn) drawn(edges);
  return true;
}

// Takes the ants off by having the image under them redrawn, at once or with the next update of
// the dirty area. A changed image rectangle limits the work to its surroundings.
void TRasterView::DrawSelectionEdges(bool now, const LongRect* changedImageRect) {
  LongRect bounds;
  const bool needsMask = GetOutlineBounds(bounds);
  if (bounds.IsEmpty() || edgesHidden_ || !ProgramInFront() || !IsVisibleInTree() || dirty_ == nullptr) return;
  if (changedImageRect != nullptr) {
    LongRect changed = ImageToViewRect(*changedImageRect);
    // Two units wider on each side, so that edges just outside the changed area are included.
    changed.Inset(-2, -2);
    bounds = bounds.Intersect(changed);
    if (bounds.IsEmpty()) return;
  }
  TOffsetRegion* region = NewOffsetRegionTemp();
  struct Free {
    TOffsetRegion* region;
    ~Free() { region->Free(); }
  } freeIt{region};
  region->SetOrigin(GetVisibleRect().Corner(0));
  region->SetRect(bounds);
  // A plain rectangle needs only its border, one unit wide: a 10 x 10 rectangle less its 8 x 8
  // inside leaves 36 units. A mask selection keeps the whole bounds, since its edge may run
  // anywhere in them.
  if (!needsMask) {
    LongRect inside = bounds;
    inside.Inset(1, 1);
    if (!inside.IsEmpty()) region->DiffRect(inside);
  }
  if (now) {
    // The area is about to be drawn here, so it leaves the dirty region and is not drawn a second
    // time. Regions are brought to a common origin before they are combined.
    dirty_->SetOrigin(region->Origin());
    dirty_->DiffOffsetRegion(*region);
    region->SetOrigin(GetVisibleRect().Corner(0));
    LongRect shown = GetVisibleRect();
    LongRect inRegion = shown;
    region->BoundsInRect(inRegion);
    if (inRegion.IsEmpty() || !FocusDrawing()) return;
    TOffsetRegion* visiblePart = NewOffsetRegionTemp();
    struct FreePart {
      TOffsetRegion* region;
      ~FreePart() { region->Free(); }
    } freePart{visiblePart};
    visiblePart->SetOrigin(region->Origin());
    visiblePart->SetRect(shown);
    region->SectRegion(visiblePart->Region());
    if (region->IsEmpty()) return;
    // When the display preparation returns true, the whole image is invalidated in place of
    // drawing this region.
    if (PrepareDisplay(false, false)) {
      InvalidateImage();
      return;
    }
    DrawRegionNow(*region);
    return;
  }
  dirty_->SetOrigin(region->Origin());
  dirty_->UnionOffsetRegion(*region);
  // Asks for idle time without delay, so the enlarged dirty area does not wait.
  if (gApplication != nullptr) gApplication->SetIdleFrequency(0);
}

// Returns whether the edges were shown before, so a caller can put the state back.
bool TRasterView::ShowSelectionEdges(bool show, bool now) {
  const bool wasShown = !edgesHidden_;
  if (show == wasShown) return wasShown;
  if (show) {
    // The flag is cleared first, because DrawSelectionOutline does nothing while the edges are
    // hidden.
    edgesHidden_ = false;
    DrawSelectionOutline(false);
  } else {
    // Here the order is reversed: DrawSelectionEdges also returns at once when the flag is set,
    // and the ants would stay on the screen.
    DrawSelectionEdges(now, nullptr);
    edgesHidden_ = true;
  }
  return wasShown;
}

void TRasterView::SetFeedbackMask(const ShapeRef& shape) {
  if (caches_) caches_->SetSecondSource(shape);
}

// Both sources are emptied, but the caches object itself stays for later use.
void TRasterView::ReleaseOutlineCaches() {
  if (!caches_) return;
  caches_->SetSecondSource(ShapeRef());
  caches_->SetFirstSource(ShapeRef());
}

// ---------------------------------------------------------------------------

int32_t MaskBufferBytes(const ShortRect& rect) {
  // Reversed edges count as zero. A 640 x 480 rectangle gives 80 bytes a row and 80 * 481 = 38480
  // bytes.
  const int32_t width = std::max(int32_t(rect.right) - rect.left, int32_t(0));
  const int32_t height = std::max(int32_t(rect.bottom) - rect.top, int32_t(0));
  return ((width + 31) / 32) * 4 * (height + 1);
}

// Takes the largest byte count of the devices one by one, not of their combined area; 0 when there
// is no device.
int32_t LargestScreenMaskBytes() {
  int32_t largest = 0;
  for (const ScreenDevice* device = FirstScreenDevice(); device != nullptr; device = NextScreenDevice(device))
    largest = std::max(largest, MaskBufferBytes(device->rect));
  return largest;
}

void InstallSelectionOutlineServices() {
  GetVMStartupServices().screenMaskBytes = LargestScreenMaskBytes;
  ImageViewServices& services = GetImageViewServices();
  // Copied into each callback, since they are called long after this function has returned.
  auto raster = [](TView* view) { return IsRasterView(view) ? static_cast<TRasterView*>(view) : nullptr; };
  services.drawSelectionEdges = [raster](TView* view, const LongRect& rect) {
    if (TRasterView* v = raster(view)) v->DrawSelectionEdges(true, &rect);
  };
  services.refreshOutline = [raster](TView* view) {
    // Forgotten first, so that the drawing that follows samples the plane anew even if the key
    // would still match.
    ForgetOutlineEdges();
    if (TRasterView* v = raster(view)) v->DrawSelectionOutline(false);
  };
  services.showSelectionEdges = [raster](TView* view, bool show, bool now) {
    if (TRasterView* v = raster(view)) v->ShowSelectionEdges(show, now);
  };
  services.blinkMarquee = [raster](TView* view) {
    if (TRasterView* v = raster(view)) v->BlinkMarquee();
  };
}
