/*
 * Keeps the pen of the current port and draws lines, rectangles and ovals with it through GDI. The
 * pen's size, mode, pattern and location live in the port, and the setters also bring the DC up to
 * date when there is one. Between StartPolygonRecording and ClosePolygonRegion, MovePenTo and
 * DrawLineTo collect points in one shared recorder instead of moving or drawing, and closing turns
 * the points into a region.
 */
#include "toolbox/PenDrawing.h"

#include <cstdlib>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/user/RectPainting.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/LongRect.h"
#include "toolbox/PortRegion.h"
#include "toolbox/ShapeDrawing.h"

namespace {

// The recorded polygon. It grows as points come; only one polygon is
// recorded at a time, whatever the port.
struct PolygonRecorder {
  std::vector<POINT> points;
  bool recording = false;
};

PolygonRecorder& Recorder() {
  static PolygonRecorder recorder;
  return recorder;
}

HDC PortDC() { return GetCurrentPort()->pixels->dc; }

RECT ToRect(const ShortRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Decides in DrawLineTo whether a straight line can be painted as a plain block.
bool IsBlackOrWhite(const Rgb48Color& c) {
  return (c.red == 0 && c.green == 0 && c.blue == 0) ||
         (c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
}

}  // namespace

void SetPortPenSize(int16_t width, int16_t height) {
  DrawingPort* port = GetCurrentPort();
  port->penWidth = width;
  port->penHeight = height;
}

namespace {

// Translates a pen mode to a GDI mix; modes 1 and 8 both overwrite. Other modes raise.
int MixForPenMode(int16_t mode) {
  switch (mode) {
    case 1:
    case 8: return R2_COPYPEN;
    case 9: return R2_MERGEPEN;
    case 10: return R2_XORPEN;
    case 11: return R2_NOTMASKPEN;
    default: RaiseFailure(kUnimplemented);
  }
}

}  // namespace

void SetPortPenMode(int16_t mode) {
  DrawingPort* port = GetCurrentPort();
  // Worked out first, so an unsupported mode raises before the port or the DC has changed.
  const int mix = MixForPenMode(mode);
  // Xor with black leaves pixels as they are, so a solid fore pattern gives way to the back
  // pattern in mode 10.
  if (mode == 10 && port->penPattern == kSolidForePattern) SetPortPenPattern(kSolidBackPattern);
  if (PortDC() != nullptr) SetROP2(PortDC(), mix);
  port->penMode = mode;
}

void SavePortPenState(PenState& state) {
  const DrawingPort* port = GetCurrentPort();
  state.location = port->penLocation;
  state.height = port->penHeight;
  state.width = port->penWidth;
  state.mode = port->penMode;
  state.pattern = port->penPattern;
}

// The pattern is set last because SetPortPenMode may replace it in mode 10; in any other order the
// saved pattern could be lost.
void RestorePortPenState(const PenState& state) {
  SetPortPenSize(state.width, state.height);
  SetPortPenMode(state.mode);
  MovePenTo(state.location.h, state.location.v);
  SetPortPenPattern(state.pattern);
}

void ResetPortPen() {
  SetPortPenSize(1, 1);
  SetPortPenMode(8);
  SetPortPenPattern(kSolidForePattern);
}

// While recording, only the point is stored; the port's pen location stays where it was.
void MovePenTo(int16_t h, int16_t v) {
  PolygonRecorder& recorder = Recorder();
  if (recorder.recording) {
    recorder.points.push_back({h, v});
    return;
  }
  // ShortPoint lists the vertical coordinate first.
  GetCurrentPort()->penLocation = {v, h};
  if (PortDC() != nullptr) MoveToEx(PortDC(), h, v, nullptr);
}

void MovePenBy(int16_t dh, int16_t dv) {
  DrawingPort* port = GetCurrentPort();
  port->penLocation.h = int16_t(port->penLocation.h + dh);
  port->penLocation.v = int16_t(port->penLocation.v + dv);
  if (PortDC() != nullptr) MoveToEx(PortDC(), port->penLocation.h, port->penLocation.v, nullptr);
}

// Slanted lines, and lines in colours other than black and white, use a GDI pen. Other lines are
// filled as blocks. The pen location moves to the end point even when there is no DC to draw on.
void DrawLineTo(int16_t h, int16_t v) {
  PolygonRecorder& recorder = Recorder();
  if (recorder.recording) {
    recorder.points.push_back({h, v});
    return;
  }
  DrawingPort* port = GetCurrentPort();
  HDC dc = PortDC();
  const ShortPoint from = port->penLocation;
  if (dc != nullptr) {
    if ((h != from.h && v != from.v) || !IsBlackOrWhite(port->foreColor)) {
      // Through a GDI pen, with the end point drawn as well.
      if (port->penMode == 10) SetROP2(dc, R2_NOT);
      HPEN pen = CreatePen(PS_SOLID, port->penWidth, GetTextColor(dc));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, from.h, from.v, nullptr);
      LineTo(dc, h, v);
      // LineTo leaves out its end point, so one more step to the right paints it.
      LineTo(dc, h + 1, v);
      // The pen must be out of the DC before it can be deleted.
      SelectObject(dc, old);
      DeleteObject(pen);
      if (port->penMode == 10) SetROP2(dc, R2_XORPEN);
    } else {
      int left = from.h, top = from.v, width = port->penWidth, height = port->penHeight;
      // Both ends are included in either direction: from 10 to 20 or from 20 to 10 with a pen 1
      // wide gives left 10 and width 11. When both coordinates are equal, a single block of the
      // pen's size is painted.
      if (h != from.h) {
        left = std::min<int>(h, from.h);
        width = std::abs(h - from.h) + port->penWidth;
      } else if (v != from.v) {
        top = std::min<int>(v, from.v);
        height = std::abs(v - from.v) + port->penHeight;
      }
      PatBlt(dc, left, top, width, height, RasterOpForPenMode(port->penMode));
    }
  }
  port->penLocation = {v, h};
}

void DrawLineBy(int16_t dh, int16_t dv) {
  const ShortPoint at = GetCurrentPort()->penLocation;
  DrawLineTo(int16_t(at.h + dh), int16_t(at.v + dv));
}

// Needs a DC and a pen brush, otherwise nothing is painted. LongRect takes top before left, unlike
// RECT.
void PaintShortRectWithPen(const ShortRect& rect) {
  DrawingPort* port = GetCurrentPort();
  if (PortDC() == nullptr || port->penBrush == nullptr) return;
  LongRect spans{rect.top, rect.left, rect.bottom, rect.right};
  ClampRectSpans(spans);
  const RECT r{spans.left, spans.top, spans.right, spans.bottom};
  FillRect(PortDC(), &r, port->penBrush);
}

// A second call with the same rectangle restores the pixels.
void InvertShortRect(const ShortRect& rect) {
  if (PortDC() == nullptr) return;
  const RECT r = ToRect(rect);
  InvertRect(PortDC(), &r);
}

// Differs from InvertShortRect in passing the rectangle through ClampRectSpans first.
void InvertShortRectAlt(const ShortRect& rect) {
  if (PortDC() == nullptr) return;
  LongRect spans{rect.top, rect.left, rect.bottom, rect.right};
  ClampRectSpans(spans);
  const RECT r{spans.left, spans.top, spans.right, spans.bottom};
  InvertRect(PortDC(), &r);
}

void PaintOvalWithPen(const ShortRect& rect) {
  DrawingPort* port = GetCurrentPort();
  if (PortDC() == nullptr || port->penBrush == nullptr) return;
  HDC dc = PortDC();
  // Painted in the pen's mode, as lines and frames are: a tracker's
  // inverting feedback painted twice leaves the window as it was.
  HRGN oval = CreateEllipticRgn(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
  // PaintRgn uses the DC's selected brush and mix, so both are set for the call and put back
  // afterwards.
  const int oldMix = SetROP2(dc, MixForPenMode(port->penMode));
  HGDIOBJ oldBrush = SelectObject(dc, port->penBrush);
  PaintRgn(dc, oval);
  SelectObject(dc, oldBrush);
  SetROP2(dc, oldMix);
  DeleteObject(oval);
}

// Traces the outline with the midpoint ellipse method, one quarter at a time mirrored into four
// pen-sized dots. The dots go through MovePenTo and DrawLineTo, so they follow the pen mode and
// leave the pen at the last dot.
void FrameOvalInRect(const ShortRect& rect) {
  const DrawingPort* port = GetCurrentPort();
  // The pen size is taken off so that the dots stay within the rectangle: 0 to 21 with a pen 1
  // wide gives centre 10 and radius 10, and the rightmost dot covers pixel 20.
  const int cx = (rect.left + rect.right - port->penWidth) >> 1;
  const int cy = (rect.top + rect.bottom - port->penHeight) >> 1;
  const int rx = cx - rect.left, ry = cy - rect.top;
  auto dot = [](int h, int v) {
    MovePenTo(int16_t(h), int16_t(v));
    DrawLineTo(int16_t(h), int16_t(v));
  };
  auto plot = [&](int x, int y) {
    dot(cx + x, cy + y);
    dot(cx - x, cy - y);
    dot(cx + x, cy - y);
    dot(cx - x, cy + y);
  };
  const float a = float(rx) * float(rx), b = float(ry) * float(ry);
  int x = 0, y = ry;
  // The sign of p tells whether the midpoint between two candidate pixels lies inside the ellipse.
  // With both radii 10 it starts at -875 and goes to -575, -75 and 625; only then does y drop,
  // giving (3, 10) followed by (4, 9).
  float p = float(ry - a) * float(ry) + a / 4;
  plot(0, ry);
  // The flat part, where x advances every time. Each update of p uses the old x and y, so they
  // must be changed after it.
  while (float(x + 1) * b < (float(y) - 0.5f) * a) {
    if (p >= 0) {
      p += float(2 * x + 3) * b + 2 * float(1 - y) * a;
      --y;
    } else {
      p += float(2 * x + 3) * b;
    }
    ++x;
    plot(x, y);
  }
  // On the steep part p is set up anew, because y now advances every time and x only when the
  // midpoint is inside. The loop ends because y falls on each pass.
  p = (float(x) + 0.5f) * (float(x) + 0.5f) * b + float(y - 1) * float(y - 1) * a - a * b;
  while (y > 0) {
    if (p >= 0) {
      p += float(3 - 2 * y) * a;
    } else {
      p += 2 * float(x + 1) * b + float(3 - 2 * y) * a;
      ++x;
    }
    --y;
    plot(x, y);
  }
}

void EraseOvalWithBackPattern(const ShortRect& rect) {
  FillOvalWithPattern(rect, GetCurrentPort()->backPattern);
}

// Drops the points of an earlier recording.
void StartPolygonRecording() {
  PolygonRecorder& recorder = Recorder();
  recorder.points.clear();
  recorder.recording = true;
}

bool IsPolygonRecording() { return Recorder().recording; }

// Ends recording even when region is null. The region takes over the new GDI handle and its old
// one is deleted.
void ClosePolygonRegion(PortRegion* region) {
  PolygonRecorder& recorder = Recorder();
  recorder.recording = false;
  if (region == nullptr) return;
  HRGN polygon = CreatePolygonRgn(recorder.points.data(), int(recorder.points.size()), WINDING);
  // Too few points make no polygon; an empty region stands in, so the record does not keep its old
  // shape.
  if (polygon == nullptr) polygon = CreateRectRgn(0, 0, 0, 0);
  if (region->region != nullptr) DeleteObject(region->region);
  region->region = polygon;
  // Has to follow the exchange of handles, as it works from the new one.
  RefreshPortRegion(region);
}
