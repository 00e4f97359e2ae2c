/*
 * Falls back to the stock ANSI_VAR_FONT for a control without a font, and measures cell heights in
 * a window DC that is restored before release.
 */
#include "platform/user/ControlFont.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"

HGDIOBJ ControlFont(HFONT font) { return font != nullptr ? font : GetStockObject(ANSI_VAR_FONT); }

int ControlFontHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, ControlFont(font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return std::max(1, int(tm.tmHeight));
}
