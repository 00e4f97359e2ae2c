/*
 * Paints rectangles by turning them into surface coordinates and handing them to the device
 * context, except for the focus frame, which goes pixel by pixel through SetPixel. Filling and
 * framing resolve their brush first and answer 0 unpainted when the context, rectangle or brush is
 * missing.
 */
#include "platform/user/RectPainting.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/RasterOp.h"
#include "platform/user/SystemMetrics.h"

namespace {

// A brush handle, or a system colour index + 1 standing for that colour's brush.
Brush* BrushOf(HBRUSH brush) {
  // A handle value of 1 to 31 is read as an index plus one: 16 becomes index 15, the button face.
  const auto value = reinterpret_cast<uintptr_t>(brush);
  if (value != 0 && value <= 31) brush = GetSysColorBrush(int(value) - 1);
  return GdiFind<Brush>(brush);
}

}  // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = DcFromHandle(hdc);
  Brush* b = BrushOf(brush);
  if (dc == nullptr || rect == nullptr || b == nullptr) return 0;
  dc->PaintRect(dc->ToSurface(*rect), *b, RopIndex(PATCOPY));
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = DcFromHandle(hdc);
  Brush* b = BrushOf(brush);
  if (dc == nullptr || rect == nullptr || b == nullptr) return 0;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 0;
  // The frame is the rectangle less itself shrunk by one, so it lies inside the edges; shrinking
  // after ToSurface keeps it one surface pixel thick.
  const RegionData outer(dc->ToSurface(*rect));
  dc->PaintRegion(RegionData::Combine(outer, outer.Eroded(1, 1), RGN_DIFF), *b, RopIndex(PATCOPY));
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr || rect == nullptr) return FALSE;
  dc->PaintRect(dc->ToSurface(*rect), *dc->SelectedBrush(), RopIndex(DSTINVERT));
  return TRUE;
}


BOOL DrawFocusRect(HDC dc, const RECT* r) {
  if (r == nullptr) return FALSE;
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  // Right and bottom are exclusive, hence the - 1. The dots are set, not inverted, so a second
  // call does not erase the frame.
  for (LONG x = r->left; x < r->right; x += 2) {
    SetPixel(dc, int(x), int(r->top), ink);
    SetPixel(dc, int(x), int(r->bottom - 1), ink);
  }
  for (LONG y = r->top; y < r->bottom; y += 2) {
    SetPixel(dc, int(r->left), int(y), ink);
    SetPixel(dc, int(r->right - 1), int(y), ink);
  }
  return TRUE;
}
