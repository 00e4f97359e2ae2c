/*
 * Runs the static control and draws the system icons. The window procedure keeps the font and icon
 * handles in the window's extra bytes and invalidates the control when its text or icon changes;
 * Paint then reads them back and draws either the icon or the text over a background the parent
 * may choose. Icon handles here are small id numbers, so DrawIcon builds the picture from GDI
 * shapes and a letter.
 */
#include "platform/user/Static.h"

#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/ControlFont.h"
#include "platform/user/Dialog.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

// Byte offsets into the window's extra bytes: the class must reserve room for two LONG_PTR values.
constexpr int kFontSlot = 0;
constexpr int kIconSlot = int(sizeof(LONG_PTR));

// System icons are their ids in disguise.
uintptr_t IconId(HICON icon) { return reinterpret_cast<uintptr_t>(icon); }
bool IsSystemIconId(uintptr_t id) { return id >= 32512 && id <= 32516; }

void Paint(HWND window) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  const DWORD style = DWORD(GetWindowLongPtr(window, GWL_STYLE));
  HWND parent = GetParent(window);
  // The parent may set colours in the context and answer a background brush; the button face
  // serves when it answers null.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  if (brush == nullptr) brush = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &client, brush);
  // A stored icon wins over the text whatever the style says. An SS_ICON control without one shows
  // just its background, not its window text.
  if (HICON icon = reinterpret_cast<HICON>(GetWindowLongPtr(window, kIconSlot))) {
    DrawIcon(dc, 0, 0, icon);
  } else if ((style & SS_TYPEMASK) != SS_ICON) {
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(GetWindowLongPtr(window, kFontSlot));
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(reinterpret_cast<HFONT>(font)));
    // At most 1023 characters are drawn, as the terminator takes one.
    char text[1024] = {};
    const int length = GetWindowText(window, text, sizeof text);
    UINT format = DT_WORDBREAK;
    switch (style & SS_TYPEMASK) {
      case SS_CENTER: format |= DT_CENTER; break;
      case SS_RIGHT: format |= DT_RIGHT; break;
      default: break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    SetBkMode(dc, TRANSPARENT);
    // Set after the parent's answer, so grey overrides the parent's text colour in a disabled
    // control.
    if (!IsWindowEnabled(window)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text, length, &client, format);
    SelectObject(dc, oldFont);
  }
  EndPaint(window, &ps);
}

}  // namespace

// The pointer value itself is the id and becomes the handle: it points to nothing and must not be
// dereferenced.
HICON LoadSystemIcon(LPCSTR name) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  return IsSystemIconId(id) ? reinterpret_cast<HICON>(id) : nullptr;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const uintptr_t id = IconId(icon);
  if (!IsSystemIconId(id)) return FALSE;
  // The blue "i" on white serves IDI_APPLICATION and IDI_ASTERISK; the question icon changes just
  // the letter.
  COLORREF fill = RGB(255, 255, 255);
  const char* glyph = "i";
  COLORREF ink = RGB(0, 0, 255);
  if (icon == LoadSystemIcon(IDI_HAND)) fill = RGB(255, 0, 0), glyph = "X", ink = RGB(255, 255, 255);
  if (icon == LoadSystemIcon(IDI_EXCLAMATION)) fill = RGB(255, 255, 0), glyph = "!", ink = RGB(0, 0, 0);
  if (icon == LoadSystemIcon(IDI_QUESTION)) glyph = "?";
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  if (icon == LoadSystemIcon(IDI_EXCLAMATION)) {
    POINT triangle[3] = {{x + 16, y + 1}, {x + 31, y + 30}, {x + 1, y + 30}};
    Polygon(dc, triangle, 3);
  } else {
    Ellipse(dc, x + 1, y + 1, x + 31, y + 31);
  }
  LOGFONT lf{};
  // A negative height asks for a character height of 20, without internal leading.
  lf.lfHeight = -20;
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const COLORREF oldInk = SetTextColor(dc, ink);
  RECT r{x, y + 2, x + 32, y + 32};
  DrawText(dc, glyph, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, oldInk);
  // The old objects go back in before the new ones are deleted, since GDI objects should not be
  // deleted while selected.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  return TRUE;
}

LRESULT StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(window); return 0;
    // Paint fills the whole client area, so no separate erase is needed.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      // Only the handle is stored: the font stays the sender's and must outlive its use here.
      SetWindowLongPtr(window, kFontSlot, LONG_PTR(wParam));
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return GetWindowLongPtr(window, kFontSlot);
    case WM_SETTEXT: {
      // The default procedure handles the text before the repaint is requested, so Paint finds the
      // new text.
      LRESULT r = DefWindowProc(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return r;
    }
    case STM_SETICON: {
      LRESULT old = GetWindowLongPtr(window, kIconSlot);
      SetWindowLongPtr(window, kIconSlot, LONG_PTR(wParam));
      InvalidateRect(window, nullptr, TRUE);
      return old;
    }
    case STM_GETICON: return GetWindowLongPtr(window, kIconSlot);
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Lets mouse input fall through to the window beneath, so a label does not swallow its
    // parent's clicks.
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
