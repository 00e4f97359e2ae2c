/*
 * Tracks a palette or a torn-off panel with an XOR outline on the desktop and reports where it was
 * let go. DragOutline polls the mouse, gets a snap offset from ComputeSnap and a drop target from
 * FindDropPalette, and moves the outline regions; it leaves the windows themselves alone, so the
 * caller applies the result. ComputeSnap tries the other palettes through SnapToPalettes before
 * the edges of the client area. kNoOffset means "no snap" throughout and must be tested for before
 * any adding. Because drawing is XOR, each outline has to be drawn a second time, in exactly the
 * same state, to disappear.
 */
#include "imageviews/palettes/PaletteDrag.h"

#include <cstdlib>
#include <functional>

#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "appframe/ScreenAreas.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortRegion.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

constexpr int16_t kXorPenMode = 10;
constexpr int16_t kLimitInset = 4;
constexpr int16_t kAreaInset = 2;

std::function<void()> gDragStep;

// The frame window (outer window) of a palette.
HWND OuterWindow(TFloatPalette* palette) {
  // The port window may be a child of the frame window; without a parent it is the outer window
  // itself.
  HWND port = palette != nullptr ? palette->PortWindow() : nullptr;
  if (port == nullptr) return nullptr;
  HWND parent = GetParent(port);
  return parent != nullptr ? parent : port;
}

TFloatPalette* PaletteOfWindow(HWND window) {
  // A hit may land on a nested child window, so the parents are climbed until one is a palette's
  // outer window.
  for (HWND w = window; w != nullptr; w = GetParent(w))
    for (TFloatPalette* palette : FloatingPalettes())
      if (OuterWindow(palette) == w) return palette;
  return nullptr;
}

bool IsPaletteShownOnScreen(TFloatPalette* palette) {
  HWND outer = OuterWindow(palette);
  // Both the palette's own flag and the system's visibility must agree.
  return palette->IsShown() && outer != nullptr && IsWindowVisible(outer);
}

ShortPoint Cursor() {
  POINT p{};
  GetCursorPos(&p);
  // ShortPoint takes the vertical coordinate first, unlike POINT.
  return {int16_t(p.y), int16_t(p.x)};
}

ShortRect RegionBox(const PortRegion* region) { return region->box; }

// Drawing over the whole desktop with the XOR outline pen.
class DesktopOutlinePen {
 public:
  DesktopOutlinePen() : saved_(GetCurrentPort()) {
    // The desktop port has to be current before the pen state is saved, as the pen calls work on
    // the current port. The destructor goes the opposite way: pen first, then port. This lets
    // HighlightDropTarget use a pen of its own inside DragOutline without disturbing the outer
    // one.
    SetCurrentPort(GetDesktopPort());
    SavePortPenState(pen_);
    ResetPortPen();
    SetPortPenMode(kXorPenMode);
    SetPortPenPattern(OutlinePattern(5));
  }
  ~DesktopOutlinePen() {
    RestorePortPenState(pen_);
    SetCurrentPort(saved_);
  }
  DesktopOutlinePen(const DesktopOutlinePen&) = delete;
  DesktopOutlinePen& operator=(const DesktopOutlinePen&) = delete;

 private:
  DrawingPort* saved_;
  PenState pen_;
};

void DrawOutline(const PortRegion* region) {
  if (region != nullptr) FramePortRegion(region);
}

bool Near(int32_t distance) { return std::abs(distance) <= kSnapDistance; }

}  // namespace

void SetPaletteDragStep(std::function<void()> step) { gDragStep = std::move(step); }
void RunPaletteDragStep() {
  if (gDragStep) gDragStep();
}

// The caller owns the region and has to dispose of it; DragOutline moves it but does not free it.
PortRegion* NewWindowOutlineRegion(TFloatPalette* palette) {
  PortRegion* region = NewPortRegionOrFail();
  SetPortRegionToRect(region, palette->OuterFrame().ToShortRect());
  return region;
}

TFloatPalette* FindDropPalette(ShortPoint point) {
  TFloatPalette* palette = PaletteOfWindow(WindowFromPoint({point.h, point.v}));
  if (palette == nullptr || !IsPaletteShownOnScreen(palette) || !palette->CanAcceptPanel()) return nullptr;
  return palette;
}

void HighlightDropTarget(TFloatPalette* palette) {
  if (palette == nullptr) return;
  LongRect frame;
  if (TPalettePanel* front = palette->GetFrontPanel()) {
    // The front panel's frame is relative to the palette, so the palette's location is added to
    // get screen coordinates for the desktop port.
    frame = front->GetFrame().OffsetCopy(palette->GetLocation());
  } else {
    frame = palette->GetFrame();
  }
  PortRegion* region = NewPortRegionOrFail();
  SetPortRegionToRect(region, frame.ToShortRect());
  DesktopOutlinePen pen;
  SetPortPenSize(2, 2);
  FramePortRegion(region);
  DisposePortRegion(region);
}

// Rectangle a moves, b stays. Side by side is tried first, then above or below, each with a step
// of one pixel: with b's right at 100 and a's left at 110 the horizontal offset is 101 - 110 = -9.
// The other axis then lines up matching edges if they are within 16, and otherwise stays at 0.
ShortPoint SnapRectToRect(const ShortRect& a, const ShortRect& b) {
  ShortPoint offset = kNoOffset;
  if (Near(b.right + 1 - a.left))
    offset.h = int16_t(b.right + 1 - a.left);
  else if (Near(b.left - 1 - a.right))
    offset.h = int16_t(b.left - 1 - a.right);
  // Real offsets here lie within 16 either way, so they cannot be mistaken for the -32768 of
  // kNoOffset.
  if (offset.h != kNoOffset.h) {
    if (Near(b.bottom - a.bottom))
      offset.v = int16_t(b.bottom - a.bottom);
    else if (Near(b.top - a.top))
      offset.v = int16_t(b.top - a.top);
    else
      offset.v = 0;
    return offset;
  }
  if (Near(b.bottom + 1 - a.top))
    offset.v = int16_t(b.bottom + 1 - a.top);
  else if (Near(b.top - 1 - a.bottom))
    offset.v = int16_t(b.top - 1 - a.bottom);
  else
    return kNoOffset;
  if (Near(b.left - a.left))
    offset.h = int16_t(b.left - a.left);
  else if (Near(b.right - a.right))
    offset.h = int16_t(b.right - a.right);
  else
    offset.h = 0;
  return offset;
}

ShortPoint SnapToPalettes(TFloatPalette* palette, const ShortRect& candidate, bool selfCounts) {
  ShortPoint best = kNoOffset;
  int32_t bestWeight = -1;
  // Front to back, so that of two equal weights the nearer palette wins.
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    TFloatPalette* other = nullptr;
    for (TFloatPalette* p : FloatingPalettes())
      if (OuterWindow(p) == w) other = p;
    if (other == nullptr || !IsPaletteShownOnScreen(other)) continue;
    if (other == palette && !selfCounts) continue;
    const ShortRect r = other->OuterFrame().ToShortRect();
    ShortRect grown = r;
    // Growing the palette by the snap distance lets a rectangle that is near but not touching
    // count as a meeting.
    InsetShortRect(grown, -kSnapDistance, -kSnapDistance);
    ShortRect meet;
    if (!IntersectShortRects(grown, candidate, meet)) continue;
    const int32_t weight = int32_t(meet.bottom - meet.top) * int32_t(meet.right - meet.left);
    if (weight <= bestWeight) continue;
    bestWeight = weight;
    // The palette with the largest common area decides alone. If none of its edges is near enough
    // the answer becomes kNoOffset, even when a palette with less area in common would have given
    // a snap.
    best = SnapRectToRect(candidate, r);
  }
  return best;
}

SnapResult ComputeSnap(TFloatPalette* palette, ShortPoint p, const ShortRect& start, bool selfCounts,
                       bool shiftHeld) {
  ShortRect area;
  GetMdiClientScreenRect(area);
  InsetShortRect(area, kAreaInset, kAreaInset);
  SnapResult result;
  ShortRect candidate = start;
  // Shift sends the rectangle to one edge of the area, chosen by where the pointer lies from the
  // centre. At 300 to the right and 50 down, the horizontal distance is larger, so the right edges
  // are brought together and the vertical position stays.
  if (shiftHeld) {
    result.offset = {0, 0};
    const int32_t dv = p.v - (area.top + area.bottom) / 2;
    const int32_t dh = p.h - (area.left + area.right) / 2;
    if (std::abs(dh) > std::abs(dv))
      result.offset.h = int16_t(dh > 0 ? area.right - candidate.right : area.left - candidate.left);
    else
      result.offset.v = int16_t(dv > 0 ? area.bottom - candidate.bottom : area.top - candidate.top);
    candidate.Offset(result.offset);
  }
  // With Shift the palettes are tested at the edge position, and their offset is added to the one
  // that led there.
  const ShortPoint s = SnapToPalettes(palette, candidate, selfCounts);
  if (s != kNoOffset) {
    result.kind = kPaletteSnap;
    result.offset = result.offset == kNoOffset ? s : result.offset.Add(s);
  }
  // Reached with no offset when neither Shift nor a palette gave one. Each axis is tested by
  // itself, so near a corner both are corrected; an axis with no near edge keeps 0.
  if (result.offset == kNoOffset) {
    bool found = false;
    ShortPoint offset{0, 0};
    if (Near(candidate.top - area.top)) {
      offset.v = int16_t(area.top - candidate.top);
      found = true;
    } else if (Near(candidate.bottom - area.bottom)) {
      offset.v = int16_t(area.bottom - candidate.bottom);
      found = true;
    }
    if (Near(candidate.left - area.left)) {
      offset.h = int16_t(area.left - candidate.left);
      found = true;
    } else if (Near(candidate.right - area.right)) {
      offset.h = int16_t(area.right - candidate.right);
      found = true;
    }
    if (found) {
      result.offset = offset;
      result.kind = kEdgeSnap;
    }
  }
  return result;
}

DragResult DragOutline(TFloatPalette* palette, ShortPoint start, PortRegion* windowOutline,
                       PortRegion* panelOutline, bool lookForDropTargets, bool selfIsSnapTarget,
                       bool topLimited) {
  ShortRect limit = GetDesktopRegion() != nullptr ? GetDesktopRegion()->box : GetDesktopPort()->portRect;
  InsetShortRect(limit, kLimitInset, kLimitInset);
  if (topLimited)
    limit.top = int16_t(limit.top + (start.v - RegionBox(windowOutline).top) - palette->ClientInset().v);
  // A tear-off begins over its own palette, so only the panel outline is drawn at first. The
  // window outline appears whenever there is no target.
  TFloatPalette* target = panelOutline != nullptr ? palette : nullptr;
  bool leftSelf = false;
  DesktopOutlinePen pen;
  auto drawAll = [&] {
    DrawOutline(panelOutline);
    if (target == nullptr) DrawOutline(windowOutline);
    // The own palette is framed as a target only after the pointer has left it once.
    if (target != nullptr && (target != palette || leftSelf)) HighlightDropTarget(target);
  };
  DrawOutline(panelOutline);
  if (target == nullptr) DrawOutline(windowOutline);
  bool drawnInside = true;
  bool moved = false;
  bool engaged = false;
  ShortPoint last = start;
  const ShortRect outlineBox = RegionBox(windowOutline);
  while (true) {
    RunPaletteDragStep();
    if (!IsMouseStillDown()) break;
    ShortPoint p = Cursor();
    ShortRect candidate = outlineBox;
    // Worked out from the starting box and not from the snapped outline, so snap offsets do not
    // add up from poll to poll.
    candidate.Offset({int16_t(p.v - start.v), int16_t(p.h - start.h)});
    const bool shift = QueryShiftKeyState();
    SnapResult snap;
    if (target != nullptr) {
      snap.kind = kPaletteSnap;
    } else {
      snap = ComputeSnap(palette, p, candidate, selfIsSnapTarget, shift);
      // A snap that would carry the pointer onto a palette able to take the panel is dropped.
      if (panelOutline != nullptr && snap.offset != kNoOffset && lookForDropTargets &&
          FindDropPalette(p.Add(snap.offset)) != nullptr)
        snap.offset = kNoOffset;
    }
    // The square is 0, 6 or 18 pixels for no snap, a palette and an edge. A palette 9 pixels away
    // does not catch the outline yet, but once engaged it holds as long as ComputeSnap finds an
    // offset, which reaches to 16.
    const int16_t square = int16_t(6 * snap.kind);
    const auto inSquare = [&](ShortPoint d) { return std::abs(d.v) <= square && std::abs(d.h) <= square; };
    // Once set this stays set. Until then no snap engages, so a palette already lying near another
    // does not jump at the press of the button.
    if (shift || !inSquare({int16_t(start.v - p.v), int16_t(start.h - p.h)})) moved = true;
    if (engaged) {
      if (snap.offset == kNoOffset)
        engaged = false;
      else
        p = p.Add(snap.offset);
    } else if ((shift || (snap.offset != kNoOffset && inSquare(snap.offset))) && moved &&
               snap.offset != kNoOffset) {
      engaged = true;
      p = p.Add(snap.offset);
    }
    if (p == last) continue;
    // Erases the old outline; it must come before the regions, target or leftSelf change, or the
    // second drawing would not match the first.
    if (drawnInside) drawAll();
    // The regions follow even outside the limit, where nothing is drawn, so they are in the right
    // place when the pointer comes back.
    OffsetPortRegion(windowOutline, int16_t(p.h - last.h), int16_t(p.v - last.v));
    if (panelOutline != nullptr) OffsetPortRegion(panelOutline, int16_t(p.h - last.h), int16_t(p.v - last.v));
    last = p;
    drawnInside = limit.ContainsPoint(p);
    if (!drawnInside) continue;
    TFloatPalette* now = panelOutline != nullptr && lookForDropTargets ? FindDropPalette(p) : nullptr;
    if (now != palette && panelOutline != nullptr) leftSelf = true;
    target = now;
    drawAll();
  }
  // Released outside the limit: nothing is drawn, so nothing needs erasing, and the offset stays
  // kNoOffset.
  if (!drawnInside) return {};
  drawAll();
  // The last point includes any engaged snap, so the offset leads to where the outline was last
  // drawn.
  return {{int16_t(last.v - start.v), int16_t(last.h - start.h)}, target};
}
