// Positions, sizes, z-order and showing of windows.
#include <algorithm>
#include <vector>

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"

namespace {

// Moves a window within its parent's child list, which runs front to back. The topmost style bit
// is changed before MoveToFront is called, so that call already sees the new state.
void PlaceInZOrder(WindowObject* w, HWND insertAfter) {
  auto& siblings = w->parent->children;
  if (insertAfter == HWND_TOPMOST) {
    w->exStyle |= WS_EX_TOPMOST;
    MoveToFront(w);
    return;
  }
  if (insertAfter == HWND_NOTOPMOST) {
    w->exStyle &= ~WS_EX_TOPMOST;
    MoveToFront(w);
    return;
  }
  if (insertAfter == HWND_TOP) {
    MoveToFront(w);
    return;
  }
  // The window is taken out before the target is looked up, so the found position stays right for
  // the insertion. Moving A behind C in A, B, C gives B, C, A.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  if (insertAfter == HWND_BOTTOM) {
    siblings.push_back(w);
    return;
  }
  WindowObject* after = WindowOf(insertAfter);
  auto it = std::find(siblings.begin(), siblings.end(), after);
  // A target that is not a sibling, or is the window itself, is not found, and the window goes to
  // the front.
  if (it == siblings.end())
    siblings.insert(siblings.begin(), w);
  else
    siblings.insert(it + 1, w);
}

// The wParam for WM_SIZE. Minimised is tested first, so it wins if both style bits are set.
WPARAM SizeKind(const WindowObject* w) {
  if (w->style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (w->style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

// Proposes a rectangle for the maximised window and lets its procedure change it. A sizing frame
// is pushed outside the area: with a frame of 4 on an 800 by 600 screen, the corner is (-4, -4)
// and the size 808 by 608.
RECT MaximizedRect(WindowObject* w) {
  const bool top = IsTopLevel(w);
  const int fx = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 0;
  const int fy = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CYFRAME) : 0;
  RECT area{};
  if (top) {
    area = {0, 0, VirtualScreen::Width(), VirtualScreen::Height()};
  } else {
    area = {0, 0, RectWidth(w->parent->client), RectHeight(w->parent->client)};
  }
  MINMAXINFO info{};
  info.ptMaxSize = {RectWidth(area) + 2 * fx, RectHeight(area) + 2 * fy};
  info.ptMaxPosition = {area.left - fx, area.top - fy};
  info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = {VirtualScreen::Width() + 2 * fx, VirtualScreen::Height() + 2 * fy};
  // The procedure may rewrite the structure. Only the maximised position and size are read back;
  // the tracking limits are not applied to the result here.
  CallProcedure(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return {info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
          info.ptMaxPosition.y + info.ptMaxSize.y};
}

RECT MinimizedRect(WindowObject* w) {
  const int width = 160;
  const int height = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
  // Minimised windows line up along the bottom of the screen (there is no
  // task bar to take them) or of the parent's client area: the caption left
  // of them is the way back.
  int slot = 0;
  // The caller has already set WS_MINIMIZE on this window, so it must leave itself out of the
  // count. With two visible minimised siblings the slot is 2 and x is 320.
  for (WindowObject* s : w->parent->children)
    if (s != w && (s->style & WS_MINIMIZE) && (s->style & WS_VISIBLE)) ++slot;
  const int bottom = IsTopLevel(w) ? VirtualScreen::Height() : RectHeight(w->parent->client);
  const int x = slot * width;
  return {x, bottom - height, x + width, bottom};
}

}  // namespace

// The common path for moving, sizing, stacking, showing and hiding. It offers the request to the
// procedure, applies the result, marks what must be repainted, settles activation, and then
// reports what really changed. The procedure can destroy the window on the way, so the record is
// looked up again after such calls.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || IsDesktop(w)) return FALSE;
  WINDOWPOS pos{window, insertAfter, x, y, width, height, flags};
  // The current values replace the ignored arguments, so the procedure sees real coordinates and
  // the code below can work from pos alone.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = RectWidth(w->rect);
    pos.cy = RectHeight(w->rect);
  }
  // A call that only recalculates the frame or does nothing skips this message.
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) ||
      !(flags & SWP_NOZORDER) || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
    CallProcedure(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if ((w = WindowOf(window)) == nullptr) return FALSE;
  // The procedure may have changed the flags as well as the rectangle, so its version counts from
  // here on.
  flags = pos.flags;
  // Keeps the right and bottom edges from falling before the left and top ones.
  if (pos.cx < 0) pos.cx = 0;
  if (pos.cy < 0) pos.cy = 0;

  // The old state is saved before anything is written, both to detect changes and to know which
  // screen area to repaint.
  const bool wasVisible = IsReallyVisible(w);
  const RECT oldScreen = WindowScreenRect(w);
  const RECT old = w->rect;
  const RECT oldClient = w->client;
  const auto oldOrder = w->parent->children;
  const RECT wanted{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  const bool moved = wanted.left != old.left || wanted.top != old.top;
  const bool sized = RectWidth(wanted) != RectWidth(old) || RectHeight(wanted) != RectHeight(old);
  w->rect = wanted;
  // The restored rectangle follows the window only while it is neither minimised nor maximised, so
  // that restoring it later finds the earlier place.
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = wanted;
  // Must follow the change of w->rect, as the client area is derived from the window's new size.
  if (sized || (flags & SWP_FRAMECHANGED)) RecalcClient(w);
  if (!(flags & SWP_NOZORDER)) PlaceInZOrder(w, pos.hwndInsertAfter);
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  const bool visible = IsReallyVisible(w);
  // Compares the lists themselves, so raising a window that is already in front does not count as
  // a change.
  const bool reordered = w->parent->children != oldOrder;
  const bool changed = moved || sized || reordered || wasVisible != visible ||
                       (flags & SWP_FRAMECHANGED) ||
                       RectWidth(oldClient) != RectWidth(w->client) ||
                       oldClient.left != w->client.left || oldClient.top != w->client.top;
  if (changed && !(flags & SWP_NOREDRAW)) {
    // The area the window showed on before goes through the parent, so that the parent and the
    // siblings there are redrawn.
    if (wasVisible) InvalidateScreenRegion(w->parent, RegionData(oldScreen), true, false);
    if (visible) {
      InvalidateScreenRegion(w, RegionData(WindowScreenRect(w)), true, true);
      // Siblings behind that were covered may show through now.
      if (!IsDesktop(w->parent) && wasVisible)
        InvalidateScreenRegion(w->parent, RegionData(oldScreen), true, false);
    }
  }
  // Set even with SWP_NOREDRAW, so a window that has just appeared still gets its frame painted.
  if (!wasVisible && visible) w->frameDirty = true;
  // Only a visible top-level window that is not minimised takes activation, and only when it was
  // shown or really changed its place in the order. A plain move or resize leaves activation
  // alone.
  if (!(flags & SWP_NOACTIVATE) && visible && IsTopLevel(w) && !(w->style & WS_MINIMIZE) &&
      (reordered || (flags & SWP_SHOWWINDOW)) && GetActiveWindow() != window)
    ActivateTopLevel(w, WA_ACTIVE);
  // Activation runs window procedures. If the window is gone the result is still TRUE, because the
  // position was already applied.
  if ((w = WindowOf(window)) == nullptr) return TRUE;
  if (!visible && wasVisible) DeactivateIfActive(w);
  // Built from the window as it is now, so the message carries the final rectangle and not the
  // requested one.
  WINDOWPOS done{window, pos.hwndInsertAfter, w->rect.left, w->rect.top, RectWidth(w->rect),
                 RectHeight(w->rect), flags};
  // Lets SendMoveAndSize leave out WM_MOVE or WM_SIZE when that part did not change, even if the
  // caller asked for it.
  if (!moved) done.flags |= SWP_NOMOVE;
  if (!sized) done.flags |= SWP_NOSIZE;
  if (moved || sized || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) || reordered)
    CallProcedure(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  return TRUE;
}

// Sends WM_MOVE and WM_SIZE after a change (the default answer to WM_WINDOWPOSCHANGED).
void SendMoveAndSize(WindowObject* w, const WINDOWPOS& pos) {
  const HWND handle = w->handle;
  // A frame change sends both messages, since the client area can move or change size while the
  // outer rectangle stays the same.
  if (!(pos.flags & SWP_NOMOVE) || (pos.flags & SWP_FRAMECHANGED))
    CallProcedure(w, WM_MOVE, 0,
                  MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
  if ((w = WindowOf(handle)) == nullptr) return;
  if (!(pos.flags & SWP_NOSIZE) || (pos.flags & SWP_FRAMECHANGED))
    CallProcedure(w, WM_SIZE, SizeKind(w),
                  MAKELPARAM(RectWidth(w->client), RectHeight(w->client)));
}

// Changes neither the z-order nor the activation, which is why the null insert position has no
// effect.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The list behind a deferred-positioning handle. It lives from BeginDeferWindowPos until
// EndDeferWindowPos, or until a failed DeferWindowPos deletes it.
struct HDWP__ {
  std::vector<WINDOWPOS> positions;
};

HDWP BeginDeferWindowPos(int count) {
  auto* list = new HDWP__;
  // The count only reserves space; more windows may be added. The test keeps a negative count from
  // becoming a huge size_t.
  if (count > 0) list->positions.reserve(size_t(count));
  return list;
}

HDWP DeferWindowPos(HDWP positions, HWND window, HWND insertAfter, int x, int y, int width,
                    int height, UINT flags) {
  if (positions == nullptr) return nullptr;
  // A bad window discards the whole batch, so the caller must stop using the handle once null is
  // returned.
  if (!IsWindow(window)) {
    delete positions;
    return nullptr;
  }
  // A second request for the same window replaces the first completely, flags included, but keeps
  // its place in the order.
  for (WINDOWPOS& p : positions->positions)
    if (p.hwnd == window) {
      p = {window, insertAfter, x, y, width, height, flags};
      return positions;
    }
  positions->positions.push_back({window, insertAfter, x, y, width, height, flags});
  return positions;
}

BOOL EndDeferWindowPos(HDWP positions) {
  if (positions == nullptr) return FALSE;
  // The list is moved out and the handle freed before windows are touched, because SetWindowPos
  // runs window procedures.
  std::vector<WINDOWPOS> list = std::move(positions->positions);
  delete positions;
  BOOL ok = TRUE;
  // Applied in the order added. A failure does not stop or undo the others; it only turns the
  // result to FALSE.
  for (const WINDOWPOS& p : list)
    if (!SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags)) ok = FALSE;
  return ok;
}

// SWP_NOACTIVATE is left out, so a visible top-level window that really moves forward is also
// activated.
BOOL BringWindowToTop(HWND window) {
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Turns a show command into style bits, a target rectangle and flags, then leaves the work to
// SetWindowPos. The result is whether the window's own visible bit was set before, not whether the
// command worked.
BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || IsDesktop(w)) return FALSE;
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool child = (w->style & WS_CHILD) != 0;
  UINT activate = child ? SWP_NOACTIVATE : 0;
  switch (command) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      CallProcedure(w, WM_SHOWWINDOW, FALSE, 0);
      if ((w = WindowOf(window)) == nullptr) return wasVisible;
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return wasVisible;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    case SW_SHOWMINNOACTIVE:
      activate = SWP_NOACTIVATE;
      break;
    default: break;
  }
  // WM_SHOWWINDOW is sent only when the visible bit is about to change, and its handler may
  // destroy the window.
  if (!wasVisible) {
    CallProcedure(w, WM_SHOWWINDOW, TRUE, 0);
    if ((w = WindowOf(window)) == nullptr) return wasVisible;
  }
  // Saved before the switch changes the state bits, for the stacking decision further down.
  const DWORD oldState = w->style;
  RECT target = w->rect;
  // SWP_FRAMECHANGED has the client area recalculated even when the size stays the same, since the
  // state bits may differ.
  UINT flags = SWP_SHOWWINDOW | activate | SWP_FRAMECHANGED;
  switch (command) {
    case SW_SHOWMAXIMIZED:
      // Saved only from the restored state. Maximising a minimised window must not record the
      // small caption rectangle as the place to return to.
      if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->rect;
      // The bit is set before SetWindowPos runs, which would otherwise store the maximised
      // rectangle as the restored one.
      w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
      target = MaximizedRect(w);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->rect;
      w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
      target = MinimizedRect(w);
      if (command == SW_MINIMIZE) flags |= SWP_NOACTIVATE;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      // Showing a window that is already in its restored state keeps its present rectangle.
      if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        target = w->normal;
      }
      break;
    default: break;
  }
  // Showing a document child of an MDI client that was hidden, minimised or
  // maximised puts it in front of its siblings (without activating it);
  // other children keep their place.
  const bool mdiChild = child && (w->exStyle & WS_EX_MDICHILD) != 0;
  const bool stateChange = !wasVisible || (oldState & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
  const bool quiet = command == SW_SHOWNOACTIVATE || command == SW_SHOWNA || command == SW_SHOWMINNOACTIVE;
  // SWP_NOZORDER cancels the HWND_TOP below. A child comes forward only if it is an MDI child
  // whose state changes through a command that is not quiet; a top-level window comes forward
  // unless the command avoids activation.
  if (child ? quiet || !(mdiChild && stateChange) : activate == SWP_NOACTIVATE) flags |= SWP_NOZORDER;
  SetWindowPos(window, HWND_TOP, target.left, target.top, RectWidth(target), RectHeight(target),
               flags);
  // A minimised window keeps WS_VISIBLE, so the deactivation for hidden windows in SetWindowPos
  // does not cover it.
  if ((w = WindowOf(window)) != nullptr && (w->style & WS_MINIMIZE)) DeactivateIfActive(w);
  return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
  WindowObject* w = WindowOf(window);
  return w != nullptr && IsReallyVisible(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  WindowObject* w = WindowOf(window);
  return w != nullptr && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
  WindowObject* w = WindowOf(window);
  return w != nullptr && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// The comma drops ShowWindow's result; the answer is whether the window still exists.
BOOL OpenIcon(HWND window) { return ShowWindow(window, SW_RESTORE), IsWindow(window); }

BOOL EnableWindow(HWND window, BOOL enable) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  // Nothing to do when the state already matches: enabling with TRUE while wasDisabled is FALSE
  // compares 1 with 1, and no WM_ENABLE is sent.
  if (enable == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    HWND focus = GetFocus();
    // Focus is also taken from a descendant, as a disabled window must not receive keys through
    // its children.
    if (focus == window || IsChild(window, focus)) SetFocus(nullptr);
    if (GetCapture() == window) ReleaseCapture();
  }
  CallProcedure(w, WM_ENABLE, enable, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  WindowObject* w = WindowOf(window);
  return w != nullptr && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- Geometry ----

BOOL GetWindowRect(HWND window, RECT* rect) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = WindowScreenRect(w);
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || rect == nullptr) return FALSE;
  if (IsDesktop(w))
    *rect = WindowScreenRect(w);
  else
    *rect = {0, 0, RectWidth(w->client), RectHeight(w->client)};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || point == nullptr) return FALSE;
  const POINT o = ClientScreenOrigin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || point == nullptr) return FALSE;
  const POINT o = ClientScreenOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// Shifts points by the difference of the two client corners; a null handle stands for the desktop.
// From a corner at (100, 50) to one at (30, 20), the point (5, 5) becomes (75, 35), and the result
// packs 70 and 30. Zero can mean a bad handle or equal corners.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  WindowObject* a = from == nullptr ? Desktop() : WindowOf(from);
  WindowObject* b = to == nullptr ? Desktop() : WindowOf(to);
  if (a == nullptr || b == nullptr) return 0;
  const POINT oa = ClientScreenOrigin(a), ob = ClientScreenOrigin(b);
  const int dx = oa.x - ob.x, dy = oa.y - ob.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELPARAM(dx, dy);
}

// The right and bottom edges are outside, so a point on the border between two adjacent windows
// belongs to just one.
static bool Inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Walks down from w, taking at each level the first child from the front that accepts the point,
// and returns w itself when none does.
static WindowObject* DeepestAt(WindowObject* w, POINT screen) {
  for (WindowObject* c : w->children) {
    if (!(c->style & WS_VISIBLE) || !Inside(WindowScreenRect(c), screen)) continue;
    // A child reaching beyond its parent's client area cannot be hit there; the desktop is exempt
    // from this test.
    if (!IsDesktop(w) && !Inside(ClientScreenRect(w), screen)) continue;
    // A disabled child gives the point to its parent instead of to a sibling behind it. Disabled
    // top-level windows are still found.
    if ((c->style & WS_DISABLED) && !IsTopLevel(c)) return w;
    // HTTRANSPARENT passes the point on to the next sibling behind.
    if (CallProcedure(c, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT)
      continue;
    return DeepestAt(c, screen);
  }
  return w;
}

HWND WindowFromPoint(POINT point) {
  WindowObject* w = DeepestAt(Desktop(), point);
  return IsDesktop(w) ? nullptr : w->handle;
}

// Looks one level down and tests rectangles only, so hidden, disabled and transparent children are
// found too, unlike in WindowFromPoint. Returns the parent when no child is hit, and null when the
// point is outside its client area.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
  WindowObject* w = WindowOf(parent);
  if (w == nullptr) return nullptr;
  POINT screen = clientPoint;
  ClientToScreen(parent, &screen);
  if (!Inside(ClientScreenRect(w), screen) && !IsDesktop(w)) return nullptr;
  for (WindowObject* c : w->children)
    if (Inside(WindowScreenRect(c), screen)) return c->handle;
  return parent;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || placement == nullptr) return FALSE;
  placement->flags = 0;
  placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                       : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                                  : SW_HIDE;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  // While minimised or maximised, the saved rectangle is reported, since w->rect holds the
  // temporary place.
  placement->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || placement == nullptr) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  // A minimised or maximised window only has its restored rectangle replaced, which a restoring
  // command in the ShowWindow call below then uses. Otherwise the window moves at once.
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE))
    w->normal = r;
  else
    SetWindowPos(window, nullptr, r.left, r.top, RectWidth(r), RectHeight(r),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window, int(placement->showCmd));
  return TRUE;
}

// Finds the frame widths by running the default client calculation on a temporary record and
// growing the caller's rectangle by the difference. If 0, 0, 1000, 1000 shrinks to 4, 24, 996,
// 996, the left, right and bottom grow by 4 and the top by 24.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) return FALSE;
  WindowObject probe;
  probe.style = style;
  probe.exStyle = exStyle;
  // The value 1 is no real menu; it only makes the handle non-null, so the record appears to have
  // one.
  probe.menu = menu ? reinterpret_cast<HMENU>(uintptr_t(1)) : nullptr;
  RECT r{0, 0, 1000, 1000};
  DefaultNcCalcSize(&probe, &r);
  rect->left -= r.left;
  rect->top -= r.top;
  rect->right += 1000 - r.right;
  rect->bottom += 1000 - r.bottom;
  return TRUE;
}
