// Device contexts of windows: the surface is the virtual screen, the origin
// the window's (or its client area's) corner, the visible region what of it
// shows on the screen.
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/WindowObject.h"
#include "platform/user/WindowPaint.h"

HDC MakeWindowDc(WindowObject* w, bool whole, const RegionData* limitScreen) {
  RegionData visible = VisibleScreenRegion(w, !whole);
  if (whole && (w->style & WS_CLIPCHILDREN)) {
    // A window context of a parent that clips its children leaves them alone
    // too, as far as they show: a child shows only inside the client area, so
    // one that reaches past it leaves the frame's edge to the frame.
    const RegionData client(ClientScreenRect(w));
    for (const WindowObject* c : w->children)
      if (c->style & WS_VISIBLE)
        visible = RegionData::Combine(visible, RegionData::Combine(RegionData(WindowScreenRect(c)), client, RGN_AND),
                                      RGN_DIFF);
  }
  if (limitScreen != nullptr) visible = RegionData::Combine(visible, *limitScreen, RGN_AND);
  const POINT origin = whole ? WindowScreenOrigin(w) : ClientScreenOrigin(w);
  visible.Offset(-origin.x, -origin.y);
  return CreateSurfaceDC(&VirtualScreen::Surface(), origin, std::move(visible), w->handle);
}

namespace {

HDC ProvideDc(HWND window, bool whole) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return nullptr;
  return MakeWindowDc(w, whole, nullptr);
}

bool TakeBackDc(HWND, HDC dc) {
  DeviceContext* context = DcFromHandle(dc);
  if (context == nullptr || context->DcType() != DeviceContext::Type::Window) return false;
  DeleteDC(dc);
  return true;
}

const bool gProviderInstalled = [] {
  SetWindowDcProvider({ProvideDc, TakeBackDc});
  return true;
}();

}  // namespace

HDC GetDCEx(HWND window, HRGN clip, DWORD flags) {
  (void)gProviderInstalled;
  WindowObject* w = window == nullptr ? Desktop() : WindowOf(window);
  if (w == nullptr) return nullptr;
  RegionData limit;
  const RegionData* limitPtr = nullptr;
  if ((flags & DCX_INTERSECTRGN) && clip != nullptr) {
    if (RegionData* r = RegionFromHandle(clip)) {
      limit = *r;
      limitPtr = &limit;
    }
  }
  if (IsDesktop(w)) {
    RegionData screen(WindowScreenRect(w));
    if (limitPtr != nullptr) screen = RegionData::Combine(screen, limit, RGN_AND);
    return CreateSurfaceDC(&VirtualScreen::Surface(), {0, 0}, std::move(screen), nullptr);
  }
  return MakeWindowDc(w, (flags & DCX_WINDOW) != 0, limitPtr);
}

// Keeps the provider installed whenever the window system is linked in.
void EnsureWindowDcProvider() { (void)gProviderInstalled; }
