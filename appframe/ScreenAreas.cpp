/*
 * Works out screen rectangles from system metrics and the current window positions, and moves the
 * frame between screen modes. The document area starts from the MDI client, or from the restored
 * position of a minimised frame, and is then narrowed by a docked tools palette and by margins.
 * Nothing is cached, so each call reflects the windows as they stand.
 */
#include "appframe/ScreenAreas.h"

#include <algorithm>

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/FrameLayout.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/Win32Services.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/WindowParts.h"

namespace {
constexpr int kPaletteSnap = 16;
}  // namespace

void GetFrameInsets(RECT& out) {
  const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
  out = {frameX, frameY + GetSystemMetrics(SM_CYCAPTION), frameX, frameY};
}

void GetFreeDocumentArea(RECT& out) {
  RECT insets{};
  GetFrameInsets(insets);
  HWND frame = GetFrameWindow();
  // A minimised frame has no useful client area on screen, so the area comes from the position it
  // will be restored to, less the frame's insets.
  if (frame != nullptr && IsIconic(frame)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(frame, &placement);
    out = placement.rcNormalPosition;
    out = {out.left + insets.left, out.top + insets.top, out.right - insets.right, out.bottom - insets.bottom};
  } else {
    ShortRect client;
    GetMdiClientScreenRect(client);
    out = {client.left, client.top, client.right, client.bottom};
  }
  // The tools palette standing at one side of the area narrows it.
  const WindowPartServices& parts = GetWindowPartServices();
  DrawingPort* palette = parts.toolsPaletteWindow ? parts.toolsPaletteWindow() : nullptr;
  HWND paletteWindow = palette != nullptr && palette->pixels != nullptr ? palette->pixels->window : nullptr;
  RECT tools{};
  if (paletteWindow != nullptr) GetWindowRect(GetParent(paletteWindow) != nullptr ? GetParent(paletteWindow) : paletteWindow, &tools);
  // Without a palette window the rectangle stays empty and fails this test. A palette reaching
  // past the left or right edge of the area is ignored too.
  if (tools.right > tools.left && tools.bottom > tools.top && tools.left >= out.left && tools.right <= out.right) {
    // With the area's left at 0 and a palette from 10 to 60, the gap of 10 is within 16, so the
    // left edge becomes 60 plus the frame width plus 2.
    if (tools.left - out.left <= kPaletteSnap)
      out.left = tools.right + GetSystemMetrics(SM_CXFRAME) + 2;
    else if (out.right - tools.right <= kPaletteSnap)
      out.right = tools.left;
  }
  out = {out.left + 2 + insets.left, out.top + 2 + insets.top, out.right - 2 - insets.right,
         out.bottom - 2 - insets.bottom};
}

void GetMdiClientScreenRect(ShortRect& out) {
  RECT r{};
  if (HWND client = GetMdiClientWindow()) GetWindowRect(client, &r);
  out = {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

void NotifyMdiChildrenMoved() {
  HWND client = GetMdiClientWindow();
  if (client == nullptr) return;
  for (HWND child = GetWindow(client, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    // WS_CAPTION is made of two style bits, so the whole mask is compared: a child with only a
    // border has one of them and is skipped.
    if ((GetWindowLong(child, GWL_STYLE) & WS_CAPTION) != LONG(WS_CAPTION)) continue;
    POINT origin{0, 0};
    ClientToScreen(child, &origin);
    // WM_MOVE carries a child's client origin in its parent's coordinates, hence the way through
    // screen coordinates.
    ScreenToClient(client, &origin);
    SendMessage(child, WM_MOVE, 0, MAKELPARAM(int(origin.x), int(origin.y)));
  }
}

void ApplyScreenMode(int mode) {
  LayoutFrameForScreenMode(GetFrameWindow(), mode == 1 ? 21 : mode == 2 ? 22 : 20);
  const DialogServiceHooks& hooks = GetDialogServiceHooks();
  if (hooks.adjustFrontWindowForScreenMode) hooks.adjustFrontWindowForScreenMode(mode);
}

bool ReadScreenRectMatches(TStreamReader& stream) {
  const ShortRect r = stream.ReadRect();
  return r.top == 0 && r.left == 0 && r.bottom == GetSystemMetrics(SM_CYSCREEN) &&
         r.right == GetSystemMetrics(SM_CXSCREEN);
}

void WriteScreenRect(TStreamWriter& stream) {
  stream.WriteRect({0, 0, int16_t(GetSystemMetrics(SM_CYSCREEN)), int16_t(GetSystemMetrics(SM_CXSCREEN))});
}

bool IsPointOverViewWindow(ShortPoint point, TView* view) {
  // The view is focused before the point is converted; one that cannot be focused counts as not
  // under the point.
  if (view == nullptr || !view->FocusDrawing()) return false;
  LocalPointToScreen(point);
  DrawingPort* port = nullptr;
  if (ClassifyWindowPartAt(PackScreenPoint(point.h, point.v), &port) != kPartContent) return false;
  TWindow* window = view->GetWindow();
  // Another window covering the view at this point yields a different port, so the answer is then
  // false.
  return window != nullptr && port != nullptr && port == window->GetDrawingPort();
}
