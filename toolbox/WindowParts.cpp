/*
 * Relates windows on the screen to drawing ports: finds the part and port under a point, moves a
 * port's window, and cuts palettes out of a port's region. What kind of window a handle is, and
 * which palettes exist, is learnt from callbacks in GetWindowPartServices(); a callback that is
 * not installed counts as a no or is skipped. Ports are found through the linked port list by the
 * window their pixels belong to.
 */
#include "toolbox/WindowParts.h"

#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "toolbox/PortRegion.h"

namespace {

// The checks run left to right, so a null window or an empty callback answers false without a
// call.
bool Ask(const std::function<bool(HWND)>& query, HWND window) { return window != nullptr && query && query(window); }

// The listed port that draws into the window, else into its parent.
DrawingPort* ListedPortOf(HWND window) {
  // Runs at most twice, for the window and then its parent; the window's own port wins over the
  // parent's.
  for (HWND w = window; w != nullptr; w = w == window ? GetParent(window) : nullptr)
    for (DrawingPort* p = FirstPortInList(); p != nullptr; p = p->next)
      if (p->pixels != nullptr && p->pixels->window == w) return p;
  return nullptr;
}

}  // namespace

WindowPartServices& GetWindowPartServices() {
  static WindowPartServices services;
  return services;
}

// The tests go from the inside out: a view window itself, then a child of a frame or floating
// window, then the frame itself. A view usually sits in a frame, so testing the parent first would
// report its content as a control.
int16_t ClassifyWindowPartAt(uint32_t point, DrawingPort** out) {
  const WindowPartServices& services = GetWindowPartServices();
  const ShortPoint where = ShortPoint::FromPacked(point);
  HWND window = WindowFromPoint(POINT{where.h, where.v});
  HWND parent = window != nullptr ? GetParent(window) : nullptr;
  HWND found = nullptr;
  int16_t part = kPartDesktop;
  if (Ask(services.isViewWindow, window)) {
    found = window;
    part = kPartContent;
  } else if (Ask(services.isFrameWindow, parent) || Ask(services.isFloatingWindow, parent)) {
    // The port is looked up from the first child of the frame, not from the control that was hit.
    found = GetWindow(parent, GW_CHILD);
    part = kPartControl;
  } else if (Ask(services.isFrameWindow, window)) {
    // DefWindowProc expects the point in screen coordinates here, which is what WindowFromPoint
    // was given too.
    const LRESULT hit = DefWindowProc(window, WM_NCHITTEST, 0, MAKELPARAM(where.h, where.v));
    if (hit == HTNOWHERE || hit == HTERROR || hit == HTTRANSPARENT) {
      *out = nullptr;
      // The desktop part comes with a null port here, but with the desktop port when the window is
      // of no known kind; callers must allow for both.
      return kPartDesktop;
    }
    part = hit == HTCLIENT ? kPartContent : (hit == HTHSCROLL || hit == HTVSCROLL) ? kPartControl : kPartFrame;
    found = GetWindow(window, GW_CHILD);
  } else {
    *out = GetDesktopPort();
    return kPartDesktop;
  }
  *out = ListedPortOf(found);
  return part;
}

// The point is where the port window's client origin shall land on the screen, but the window that
// moves is the frame around it. A port without a window, or a window without a parent, is left
// alone.
void MovePortWindowTo(DrawingPort* port, int16_t h, int16_t v) {
  if (port == nullptr || port->pixels == nullptr || port->pixels->window == nullptr) return;
  HWND portWindow = port->pixels->window;
  HWND frame = GetParent(portWindow);
  if (frame == nullptr) return;
  // The frame's position in the coordinates of its own parent (the screen
  // for a top-level window), and the port window's client origin.
  RECT frameRect{};
  GetWindowRect(frame, &frameRect);
  POINT topLeft{frameRect.left, frameRect.top};
  // SetWindowPos places a child window in its parent's client coordinates, while GetWindowRect
  // answers screen coordinates.
  if ((GetWindowLongPtr(frame, GWL_STYLE) & WS_CHILD) != 0) ScreenToClient(GetParent(frame), &topLeft);
  POINT origin{0, 0};
  ClientToScreen(portWindow, &origin);
  // Moves the frame by the distance the client origin still has to go: frame at 100, origin at 104
  // and h 50 give 46, which puts the origin at 50.
  SetWindowPos(frame, nullptr, topLeft.x + h - origin.x, topLeft.y + v - origin.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const WindowPartServices& services = GetWindowPartServices();
  // Called after the move, so that the region is worked out from the new position.
  if (services.updatePortWindowRegion) services.updatePortWindowRegion(port);
}

void BringWindowPortToFront(DrawingPort* window) {
  if (window != nullptr) MovePortToListHead(window);
}

// Cuts the palette's outer rectangle out of the region in place. Nothing happens when the port has
// no owner window or the palette is hidden.
void ExcludePaletteWindowFromRegion(DrawingPort* port, DrawingPort* window, PortRegion* region) {
  if (port == nullptr || window == nullptr || region == nullptr || port->ownerWindow == nullptr) return;
  if (port->pixels == nullptr || window->pixels == nullptr) return;
  HWND palette = window->pixels->window;
  if (palette == nullptr || !IsWindowVisible(palette)) return;
  // The palette's frame: the window itself or the frame it sits in.
  const WindowPartServices& services = GetWindowPartServices();
  HWND frame = palette;
  HWND parent = GetParent(palette);
  if (Ask(services.isFloatingWindow, parent) || Ask(services.isFrameWindow, parent)) frame = parent;
  RECT rect{};
  GetWindowRect(frame, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  HWND portWindow = port->pixels->window;
  if (portWindow != nullptr) {
    // GetWindowRect answers screen coordinates; these calls bring both corners into the port
    // window's client coordinates.
    ScreenToClient(portWindow, &corners[0]);
    ScreenToClient(portWindow, &corners[1]);
  }
  // Client position 0 corresponds to the port rectangle's top left: with portRect.left 100, a
  // corner at client 20 lies at 120 in the port.
  const int dh = port->portRect.left, dv = port->portRect.top;
  PortRegion* cut = NewPortRegionOrFail();
  SetPortRegionToRect(cut, ShortRect{int16_t(corners[0].y + dv), int16_t(corners[0].x + dh),
                                     int16_t(corners[1].y + dv), int16_t(corners[1].x + dh)});
  // The region is both source and result, so successive calls add up their cuts. The temporary
  // region belongs to this function and is disposed of afterwards.
  SubtractPortRegions(region, cut, region);
  DisposePortRegion(cut);
}

// Cuts the tools palette and then the listed ones out of the same region. A missing callback or a
// null tools port is skipped, and null entries in the list are ignored by the callee.
void ExcludeFloatingPalettesFromRegion(DrawingPort* port, PortRegion* region) {
  const WindowPartServices& services = GetWindowPartServices();
  if (services.toolsPaletteWindow)
    if (DrawingPort* tools = services.toolsPaletteWindow()) ExcludePaletteWindowFromRegion(port, tools, region);
  if (services.floatingPalettes)
    for (DrawingPort* palette : services.floatingPalettes()) ExcludePaletteWindowFromRegion(port, palette, region);
}
