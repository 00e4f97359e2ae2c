/*
 * Paints and tracks a slice through RGB space, a strip for the component held fixed and a two-part
 * swatch, all from one shared CubeState. AxesOfCube decides which component runs across, which
 * runs up and which stays fixed; pixels, marker and point-to-colour conversion all go through it
 * and so agree. A drag moves only the marker and reports it by events. These views don't write
 * CubeState::current, so a handler has to read Marker(), turn it into a colour with
 * CubeColorAtPoint and store it.
 */
#include "color/CubeViews.h"

#include <algorithm>

#include "framework/controls/Control.h"
#include "framework/views/TrackingCommand.h"
#include "platform/gdi/Gdi.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShapeDrawing.h"

namespace {

constexpr CommandNumber kCubeTrackingCommand = 121;
constexpr int16_t kMarkerBefore = 5, kMarkerAfter = 6;

int16_t ClampLevel(int32_t value) { return int16_t(std::clamp(value, 0, 255)); }

COLORREF ShownColour(const TColorValue& colour) {
  const Rgb16 shown = colour.GetDisplayRGB16();
  return RGB(shown.r >> 8, shown.g >> 8, shown.b >> 8);
}

// Null when there is no current port or the port has no pixels; callers then skip their own
// painting.
HDC PortDC() {
  DrawingPort* port = GetCurrentPort();
  return port != nullptr && port->pixels != nullptr ? port->pixels->dc : nullptr;
}

}  // namespace

CubeState& TheCubeState() {
  static CubeState state;
  return state;
}

// Only the three axis codes have a slice. For kCubeNoAxis or another value the result is empty,
// which callers turn into white pixels, no marker and no tracking.
std::optional<CubeAxes> AxesOfCube(int16_t axis) {
  switch (axis) {
    case kCubeRedAxis: return CubeAxes{2, 1, 0};
    case kCubeGreenAxis: return CubeAxes{2, 0, 1};
    case kCubeBlueAxis: return CubeAxes{0, 1, 2};
    default: return std::nullopt;
  }
}

uint8_t LevelOf(const Levels8& levels, int component) {
  return component == 0 ? levels.r : component == 1 ? levels.g : levels.b;
}

// Changes its own copy, so the caller's triple stays as it was. An index other than 0 or 1 selects
// blue.
Levels8 WithLevel(Levels8 levels, int component, uint8_t value) {
  (component == 0 ? levels.r : component == 1 ? levels.g : levels.b) = value;
  return levels;
}

// Levels grow to the right and upwards, hence 255 - v. On the red axis v 55 and h 30 give green
// 200 and blue 30 with red kept; CubeMarkerOf turns that colour back into (55, 30).
Levels8 CubeColorAtPoint(int16_t axis, Levels8 current, int16_t v, int16_t h) {
  const auto axes = AxesOfCube(axis);
  if (!axes) return current;
  current = WithLevel(current, axes->horizontal, uint8_t(ClampLevel(h)));
  return WithLevel(current, axes->vertical, uint8_t(255 - ClampLevel(v)));
}

ShortPoint CubeMarkerOf(int16_t axis, Levels8 colour) {
  const auto axes = AxesOfCube(axis);
  if (!axes) return {};
  return {int16_t(255 - LevelOf(colour, axes->vertical)), int16_t(LevelOf(colour, axes->horizontal))};
}

// ---- Cross-section ----

void TCubeXSection::ComputePixels(uint8_t* buffer, const ShortRect& rect) {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  const CubeState& state = TheCubeState();
  const auto axes = AxesOfCube(state.axis);
  const Levels8 current = state.current.GetRGB8();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = buffer + size_t(y) * size_t(width) * 4;
    if (!axes) {
      std::fill_n(row, size_t(width) * 4, uint8_t(255));
      continue;
    }
    // The vertical level is constant along a row, so it is set once here. The clamps repeat the
    // edge colour where the view is larger than 256 pixels.
    Levels8 levels = WithLevel(current, axes->vertical, uint8_t(255 - ClampLevel(y)));
    for (int32_t x = 0; x < width; ++x) {
      levels = WithLevel(levels, axes->horizontal, uint8_t(ClampLevel(x)));
      uint8_t* p = row + size_t(x) * 4;
      p[0] = 0;
      p[1] = levels.r;
      p[2] = levels.g;
      p[3] = levels.b;
    }
  }
}

void TCubeXSection::Draw(const LongRect& rect) {
  TColorCube::Draw(rect);
  if (!AxesOfCube(TheCubeState().axis)) return;
  HDC dc = PortDC();
  if (dc == nullptr) return;
  const ShortRect extent = GetExtentInWindow();
  // A dark marker on light colours, a white one on dark colours; clipped to the view.
  const bool dark = TheCubeState().current.GetGrayLevel() < 128;
  // Near an edge the oval reaches outside the view: with marker_.h at 0 it starts 5 pixels left of
  // the extent, and the intersection with the view's rectangle cuts that part off.
  HRGN oval = CreateEllipticRgn(extent.left + marker_.h - kMarkerBefore, extent.top + marker_.v - kMarkerBefore,
                                extent.left + marker_.h + kMarkerAfter + 1, extent.top + marker_.v + kMarkerAfter + 1);
  HRGN inside = CreateRectRgn(extent.left, extent.top, extent.right, extent.bottom);
  CombineRgn(oval, oval, inside, RGN_AND);
  HBRUSH brush = CreateSolidBrush(dark ? RGB(255, 255, 255) : RGB(0, 0, 0));
  FillRgn(dc, oval, brush);
  // FillRgn doesn't take over the brush or the region, so all three GDI objects are deleted here;
  // otherwise every redraw would leak them.
  DeleteObject(brush);
  DeleteObject(inside);
  DeleteObject(oval);
}

// Needed after the current colour or the axis changes, because Draw uses the stored marker_ and
// doesn't work it out again.
void TCubeXSection::PlaceMarker(bool redraw) {
  marker_ = CubeMarkerOf(TheCubeState().axis, TheCubeState().current.GetRGB8());
  if (redraw) InvalidateRect(GetExtent());
}

void TCubeXSection::MakeMouseCommand(LongPoint point, void*, int32_t) {
  if (!AxesOfCube(TheCubeState().axis)) return;
  auto* tracker = new TControlTracker;
  tracker->InitTrackingCommand(kCubeTrackingCommand, this, false, false, nullptr, this, nullptr, point);
  PostCommand(tracker);
}

void TCubeXSection::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  // The pointer can leave the view during a drag. Clamping pins the marker to the edge: h 300
  // becomes 255 and v -10 becomes 0.
  marker_ = {ClampLevel(current.v), ClampLevel(current.h)};
  // Cleared before the last step's events, so their handlers already see Dragging() false. The
  // moved event is sent on the last step too, ahead of dropped and ended.
  dragging_ = phase != kTrackEnd;
  HandleEvent(kCubeMarkerMovedEvent, this, nullptr);
  if (phase == kTrackEnd) {
    HandleEvent(kCubeMarkerDroppedEvent, this, nullptr);
    HandleEvent(kCubeDragEndedEvent, this, nullptr);
  }
}

// ---- Fixed component's strip ----

void TCubeCore::ComputePixels(uint8_t* buffer, const ShortRect& rect) {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  const CubeState& state = TheCubeState();
  const auto axes = AxesOfCube(state.axis);
  const Levels8 current = state.current.GetRGB8();
  for (int32_t y = 0; y < height; ++y) {
    // Runs from 255 in the top row to 0 in the bottom one: with height 101, row 50 gives 255 - 127
    // = 128. A single row would divide by zero and takes 255 instead.
    const auto level = uint8_t(255 - (height > 1 ? y * 255 / (height - 1) : 0));
    const Levels8 levels = axes ? WithLevel(current, axes->fixed, level) : Levels8{255, 255, 255};
    uint8_t* row = buffer + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = row + size_t(x) * 4;
      p[0] = 0;
      p[1] = levels.r;
      p[2] = levels.g;
      p[3] = levels.b;
    }
  }
}

// ---- Picked colour ----

void TPickedColor::Draw(const LongRect&) {
  HDC dc = PortDC();
  if (dc == nullptr) return;
  const ShortRect r = GetExtentInWindow();
  const auto middle = int16_t(r.top + (r.bottom - r.top) / 2);
  FillRectWithRGB(dc, {r.top, r.left, middle, r.right}, ShownColour(TheCubeState().current));
  FillRectWithRGB(dc, {middle, r.left, r.bottom, r.right}, ShownColour(TheCubeState().comparison));
}

void TPickedColor::MakeMouseCommand(LongPoint point, void*, int32_t) {
  const LongRect extent = GetExtent();
  // Splits the view as Draw does: with a height of 41, the first 20 rows show the current colour
  // and do nothing, and the 21 below them raise the event.
  if (point.v >= extent.top + (extent.bottom - extent.top) / 2) HandleEvent(kCubeComparisonClickedEvent, this, nullptr);
}
