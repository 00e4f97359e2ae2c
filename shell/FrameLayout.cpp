/*
 * Places the status bar at the bottom of the frame and gives the MDI client the space above it.
 * The bar is laid out first, because the client's lower edge is read from the bar's new position.
 * Both steps work in the frame's client coordinates and convert from screen coordinates where
 * needed.
 */
#include "shell/FrameLayout.h"

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/WindowPaint.h"
#include "shell/ShellGlobals.h"

namespace {
HWND gStatusBar = nullptr;
}

HWND GetStatusWindow() { return gStatusBar; }
void SetStatusWindow(HWND bar) { gStatusBar = bar; }

int LayoutStatusBar(HWND frame) {
  if (gStatusBar == nullptr || !IsWindow(gStatusBar)) return -1;
  RECT bar{}, client{};
  GetWindowRect(gStatusBar, &bar);
  GetClientRect(frame, &client);
  const int height = bar.bottom - bar.top;
  POINT bottom{0, client.bottom};
  ClientToScreen(frame, &bottom);
  // A client height of 600 and a bar of 20 give a top of 580.
  int top = client.bottom - height;
  // When the frame reaches below the screen, the bar moves up to stay visible: if the screen ends
  // at client position 588, a bar of 20 gets top 568.
  if (bottom.y > VirtualScreen::Height()) {
    POINT screenBottom{0, VirtualScreen::Height()};
    ScreenToClient(frame, &screenBottom);
    top = screenBottom.y - height;
  }
  SetWindowPos(gStatusBar, nullptr, 138, top, client.right - 137, height, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(gStatusBar, nullptr, TRUE);
  return height;
}

void LayoutMdiClientForStatusBar(HWND frame, int width, int height) {
  const int barHeight = LayoutStatusBar(frame);
  HWND client = GetMdiClientWindow();
  if (client == nullptr) return;
  RECT r{};
  GetWindowRect(client, &r);
  // The client keeps its present left and top corner; just its right and bottom edges are fitted.
  POINT corner{r.left, r.top};
  ScreenToClient(frame, &corner);
  int bottom = height;
  // A hidden bar takes no space, although it has been laid out.
  if (barHeight >= 0 && IsWindowVisible(gStatusBar)) {
    RECT bar{};
    GetWindowRect(gStatusBar, &bar);
    POINT top{bar.left, bar.top};
    ScreenToClient(frame, &top);
    bottom = top.y;
  }
  MoveWindow(client, corner.x, corner.y, width - corner.x, bottom - corner.y, TRUE);
}
