/*
 * Builds pens and registers them in the handle table; both entry points end in CreatePen, which
 * refuses styles outside its range and raises widths below 1 to 1.
 */
#include "platform/gdi/Pen.h"

#include "platform/gdi/Gdi.h"

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto pen = std::make_unique<Pen>();
  pen->style = style;
  pen->width = width < 1 ? 1 : width;
  pen->color = color;
  return static_cast<HPEN>(GdiHandleTable::Add(std::move(pen)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (pen == nullptr) return nullptr;
  return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}
