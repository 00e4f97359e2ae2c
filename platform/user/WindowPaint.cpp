// Update regions, WM_PAINT, BeginPaint and EndPaint.
#include "platform/user/WindowPaint.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Message.h"
#include "platform/user/WindowObject.h"

namespace {

// Turns a client-coordinate rectangle into a screen region cut to the client area; null means the
// whole client area. With the client corner at (100, 50), the rectangle 10, 10, 30, 30 becomes
// 110, 60, 130, 80.
RegionData ClientScreenArea(WindowObject* w, const RECT* rect) {
  const RECT cr = ClientScreenRect(w);
  if (rect == nullptr) return RegionData(cr);
  RegionData r(rect->left + cr.left, rect->top + cr.top, rect->right + cr.left,
               rect->bottom + cr.top);
  return RegionData::Combine(r, RegionData(cr), RGN_AND);
}

// Marks a client-coordinate region of this window alone.
void AddUpdate(WindowObject* w, RegionData local, bool erase) {
  // w->client is in window coordinates, so the bounds are rebuilt from its size with the corner at
  // 0, 0 to match the client coordinates of the update region.
  const RECT bounds{0, 0, RectWidth(w->client), RectHeight(w->client)};
  local = RegionData::Combine(local, RegionData(bounds), RGN_AND);
  // Leaving here keeps the erase flag as it was, so marking an area outside the client area
  // requests nothing.
  if (local.Empty()) return;
  w->update = w->update ? RegionData::Combine(*w->update, local, RGN_OR) : local;
  // Once requested, erasing stays requested for the whole update region, even if later calls pass
  // false.
  w->erase = w->erase || erase;
}

// Takes a client-coordinate region out of the pending update. When nothing is left, the erase
// request goes with it, because there is no area left to erase.
void SubtractUpdate(WindowObject* w, const RegionData& local) {
  if (!w->update) return;
  *w->update = RegionData::Combine(*w->update, local, RGN_DIFF);
  if (w->update->Empty()) {
    w->update.reset();
    w->erase = false;
  }
}

void PaintFrameNow(WindowObject* w) {
  if (!w->frameDirty) return;
  // Cleared before the call, so a frame request made while WM_NCPAINT is handled survives, and a
  // nested BeginPaint does not send the message again.
  w->frameDirty = false;
  CallProcedure(w, WM_NCPAINT, 1, 0);
}

}  // namespace

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  EnsureWindowDcProvider();
  WindowObject* w = WindowOf(window);
  if (w == nullptr || paint == nullptr) return nullptr;
  std::memset(paint, 0, sizeof *paint);
  PaintFrameNow(w);
  // WM_NCPAINT runs the window's procedure, which may destroy the window, so the record is looked
  // up again by handle.
  if ((w = WindowOf(window)) == nullptr) return nullptr;
  // The pending state is copied and cleared before WM_ERASEBKGND is sent. Anything invalidated
  // from then on, by the erase handler or while the program paints, belongs to the next paint.
  RegionData local = w->update ? *w->update : RegionData();
  const bool erase = w->erase;
  w->update.reset();
  w->erase = false;
  w->internalPaint = false;
  const POINT origin = ClientScreenOrigin(w);
  RegionData screen = local;
  screen.Offset(origin.x, origin.y);
  // The region is passed even when it is empty, since a null pointer would mean no limit at all.
  HDC dc = MakeWindowDc(w, false, &screen);
  paint->hdc = dc;
  paint->rcPaint = local.Empty() ? RECT{0, 0, 0, 0} : local.Box();
  paint->fErase = erase ? TRUE : FALSE;
  // fErase stays TRUE only when the procedure answers WM_ERASEBKGND with zero, which tells the
  // program to draw the background itself.
  if (erase && !local.Empty() &&
      CallProcedure(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0)
    paint->fErase = FALSE;
  return dc;
}

// Only gives back the device context: BeginPaint has already cleared the update region, so nothing
// is validated here and the window handle is not needed.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint == nullptr || paint->hdc == nullptr) return FALSE;
  DeleteDC(paint->hdc);
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  // A null window means the whole screen: the desktop is repainted at once and the windows over it
  // are marked.
  if (window == nullptr) {
    ExposeScreenRegion(RegionData(WindowScreenRect(Desktop())));
    return TRUE;
  }
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  RegionData local = rect != nullptr ? RegionData(*rect)
                                     : RegionData(0, 0, RectWidth(w->client), RectHeight(w->client));
  // Marks this window alone; child windows keep their own update regions. RedrawWindow with
  // RDW_ALLCHILDREN reaches the descendants.
  AddUpdate(w, local, erase != FALSE);
  return TRUE;
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  if (region == nullptr) return InvalidateRect(window, nullptr, erase);
  RegionData* data = RegionFromHandle(region);
  if (data == nullptr) return FALSE;
  // The region is taken as client coordinates and passed by value, so clipping it leaves the
  // caller's region unchanged.
  AddUpdate(w, *data, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  // A null rectangle also drops a pending internal paint, which validating a part does not. A
  // dirty frame stays pending in both cases.
  if (rect == nullptr) {
    w->update.reset();
    w->erase = false;
    w->internalPaint = false;
    return TRUE;
  }
  SubtractUpdate(w, RegionData(*rect));
  return TRUE;
}

BOOL ValidateRgn(HWND window, HRGN region) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  if (region == nullptr) return ValidateRect(window, nullptr);
  if (RegionData* data = RegionFromHandle(region)) SubtractUpdate(w, *data);
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  const bool any = w->update && !w->update->Empty();
  if (rect != nullptr) *rect = any ? w->update->Box() : RECT{0, 0, 0, 0};
  // Erases ahead of painting but leaves the update region pending. The erase request is dropped
  // only when the procedure answers nonzero; otherwise BeginPaint asks again.
  if (any && erase && w->erase) {
    HDC dc = MakeWindowDc(w, false, nullptr);
    if (CallProcedure(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0) w->erase = false;
    DeleteDC(dc);
  }
  return any ? TRUE : FALSE;
}

int GetUpdateRgn(HWND window, HRGN region, BOOL erase) {
  WindowObject* w = WindowOf(window);
  RegionData* out = RegionFromHandle(region);
  if (w == nullptr || out == nullptr) return RGN_ERROR;
  *out = w->update ? *w->update : RegionData();
  // Called only for its erasing; the region was copied out before, so it shows the state from
  // before the procedure ran.
  GetUpdateRect(window, nullptr, erase);
  return out->Complexity();
}

BOOL UpdateWindow(HWND window) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  // A hidden window counts as success and keeps its update region for when it shows.
  if (!IsReallyVisible(w)) return TRUE;
  // Calls the procedure directly instead of waiting for the message loop. A dirty frame or an
  // internal paint request is enough, even with an empty update region.
  if ((w->update && !w->update->Empty()) || w->frameDirty || w->internalPaint)
    CallProcedure(w, WM_PAINT, 0, 0);
  return TRUE;
}

// Works in the order invalidate, internal paint, validate, paint now, so one call can mark an area
// and have it drawn before it returns. The area is kept in screen coordinates because
// InvalidateScreenRegion and ExposeScreenRegion take those.
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
  WindowObject* w = window == nullptr ? Desktop() : WindowOf(window);
  if (w == nullptr) return FALSE;
  RegionData screen;
  if (region != nullptr) {
    // A handle that gives no region leaves the area empty, so nothing is invalidated or validated
    // instead of the whole client area.
    if (RegionData* data = RegionFromHandle(region)) {
      screen = *data;
      const POINT o = ClientScreenOrigin(w);
      screen.Offset(o.x, o.y);
    }
  } else {
    screen = ClientScreenArea(w, rect);
  }
  if (flags & RDW_INVALIDATE) {
    if (flags & RDW_FRAME) w->frameDirty = true;
    if (flags & RDW_ALLCHILDREN) {
      InvalidateScreenRegion(w, screen, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0);
    } else if (!IsDesktop(w)) {
      RegionData local = screen;
      const POINT o = ClientScreenOrigin(w);
      // Back to client coordinates, which AddUpdate and the update region use.
      local.Offset(-o.x, -o.y);
      AddUpdate(w, local, (flags & RDW_ERASE) != 0);
    } else {
      ExposeScreenRegion(screen);
    }
  }
  if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  if (flags & RDW_VALIDATE) {
    RegionData local = screen;
    const POINT o = ClientScreenOrigin(w);
    local.Offset(-o.x, -o.y);
    SubtractUpdate(w, local);
  }
  // RDW_ERASENOW is handled like RDW_UPDATENOW: the window gets a full WM_PAINT, not just an
  // erase.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    if (IsDesktop(w)) {
      PaintAllWindows();
    } else {
      UpdateWindow(window);
      if (flags & RDW_ALLCHILDREN) {
        // Handles are collected first because painting a child may create, destroy or reorder
        // windows, which would upset a walk over the live list. A child gone by its turn just
        // makes RedrawWindow return FALSE.
        std::vector<HWND> children;
        for (WindowObject* c : w->children) children.push_back(c->handle);
        for (HWND c : children) RedrawWindow(c, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      }
    }
  }
  return TRUE;
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return FALSE;
  const int width = RectWidth(w->client), height = RectHeight(w->client);
  const RegionData client(0, 0, width, height);
  const RegionData area = scroll != nullptr ? RegionData::Combine(client, RegionData(*scroll), RGN_AND) : client;
  const RegionData limit = clip != nullptr ? RegionData::Combine(client, RegionData(*clip), RGN_AND) : client;
  // Only pixels that show on the screen move: a part of the window under a
  // sibling, a child or another window has nothing of this window's to move,
  // so what it would have moved to is drawn again instead.
  const RECT screen = ClientScreenRect(w);
  RegionData shown = VisibleScreenRegion(w, true);
  shown.Offset(-screen.left, -screen.top);
  // What shows is shifted, then cut to the clip and scroll areas. In a fully visible 100 by 100
  // client with dy = -10, the shifted region is -10 to 90 vertically, and 0 to 90 remains.
  RegionData moved = RegionData::Combine(area, shown, RGN_AND);
  moved.Offset(dx, dy);
  moved = RegionData::Combine(RegionData::Combine(moved, limit, RGN_AND), area, RGN_AND);
  if (!moved.Empty()) {
    // Through a copy, so that pieces moved first cannot overwrite the
    // sources of later ones.
    HDC dc = MakeWindowDc(w, false, nullptr);
    HDC copy = CreateCompatibleDC(dc);
    HBITMAP pixels = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(copy, pixels);
    BitBlt(copy, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    moved.ForEachRect(RECT{0, 0, width, height}, [&](int32_t y1, int32_t y2, int32_t x1, int32_t x2) {
      // Each rectangle is a destination; subtracting dx and dy gives its source in the copy.
      BitBlt(dc, x1, y1, x2 - x1, y2 - y1, copy, x1 - dx, y1 - dy, SRCCOPY);
    });
    SelectObject(copy, old);
    DeleteObject(pixels);
    DeleteDC(copy);
    DeleteDC(dc);
  }
  if (w->update) {
    // Pending updates in the scrolled area move with its pixels.
    RegionData inside = RegionData::Combine(*w->update, area, RGN_AND);
    *w->update = RegionData::Combine(*w->update, area, RGN_DIFF);
    // Whatever this shifts out of the scroll area is dropped by the intersection that follows, as
    // its pixels are gone too.
    inside.Offset(dx, dy);
    *w->update = RegionData::Combine(*w->update, RegionData::Combine(inside, area, RGN_AND), RGN_OR);
  }
  // Marks the part of the area that received no moved pixels. In the 100 by 100 example with dy =
  // -10, that is the strip from 90 to 100 at the bottom.
  AddUpdate(w, RegionData::Combine(RegionData::Combine(area, limit, RGN_AND), moved, RGN_DIFF), true);
  // The rectangles are changed directly, so this loop sends the children no position messages.
  for (WindowObject* c : w->children) {
    c->rect.left += dx;
    c->rect.right += dx;
    c->rect.top += dy;
    c->rect.bottom += dy;
  }
  return TRUE;
}

void PaintAllWindows() {
  // The limit ends the loop even if procedures keep invalidating windows as they paint.
  for (int guard = 0; guard < 100000; ++guard) {
    WindowObject* w = NextWindowToPaint();
    if (w == nullptr) return;
    // Kept because the record may be gone once the procedure returns.
    const HWND handle = w->handle;
    CallProcedure(w, WM_PAINT, 0, 0);
    // A procedure that never validates is painted once per call here.
    if (WindowObject* still = WindowOf(handle); still == w && NextWindowToPaint() == w) {
      ValidateRect(handle, nullptr);
      // ValidateRect leaves the frame flag alone, and a flag left set could have the same window
      // chosen again.
      w->frameDirty = false;
    }
  }
}
