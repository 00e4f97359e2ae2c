/*
 * Draws glyphs of the UI bitmap table and button frames on the current port's device context,
 * through functions held in the control services. The drawing functions get the context from
 * PortDc and draw nothing without one; a service that is not set is skipped. DrawCentred does the
 * placing for the two functions that take a rectangle.
 */
#include "framework/controls/GlyphDrawing.h"

#include "framework/controls/ControlServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "toolbox/DitherFill.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"

namespace {

constexpr int16_t kSpinGlyph = 1125;
constexpr int kSpinGlyphBitmap = 80;

HDC PortDc() {
  DrawingPort* port = GetCurrentPort();
  return port != nullptr && port->pixels != nullptr ? port->pixels->dc : nullptr;
}

const ControlServices& Services() { return GetControlServices(); }

// Draws a UI bitmap centred in a rectangle, moved by an offset.
void DrawCentred(HDC dc, int index, const RECT& r, DWORD rop, int offset) {
  if (!Services().drawUIBitmap || !Services().uiBitmapSize) return;
  const int32_t size = Services().uiBitmapSize(index);
  // The size is packed, with the width in the low word and the height in the high one. A glyph 9
  // wide in a rectangle from 10 to 30 starts at 10 + 11 / 2 = 15.
  const int width = size & 0xFFFF, height = (size >> 16) & 0xFFFF;
  const int x = int(r.left + (r.right - r.left - width) / 2) + offset;
  const int y = int(r.top + (r.bottom - r.top - height) / 2) + offset;
  Services().drawUIBitmap(index, dc, x, y, rop, false);
}

}  // namespace

void DrawUIGlyphAt(int16_t glyph, ShortPoint point) {
  if (glyph != kSpinGlyph) RaiseFailure(kUnimplemented, 0);
  HDC dc = PortDc();
  if (dc != nullptr && Services().drawUIBitmap) Services().drawUIBitmap(kSpinGlyphBitmap, dc, point.h, point.v, 0, false);
}

void DrawGlyphButton(int16_t index, const ShortRect& rect, int16_t state) {
  HDC dc = PortDc();
  if (dc == nullptr) return;
  const RECT r{rect.left, rect.top, rect.right, rect.bottom};
  const COLORREF background = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  const bool pressed = state == 2;
  if (Services().drawButtonFrame) Services().drawButtonFrame(dc, r, pressed, 1, true, true);
  DrawCentred(dc, index + 2, r, 0, pressed ? 1 : 0);
  const RECT inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  // Comes after the glyph so that the glyph is inverted too; the inset of two pixels leaves the
  // button's edge alone.
  if (pressed) InvertRect(dc, &inside);
  if (state == 1 && Services().drawDottedFrame)
    Services().drawDottedFrame(dc, {inside.left, inside.top, inside.right - 1, inside.bottom - 1});
  SetBkColor(dc, background);
}

void DrawCenteredGlyph(int16_t index, const ShortRect& rect, int16_t state) {
  HDC dc = PortDc();
  if (dc == nullptr) return;
  const RECT r{rect.left, rect.top, rect.right, rect.bottom};
  if (state == 3 || state == 4) {
    // Exclusive or: drawing the same glyph again at the same place restores what was there.
    DrawCentred(dc, index + (state == 3 ? 41 : 46), r, SRCINVERT, 0);
    return;
  }
  const bool dimmed = state == 1;
  const bool began = dimmed && BeginDimmedDrawing(rect);
  DrawCentred(dc, index + 36, r, SRCCOPY, 0);
  if (dimmed) EndDimmedDrawing(rect, began);
}
