/*
 * Gives palette windows their own thin frame, caption strip, menu box and zoom box by answering
 * the non-client messages. The geometry is worked out afresh from the window's style and size on
 * each call, so painting, hit testing and the client area agree without stored state. A hit code
 * from the hit test comes back as the parameter of the button-down message, which starts box
 * tracking, hands a caption click to the palette's view or leaves the message to the caller. The
 * menu is kept as a window property, while the menu box asks the registered lookup for it.
 */
#include "appframe/PaletteCaption.h"

#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowRect.h"
#include "appframe/InputPlumbing.h"
#include "appframe/AppFrameGlobals.h"

namespace {

constexpr int kCaption = 13;
// Painting draws three one-pixel rings, so this width and the number of rings must change
// together.
constexpr int kFrame = 3;
HMENU (*gMenuLookup)(HWND) = nullptr;

// The box member is a box's length along the caption; the caption member is the strip's thickness,
// 0 without a strip.
struct Layout {
  bool menuBox, leftCaption, zoomBox, sizable;
  int box;
  int caption;
};

Layout LayoutOf(HWND window) {
  const LONG_PTR style = GetWindowLongPtr(window, GWL_STYLE);
  // The style bit means "no strip", so a clear bit gives a caption. Without a strip both boxes are
  // switched off too, whatever their own bits say.
  const bool strip = (style & kNoCaptionStripBit) == 0;
  Layout l{strip && (style & 0x1) != 0, (style & 0x8) != 0, strip && (style & 0x10) != 0, (style & 0x100) != 0, 13,
           strip ? kCaption : 0};
  l.box = l.sizable ? 12 : 13;
  return l;
}

// Window-relative rectangles.
RECT WindowBox(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  OffsetRect(&r, -r.left, -r.top);
  return r;
}

RECT MenuBoxRect(HWND window) {
  // The menu box sits in the top left corner for either caption direction.
  const Layout l = LayoutOf(window);
  return {kFrame, kFrame, kFrame + l.box, kFrame + l.caption};
}

RECT ZoomBoxRect(HWND window) {
  const Layout l = LayoutOf(window);
  // In a window 100 wide that is not sizable, a top caption puts the box from x 84 to 97; a left
  // caption puts it at the bottom end of the strip.
  const RECT w = WindowBox(window);
  if (l.leftCaption) return {kFrame, w.bottom - kFrame - l.box, kFrame + l.caption, w.bottom - kFrame};
  return {w.right - kFrame - l.box, kFrame, w.right - kFrame, kFrame + l.caption};
}

RECT CaptionRect(HWND window) {
  const Layout l = LayoutOf(window);
  const RECT w = WindowBox(window);
  RECT c = l.leftCaption ? RECT{kFrame, kFrame, kFrame + l.caption, w.bottom - kFrame}
                         : RECT{kFrame, kFrame, w.right - kFrame, kFrame + l.caption};
  // Leaves only the part between the boxes, so a click on a box is not a caption hit: with both
  // boxes 13 long in a window 100 wide, x runs from 16 to 84.
  if (l.menuBox) (l.leftCaption ? c.top : c.left) += l.box;
  if (l.zoomBox) (l.leftCaption ? c.bottom : c.right) -= l.box;
  return c;
}

// Must match the WM_NCCALCSIZE answer, or painting and hit testing would disagree with the real
// client area.
RECT ClientPart(HWND window) {
  const Layout l = LayoutOf(window);
  RECT c = WindowBox(window);
  InflateRect(&c, -kFrame, -kFrame);
  (l.leftCaption ? c.left : c.top) += l.caption;
  return c;
}

void Fill(HDC dc, const RECT& r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }

void PaintBox(HWND window, bool zoom, bool pressed) {
  // A window DC has its origin at the window's corner, which is why the rectangles are
  // window-relative.
  HDC dc = GetWindowDC(window);
  RECT box = zoom ? ZoomBoxRect(window) : MenuBoxRect(window);
  Fill(dc, box, pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE);
  FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWFRAME));
  ReleaseDC(window, dc);
}

void PaintFrameAndCaption(HWND window) {
  const Layout l = LayoutOf(window);
  HDC dc = GetWindowDC(window);
  RECT w = WindowBox(window);
  const RECT client = ClientPart(window);
  // Keeps the frame painting off the window's contents.
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  if (l.sizable) {
    FrameRect(dc, &w, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT ring = w;
    InflateRect(&ring, -1, -1);
    FrameRect(dc, &ring, GetSysColorBrush(COLOR_ACTIVEBORDER));
    InflateRect(&ring, -1, -1);
    FrameRect(dc, &ring, GetSysColorBrush(COLOR_WINDOWFRAME));
  } else {
    const int colors[3] = {COLOR_BTNFACE, COLOR_WINDOWFRAME, COLOR_BTNHIGHLIGHT};
    RECT ring = w;
    for (int color : colors) {
      FrameRect(dc, &ring, GetSysColorBrush(color));
      InflateRect(&ring, -1, -1);
    }
  }
  RECT caption = l.leftCaption ? RECT{kFrame, kFrame, kFrame + l.caption, w.bottom - kFrame}
                               : RECT{kFrame, kFrame, w.right - kFrame, kFrame + l.caption};
  if (l.caption == 0) {
    ReleaseDC(window, dc);
    return;
  }
  // The fill covers the places of the boxes as well, so they are painted after it.
  Fill(dc, caption, COLOR_ACTIVECAPTION);
  // A one-pixel line on the strip's inner edge parts it from the client area.
  RECT edge = caption;
  if (l.leftCaption)
    edge.left = edge.right - 1;
  else
    edge.top = edge.bottom - 1;
  Fill(dc, edge, COLOR_WINDOWFRAME);
  ReleaseDC(window, dc);
  if (l.menuBox) PaintBox(window, false, false);
  if (l.zoomBox) PaintBox(window, true, false);
}

LRESULT HitCode(HWND window, POINT screen) {
  RECT w{};
  GetWindowRect(window, &w);
  const POINT p{screen.x - w.left, screen.y - w.top};
  const Layout l = LayoutOf(window);
  RECT box = MenuBoxRect(window);
  // In a modal state the -2 is not a client hit, so WM_NCHITTEST turns it into HTNOWHERE.
  if (l.menuBox && PtInRect(&box, p)) return InModalState() ? -2 : HTSYSMENU;
  box = ZoomBoxRect(window);
  if (l.zoomBox && PtInRect(&box, p)) return HTZOOM;
  box = CaptionRect(window);
  if (PtInRect(&box, p)) return HTCAPTION;
  box = ClientPart(window);
  // Without sizing, the frame answers as client, so it offers no resize cursor or drag.
  if (PtInRect(&box, p) || !l.sizable) return HTCLIENT;
  const int width = w.right - w.left, height = w.bottom - w.top;
  // Only the frame is left by now, so the 16 pixels run along it: in a window 100 wide, the point
  // 10,1 is the top left corner and 50,1 the top edge.
  const bool left = p.x < 16, right = p.x >= width - 16, top = p.y < 16, bottom = p.y >= height - 16;
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (p.y < kFrame) return HTTOP;
  if (p.y >= height - kFrame) return HTBOTTOM;
  if (p.x < kFrame) return HTLEFT;
  if (p.x >= width - kFrame) return HTRIGHT;
  return HTCLIENT;
}

// Presses the box while the pointer is inside until the button goes up;
// posts 1258 when it went up inside.
void TrackBox(HWND window, bool zoom) {
  // With the capture, moves and the release reach this window even when the pointer is outside it.
  SetCapture(window);
  RECT w{};
  GetWindowRect(window, &w);
  RECT box = zoom ? ZoomBoxRect(window) : MenuBoxRect(window);
  // The pointer positions compared below are in screen coordinates, so the box is moved there too.
  OffsetRect(&box, w.left, w.top);
  bool inside = true;
  PaintBox(window, zoom, true);
  MSG msg;
  while (GetCapture() == window) {
    // If the button is already up and no message waits, the release will not come, and GetMessage
    // would block.
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000) && !PeekMessage(&msg, window, 0, 0, PM_NOREMOVE)) break;
    if (!GetMessage(&msg, window, 0, 0)) {
      // The quit message was taken out of the queue here, so it is posted again for the outer
      // loop.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_MOUSEMOVE) {
      POINT p = msg.pt;
      const bool now = PtInRect(&box, p) != FALSE;
      // Repaints only when the pointer crosses the box's edge.
      if (now != inside) PaintBox(window, zoom, now);
      inside = now;
    }
  }
  // The outcome depends on where the pointer is after the loop, not on the last move seen.
  POINT cursor;
  GetCursorPos(&cursor);
  inside = PtInRect(&box, cursor) != FALSE;
  ReleaseCapture();
  PaintBox(window, zoom, false);
  if (inside)
    PostMessage(window, kCaptionBoxMessage, zoom ? 2001 : 2000, (GetKeyState(VK_MENU) & 0x8000) ? 1 : 0);
}

}  // namespace

void SetPaletteMenuLookup(HMENU (*lookup)(HWND)) { gMenuLookup = lookup; }

int PaletteCaptionHeight(HWND window) { return LayoutOf(window).caption; }

// No value means the caller should go on with its own or the default handling; a value is the
// final answer.
std::optional<LRESULT> PaletteCaptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
    case WM_NCDESTROY:
      // A window's properties must be removed before it is gone. The menu itself is not destroyed
      // here.
      RemoveProp(window, "menu");
      return std::nullopt;
    case kSetPaletteMenuMessage:
      // A menu handle, or with 0 in the second parameter the id of a menu of
      // the program; the menu layer loads those.
      SetProp(window, "menu", reinterpret_cast<HANDLE>(wParam));
      return 1;
    case kGetPaletteMenuMessage:
      return reinterpret_cast<LRESULT>(GetProp(window, "menu"));
    case WM_SETTEXT: {
      char current[65] = {};
      GetWindowText(window, current, sizeof current);
      const char* text = reinterpret_cast<const char*>(lParam);
      // Titles that agree in their first 64 characters count as unchanged, which saves the
      // repaint.
      if (text != nullptr && std::strncmp(current, text, 64) == 0) return 1;
      const LRESULT result = DefWindowProc(window, message, wParam, lParam);
      // The default handling can draw a standard caption, so the palette's own is painted over it.
      PaintFrameAndCaption(window);
      return result;
    }
    case WM_NCPAINT:
      PaintFrameAndCaption(window);
      return 0;
    case WM_NCCALCSIZE: {
      // The rectangle comes first in both forms of this message's parameter, so one cast serves
      // both. A 100 by 120 window at 0,0 with a top caption gets the client area 3,16 to 97,117.
      RECT* r = reinterpret_cast<RECT*>(lParam);
      InflateRect(r, -kFrame, -kFrame);
      const Layout l = LayoutOf(window);
      (l.leftCaption ? r->left : r->top) += l.caption;
      return 0;
    }
    case WM_NCHITTEST: {
      // The signed macros keep negative coordinates, as on a screen left of the main one, correct.
      const LRESULT code = HitCode(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // In a modal state only the client area answers, so the palette cannot be moved, resized or
      // zoomed.
      if (InModalState() && code != HTCLIENT) return HTNOWHERE;
      return code;
    }
    case WM_NCLBUTTONDOWN:
      // The palette's view takes a click on the caption; a palette without
      // one is moved by the default handling.
      if (wParam == WPARAM(HTCAPTION)) {
        if (ClickOnCaptionBar(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) return 0;
        return std::nullopt;
      }
      if (wParam == WPARAM(HTZOOM)) {
        TrackBox(window, true);
        return 0;
      }
      if (wParam == WPARAM(HTSYSMENU)) {
        // With a menu, the click is left to the caller; without one, the box acts as a plain
        // button that posts kCaptionBoxMessage.
        HMENU menu = gMenuLookup != nullptr ? gMenuLookup(window) : nullptr;
        if (menu == nullptr) {
          TrackBox(window, false);
          return 0;
        }
        return std::nullopt;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}
