/*
 * Draws rectangles, frames and ovals through GDI. The functions that work on the current port take
 * its DC and return without drawing when there is none, while FillRectWithRGB gets its DC from the
 * caller. Solid colours come from the port's foreground or background, patterns from a brush made
 * for the call, and frames from a raster operation chosen by the pen mode. Brushes and regions
 * live for one call and are deleted before it returns.
 */
#include "toolbox/ShapeDrawing.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "platform/user/RectPainting.h"
#include "toolbox/PortColors.h"

namespace {

HDC CurrentDC() {
  DrawingPort* port = GetCurrentPort();
  return port != nullptr && port->pixels != nullptr ? port->pixels->dc : nullptr;
}

RECT ToRect(const ShortRect& r) { return {r.left, r.top, r.right, r.bottom}; }

void FillWithColor(HDC dc, const ShortRect& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  const RECT r = ToRect(rect);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Reads port->pixels without a test, so CurrentDC must have answered non-null first. At one bit
// per pixel the colour is reduced to black or white by its luminance: 196 gives black, 197 white.
COLORREF ForeFillColor(const DrawingPort* port) {
  const Rgb48Color& fore = port->foreColor;
  if (port->pixels->pixelSize == 1)
    return LuminanceOf(uint8_t(fore.red >> 8), uint8_t(fore.green >> 8), uint8_t(fore.blue >> 8)) < 197
               ? 0u
               : 0xFFFFFFu;
  return RGBToDeviceColor(ColorValueOf(fore));
}

// Shortens an over-long span by moving the end that lies farther from zero: 0 to 40000 becomes 0
// to 32766, and -40000 to 10 becomes -32756 to 10. The subtraction is done in 64 bits because it
// could overflow in 32.
void ClampAxis(int32_t& nearEnd, int32_t& farEnd) {
  if (int64_t(farEnd) - nearEnd <= 32767) return;
  const int64_t nearSize = std::llabs(nearEnd), farSize = std::llabs(farEnd);
  if (farSize > nearSize)
    farEnd = nearEnd + 32766;
  else if (nearSize > farSize)
    nearEnd = farEnd - 32766;
}

}  // namespace

void PaintRectWithForeColor(const ShortRect& rect) {
  HDC dc = CurrentDC();
  if (dc == nullptr) return;
  FillWithColor(dc, rect, ForeFillColor(GetCurrentPort()));
}

void FillShortRectWithPatternFast(const ShortRect& rect, const PortPattern& pattern) {
  HDC dc = CurrentDC();
  if (dc == nullptr) return;
  if (pattern == kSolidForePattern)
    FillWithColor(dc, rect, 0);
  else
    PaintRectWithForeColor(rect);
}

void FillShortRectWithPattern(const ShortRect& rect, const PortPattern& pattern) {
  HDC dc = CurrentDC();
  if (dc == nullptr) return;
  HBRUSH brush = NewPortPatternBrush(pattern);
  const RECT r = ToRect(rect);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void FillShortRectWithBackColor(const ShortRect& rect) {
  HDC dc = CurrentDC();
  if (dc == nullptr) return;
  FillWithColor(dc, rect, GetCurrentPort()->backDeviceColor);
}

void FrameShortRect(const ShortRect& rect) {
  HDC dc = CurrentDC();
  if (dc == nullptr) return;
  const DrawingPort* port = GetCurrentPort();
  const DWORD rop = RasterOpForPenMode(port->penMode);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  // The pen is cut to the rectangle's size, so a thick pen paints nothing outside it.
  const int ph = std::min<int>(port->penHeight, height), pw = std::min<int>(port->penWidth, width);
  // The side strips run between the top and bottom ones, so that no pixel
  // is drawn twice (which would undo an inversion).
  const int inner = std::max(0, height - 2 * ph);
  PatBlt(dc, rect.left, rect.top, width, ph, rop);
  // The bottom strip gets only the rows the top one left: with height 5 and pen height 3, the top
  // takes 3 rows and the bottom 2.
  if (height > ph) PatBlt(dc, rect.left, rect.bottom - std::min(ph, height - ph), width, std::min(ph, height - ph), rop);
  if (inner > 0) {
    PatBlt(dc, rect.right - pw, rect.top + ph, pw, inner, rop);
    if (width > pw) PatBlt(dc, rect.left, rect.top + ph, std::min(pw, width - pw), inner, rop);
  }
}

void FillOvalWithPattern(const ShortRect& rect, const PortPattern& pattern) {
  HDC dc = CurrentDC();
  if (dc == nullptr) return;
  HRGN oval = CreateEllipticRgn(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
  HBRUSH brush = NewPortPatternBrush(pattern);
  FillRgn(dc, oval, brush);
  DeleteObject(brush);
  DeleteObject(oval);
}

void ClampRectSpans(LongRect& rect) {
  ClampAxis(rect.left, rect.right);
  ClampAxis(rect.top, rect.bottom);
}

void FillRectWithRGB(HDC dc, const ShortRect& rect, COLORREF color) {
  // Two 16-bit sides can lie up to 65535 apart: -30000 to 32000 is cut to -30000 to 2766.
  LongRect clamped = LongRect::FromShortRect(rect);
  ClampRectSpans(clamped);
  HBRUSH brush = CreateSolidBrush(color);
  const RECT r{clamped.left, clamped.top, clamped.right, clamped.bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}
