/*
 * Keeps the range, position and enabled flag of a window's scroll bars, paints them and turns
 * clicks into scroll messages. The state sits in the window's bars array, indexed by SB_HORZ,
 * SB_VERT or SB_CTL. Painting and hit testing both go through BarRect and GeometryOf, so a click
 * meets the part that was drawn. A click changes no position: the receiver of the message is
 * expected to call SetScrollPos, which then asks for the repaint.
 */
#include "platform/user/ScrollBar.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"
#include "platform/user/WindowPaint.h"

namespace {

bool IsControl(const WindowObject* w) { return w->cls != nullptr && w->cls->info.lpfnWndProc == ScrollBarClassProc; }

// Guards the index into bars: SB_BOTH falls outside the range and SB_CTL is refused for a window
// that is not a scroll-bar control, so callers get null instead of a wrong slot.
ScrollBarState* StateOf(WindowObject* w, int bar) {
  if (w == nullptr || bar < SB_HORZ || bar > SB_CTL) return nullptr;
  if (bar == SB_CTL && !IsControl(w)) return nullptr;
  return &w->bars[bar];
}

bool Vertical(const WindowObject* w, int bar) {
  return bar == SB_VERT || (bar == SB_CTL && (w->style & SBS_VERT));
}

// The bar's rectangle in window coordinates.
RECT BarRect(const WindowObject* w, int bar) {
  if (bar == SB_CTL) return w->client;
  // A window's own bars lie just outside its client area: with a client right edge of 200 and a
  // size of 16, the vertical bar spans 200 to 216.
  const int size = GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
  if (bar == SB_VERT) return {w->client.right, w->client.top, w->client.right + size, w->client.bottom};
  return {w->client.left, w->client.bottom, w->client.right, w->client.bottom + size};
}

// Offsets run along the bar from its top or left end. A thumbSize of 0 means there is no thumb.
struct BarGeometry {
  int length = 0, arrow = 0, thumbStart = 0, thumbSize = 0;
};

BarGeometry GeometryOf(const ScrollBarState& s, const RECT& r, bool vertical) {
  BarGeometry g;
  g.length = vertical ? r.bottom - r.top : r.right - r.left;
  const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
  // Arrows are square until the bar is shorter than two of them; then they share its length.
  g.arrow = std::min(thickness, g.length / 2);
  const int track = g.length - 2 * g.arrow;
  g.thumbSize = std::min(thickness, std::max(0, track));
  if (s.max > s.min && s.enabled && track > g.thumbSize) {
    // The 64-bit span keeps extreme ranges from overflowing. For a bar 200 long and 16 thick the
    // track is 168; position 50 of 0 to 100 puts the thumb at 16 + 50 * 152 / 100 = 92, and
    // position 100 at 168, touching the far arrow.
    const int64_t span = int64_t(s.max) - s.min;
    g.thumbStart = g.arrow + int((int64_t(s.pos) - s.min) * (track - g.thumbSize) / span);
  } else {
    // An empty or reversed range, a disabled bar or a track no longer than the thumb leaves no
    // thumb.
    g.thumbSize = 0;
  }
  return g;
}

void PaintBar(WindowObject* w, HDC dc, int bar) {
  const ScrollBarState& s = w->bars[bar];
  const RECT r = BarRect(w, bar);
  if (r.right <= r.left || r.bottom <= r.top) return;
  const bool vertical = Vertical(w, bar);
  FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
  const BarGeometry g = GeometryOf(s, r, vertical);
  // Draws a raised box at an offset along the bar. The shadow lines come last and so take the
  // corners they share with the highlight.
  auto box = [&](int from, int size) {
    RECT b = vertical ? RECT{r.left, r.top + from, r.right, r.top + from + size}
                      : RECT{r.left + from, r.top, r.left + from + size, r.bottom};
    if (b.right <= b.left || b.bottom <= b.top) return;
    FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
    RECT line = b;
    line.bottom = line.top + 1;
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    line = b;
    line.right = line.left + 1;
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    line = b;
    line.top = line.bottom - 1;
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    line = b;
    line.left = line.right - 1;
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  };
  box(0, g.arrow);
  box(g.length - g.arrow, g.arrow);
  if (g.thumbSize > 0) box(g.thumbStart, g.thumbSize);
}

void Redraw(WindowObject* w, int bar) {
  // A control is invalidated and repaints through WM_PAINT; a window's own bar belongs to the
  // frame, so it is just marked for the next frame painting.
  if (!IsReallyVisible(w)) return;
  if (bar == SB_CTL) {
    InvalidateRect(w->handle, nullptr, TRUE);
    return;
  }
  w->frameDirty = true;
}

// Takes window coordinates. With the thumb at 92 and 16 long, 91 is page up, 92 to 107 the thumb
// and 108 page down. Between the arrows of a bar without a thumb it answers -1, which callers
// treat as no click.
int PartAt(const WindowObject* w, int bar, POINT local) {
  const ScrollBarState& s = w->bars[bar];
  const RECT r = BarRect(w, bar);
  const bool vertical = Vertical(w, bar);
  const BarGeometry g = GeometryOf(s, r, vertical);
  const int at = vertical ? local.y - r.top : local.x - r.left;
  if (at < g.arrow) return SB_LINEUP;
  if (at >= g.length - g.arrow) return SB_LINEDOWN;
  if (g.thumbSize == 0) return -1;
  if (at < g.thumbStart) return SB_PAGEUP;
  if (at >= g.thumbStart + g.thumbSize) return SB_PAGEDOWN;
  return SB_THUMBPOSITION;
}

// A control reports to its parent with its own handle in lParam; a window's own bar reports to the
// window itself with 0. The window object is not read after the first send, because the handler
// may destroy the window.
void Notify(WindowObject* w, int bar, int code) {
  const bool vertical = Vertical(w, bar);
  const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
  HWND target = w->handle;
  LPARAM control = 0;
  if (bar == SB_CTL) {
    target = GetParent(w->handle);
    control = reinterpret_cast<LPARAM>(w->handle);
  }
  const int pos = w->bars[bar].pos;
  // The position travels in the high word of wParam, so just its low 16 bits arrive.
  SendMessage(target, message, MAKEWPARAM(code, code == SB_THUMBPOSITION ? pos : 0), control);
  SendMessage(target, message, MAKEWPARAM(SB_ENDSCROLL, 0), control);
}

}  // namespace

void PaintWindowScrollBars(WindowObject* w, HDC windowDc) {
  if (w->style & WS_VSCROLL) PaintBar(w, windowDc, SB_VERT);
  if (w->style & WS_HSCROLL) PaintBar(w, windowDc, SB_HORZ);
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    // With both bars shown, neither covers the square where they meet; it takes its width from the
    // vertical bar and its height from the horizontal one.
    const RECT v = BarRect(w, SB_VERT), h = BarRect(w, SB_HORZ);
    RECT corner{v.left, h.top, v.right, h.bottom};
    FillRect(windowDc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

LRESULT ScrollBarClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_CREATE:
      // The range starts empty, so a new control has no thumb until SetScrollRange is called.
      w->bars[SB_CTL] = {0, 0, 0, true};
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // The client area is the whole control.
      SetWindowOrgEx(dc, w->client.left, w->client.top, nullptr);
      // BarRect answers window coordinates; the origin set above maps them onto the client
      // context.
      PaintBar(w, dc, SB_CTL);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // PaintBar fills the whole bar, so erasing first would merely flicker.
      return 1;
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click and must scroll as well.
    case WM_LBUTTONDBLCLK: {
      if (!w->bars[SB_CTL].enabled) return 0;
      const POINT local{GET_X_LPARAM(lParam) + w->client.left, GET_Y_LPARAM(lParam) + w->client.top};
      const int part = PartAt(w, SB_CTL, local);
      if (part >= 0) Notify(w, SB_CTL, part);
      return 0;
    }
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

// The bar must be SB_HORZ or SB_VERT, since it indexes the state directly. The screen point is
// made relative to the window's origin, as PartAt expects.
void ClickWindowScrollBar(HWND window, int bar, POINT screen) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || !w->bars[bar].enabled) return;
  const POINT origin = WindowScreenOrigin(w);
  const int part = PartAt(w, bar, {screen.x - origin.x, screen.y - origin.y});
  if (part >= 0) Notify(w, bar, part);
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  WindowObject* w = WindowOf(window);
  ScrollBarState* s = StateOf(w, bar);
  if (s == nullptr) return 0;
  const int old = s->pos;
  // std::clamp needs its bounds in order, so a reversed range is sorted first: 15 in a range of 10
  // to 0 becomes 10.
  s->pos = std::clamp(position, std::min(s->min, s->max), std::max(s->min, s->max));
  if (redraw) Redraw(w, bar);
  return old;
}

int GetScrollPos(HWND window, int bar) {
  ScrollBarState* s = StateOf(WindowOf(window), bar);
  return s != nullptr ? s->pos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  WindowObject* w = WindowOf(window);
  ScrollBarState* s = StateOf(w, bar);
  if (s == nullptr) return FALSE;
  s->min = minimum;
  s->max = maximum;
  // Narrowing the range pulls the position in: 80 becomes 50 when 0 to 100 shrinks to 0 to 50.
  s->pos = std::clamp(s->pos, std::min(minimum, maximum), std::max(minimum, maximum));
  // A window's own bar shows while its range is not empty.
  if (bar != SB_CTL) ShowScrollBar(window, bar, minimum != maximum);
  if (redraw) Redraw(w, bar);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  ScrollBarState* s = StateOf(WindowOf(window), bar);
  if (s == nullptr) return FALSE;
  if (minimum != nullptr) *minimum = s->min;
  if (maximum != nullptr) *maximum = s->max;
  return TRUE;
}

BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  // The arrows are not tracked singly: a value other than ESB_ENABLE_BOTH disables the whole bar.
  const bool enable = arrows == ESB_ENABLE_BOTH;
  for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH means the window's two own bars and leaves out the control.
    if (!(int(bar) == b || (bar == UINT(SB_BOTH) && b != SB_CTL))) continue;
    if (ScrollBarState* s = StateOf(w, b)) {
      s->enabled = enable;
      Redraw(w, b);
    }
  }
  return TRUE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  if (bar == SB_CTL) return ShowWindow(window, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD style = w->style;
  const DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL;
  style = show ? style | bits : style & ~bits;
  // SetScrollRange comes here on each call for an own bar, so an unchanged style must not cost a
  // new frame layout.
  if (style == w->style) return TRUE;
  w->style = style;
  // The bars take their room beside the client area, so SWP_FRAMECHANGED is needed to have the
  // frame worked out again after the style changes.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
