/*
 * Pairs each GDI region with a record holding its bounding box and a size word. Operations change
 * the GDI region first and then call RefreshPortRegion, because the rectangle clipping reads the
 * stored box and does not ask GDI. The drawing, invalidating and clipping functions work on the
 * current port and do nothing when there is none. Invalidation also needs a window, and painting a
 * device context.
 */
#include "toolbox/PortRegion.h"

#include "platform/gdi/Gdi.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/PortServices.h"

void RefreshPortRegion(PortRegion* region) {
  RECT box{};
  const int kind = GetRgnBox(region->region, &box);
  // An empty region counts as rectangular, as does a failed query, which leaves the box all zeros.
  region->size = kind == COMPLEXREGION ? kComplexRegionSize : kRectRegionSize;
  region->box = {int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
}

PortRegion* NewPortRegion() {
  HRGN gdi = CreateRectRgn(0, 0, 0, 0);
  if (gdi == nullptr) return nullptr;
  auto* region = new (std::nothrow) PortRegion;
  if (region == nullptr) {
    // Nothing else holds the handle yet, so it would leak if the record could not be allocated.
    DeleteObject(gdi);
    return nullptr;
  }
  region->region = gdi;
  region->tag = kLiveRegionTag;
  return region;
}

PortRegion* NewPortRegionOrFail() {
  PortRegion* region = NewPortRegion();
  if (region == nullptr) RaiseFailure(kMemFullErr);
  return region;
}

void DisposePortRegion(PortRegion* region) {
  if (region == nullptr) return;
  region->tag = 0;
  DeleteObject(region->region);
  delete region;
}

PortRegion* ReleasePortRegion(PortRegion* region) {
  if (region == nullptr || region->tag != kLiveRegionTag) return region;
  DisposePortRegion(region);
  return nullptr;
}

bool IsPortRegionEmpty(const PortRegion* region) {
  // Asks GDI for the region's kind, so the answer does not depend on the stored box.
  RECT box;
  return GetRgnBox(region->region, &box) == NULLREGION;
}

void SetPortRegionToRect(PortRegion* region, const ShortRect& rect) {
  SetRectRgn(region->region, rect.left, rect.top, rect.right, rect.bottom);
  RefreshPortRegion(region);
  region->size = kRectRegionSize;
}

void SetRegionToInsetBox(PortRegion* region, int16_t dh, int16_t dv) {
  const ShortRect box = region->box;
  // Works from the bounding box, so a complex region becomes a plain rectangle. A box from 0 to
  // 100 inset by 10 runs from 10 to 90; negative amounts enlarge it.
  SetRectRgn(region->region, box.left + dh, box.top + dv, box.right - dh, box.bottom - dv);
  RefreshPortRegion(region);
}

void ClearPortRegion(PortRegion* region) {
  SetRectRgn(region->region, 0, 0, 0, 0);
  RefreshPortRegion(region);
}

void OffsetPortRegion(PortRegion* region, int16_t dh, int16_t dv) {
  OffsetRgn(region->region, dh, dv);
  RefreshPortRegion(region);
}

void CopyPortRegion(const PortRegion* source, PortRegion* destination) {
  // Emptying the destination and then uniting it with the source leaves an exact copy. The two
  // must be different records, since clearing would otherwise empty the source as well.
  SetRectRgn(destination->region, 0, 0, 0, 0);
  CombineRgn(destination->region, destination->region, source->region, RGN_OR);
  RefreshPortRegion(destination);
}

void UnitePortRegions(const PortRegion* a, const PortRegion* b, PortRegion* result) {
  CombineRgn(result->region, a->region, b->region, RGN_OR);
  RefreshPortRegion(result);
}

void IntersectPortRegions(const PortRegion* a, const PortRegion* b, PortRegion* result) {
  // The result may be one of the operands; the clipping functions below rely on this to cut a
  // region in place.
  CombineRgn(result->region, a->region, b->region, RGN_AND);
  RefreshPortRegion(result);
}

void SubtractPortRegions(const PortRegion* a, const PortRegion* b, PortRegion* result) {
  // Order matters: what remains is the part of a outside b.
  CombineRgn(result->region, a->region, b->region, RGN_DIFF);
  RefreshPortRegion(result);
}

bool IsPointInPortRegion(uint32_t point, const PortRegion* region) {
  if (region == nullptr) return false;
  const ShortPoint p = ShortPoint::FromPacked(point);
  return PtInRegion(region->region, p.h, p.v) != FALSE;
}

bool DoesRectMeetRegion(const ShortRect& rect, const PortRegion* region) {
  // Tests the true shape through a temporary region, so a rectangle lying in a hole does not meet
  // it. Right and bottom edges are exclusive, so merely touching does not count either.
  HRGN probe = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
  const bool meets = CombineRgn(probe, probe, region->region, RGN_AND) != NULLREGION;
  DeleteObject(probe);
  return meets;
}

void FillPortRegionWithPattern(const PortRegion* region, const PortPattern& pattern) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels->dc == nullptr) return;
  HBRUSH brush = NewPortPatternBrush(pattern);
  FillRgn(port->pixels->dc, region->region, brush);
  // The brush is made for this call alone and would leak with each fill if kept.
  DeleteObject(brush);
}

void FramePortRegion(const PortRegion* region) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels->dc == nullptr || port->penBrush == nullptr) return;
  // penWidth sets the thickness of vertical strokes and penHeight that of horizontal ones. The
  // brush stays the port's and is not deleted.
  FrameRgn(port->pixels->dc, region->region, port->penBrush, port->penWidth, port->penHeight);
}

void InvalidatePortRegion(PortRegion* region) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels->window == nullptr) return;
  const ShortRect& r = port->portRect;
  // Window coordinates start at the port rectangle's corner: with left at 100, a region at 120
  // moves to 20. The service gets the region itself, not a copy, and the shift is undone
  // afterwards, so the stored box stays right without a refresh.
  OffsetRgn(region->region, -r.left, -r.top);
  if (DrawingPortServices().invalidateRegion)
    DrawingPortServices().invalidateRegion(port->pixels->window, region->region);
  OffsetRgn(region->region, r.left, r.top);
}

void InvalidatePortShortRect(const ShortRect& rect) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels->window == nullptr) return;
  const ShortRect& o = port->portRect;
  // The same shift as for regions, made on a separate rectangle so the caller's stays unchanged.
  const RECT r{rect.left - o.left, rect.top - o.top, rect.right - o.left, rect.bottom - o.top};
  if (DrawingPortServices().invalidateRect)
    DrawingPortServices().invalidateRect(port->pixels->window, &r);
}

void ClipRectToPortRegions(ShortRect& rect) {
  const DrawingPort* port = GetCurrentPort();
  if (port == nullptr) return;
  // Only bounding boxes are compared, so with a complex region the result can still cover points
  // outside it.
  if (port->clipRegion != nullptr) IntersectShortRects(rect, port->clipRegion->box, rect);
  if (port->visibleRegion != nullptr) IntersectShortRects(rect, port->visibleRegion->box, rect);
}

void ClipRegionToPortVisible(PortRegion* region) {
  const DrawingPort* port = GetCurrentPort();
  if (port == nullptr || region == nullptr) return;
  if (port->visibleRegion != nullptr) IntersectPortRegions(region, port->visibleRegion, region);
}

void ClipRegionToPortRegions(PortRegion* region) {
  const DrawingPort* port = GetCurrentPort();
  if (port == nullptr || region == nullptr) return;
  // A missing clip region restricts nothing; the visible region is still applied afterwards.
  if (port->clipRegion != nullptr) IntersectPortRegions(region, port->clipRegion, region);
  ClipRegionToPortVisible(region);
}
