/*
 * Places the status bar, the MDI client and the frame itself, in the standard layout and in the
 * full-screen modes. LayoutMdiClientForStatusBar moves the bar first, because the client's bottom
 * edge is then read from the bar's window. A screen mode change places the frame and the active
 * document, then gives the palette its menu. The rectangles to return to wait in one map keyed by
 * window: full-screen codes fill it and code 20 takes the entries out again.
 */
#include "appframe/FrameLayout.h"

#include <map>

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Mdi.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowPaint.h"
#include "appframe/PaletteCaption.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/Win32Services.h"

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
  int top = client.bottom - height;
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
  POINT corner{r.left, r.top};
  ScreenToClient(frame, &corner);
  int bottom = height;
  // A bar that exists but is hidden still reports its height, so visibility is tested too;
  // otherwise the client would leave an empty strip.
  if (barHeight >= 0 && IsWindowVisible(gStatusBar)) {
    RECT bar{};
    GetWindowRect(gStatusBar, &bar);
    POINT top{bar.left, bar.top};
    ScreenToClient(frame, &top);
    bottom = top.y;
  }
  MoveWindow(client, corner.x, corner.y, width - corner.x, bottom - corner.y, TRUE);
}

namespace {

// The rectangles the frame and its document windows had before a full-screen
// mode (the frame's on the screen, a child's in the MDI client).
std::map<HWND, RECT>& SavedRects() {
  static std::map<HWND, RECT> saved;
  return saved;
}

constexpr int kStandardLayout = 20;
constexpr int kFullScreenWithMenu = 21;

// WS_CAPTION is two bits, and a window with just a border has one of them, so the whole mask is
// compared.
bool HasCaption(HWND window) { return (GetWindowLong(window, GWL_STYLE) & WS_CAPTION) == LONG(WS_CAPTION); }

HWND gPaletteWindow = nullptr;
constexpr int kFullScreen = 22;
// The caption bar's style bit for a menu bar in its menu box.
constexpr LONG kCaptionHoldsMenuBar = 0x0002;

// The palette's menu box: its old menu emptied (the titles' submenus are the
// bar's and stay) and destroyed; in full screen without the menu bar, a copy
// of the bar.
void GiveMenuBarToPalette(HWND frame, int code) {
  HWND palette = GetGuideWindow() != nullptr ? GetGuideWindow() : gPaletteWindow;
  if (palette == nullptr || !IsWindow(palette)) return;
  const LONG style = GetWindowLong(palette, GWL_STYLE);
  SetWindowLongPtr(palette, GWL_STYLE, code == kFullScreen ? style | kCaptionHoldsMenuBar : style & ~kCaptionHoldsMenuBar);
  if (HMENU old = reinterpret_cast<HMENU>(SendMessage(palette, kGetPaletteMenuMessage, 0, 0))) {
    while (GetMenuItemCount(old) > 0) RemoveMenu(old, 0, MF_BYPOSITION);
    // DestroyMenu destroys submenus that are still attached, so the loop must have emptied the
    // menu first or the frame's menu bar would lose its own.
    DestroyMenu(old);
  }
  SendMessage(palette, kSetPaletteMenuMessage, 0, 1);
  if (code == kFullScreen) {
    HMENU bar = GetMenu(frame);
    HMENU copy = CreatePopupMenu();
    for (int title = 0; title < GetMenuItemCount(bar); ++title) {
      // Titles are cut after 32 characters; the last byte is the terminator.
      char text[33] = {};
      GetMenuString(bar, UINT(title), text, sizeof text, MF_BYPOSITION);
      if (HMENU submenu = GetSubMenu(bar, title)) AppendMenu(copy, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text);
    }
    SendMessage(palette, kSetPaletteMenuMessage, reinterpret_cast<WPARAM>(copy), 1);
  }
  SendMessage(palette, WM_NCPAINT, 1, 0);
}

// The frame and its document windows for a screen mode.
void PlaceFrameForScreenMode(HWND frame, int code);

}  // namespace

void SetScreenModePaletteWindow(HWND window) { gPaletteWindow = window; }

void LayoutFrameForScreenMode(HWND frame, int code) {
  if (frame == nullptr) return;
  PlaceFrameForScreenMode(frame, code);
  GiveMenuBarToPalette(frame, code);
}

namespace {

void PlaceFrameForScreenMode(HWND frame, int code) {
  std::map<HWND, RECT>& saved = SavedRects();
  HWND client = GetMdiClientWindow();
  HWND active = client != nullptr ? reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  auto children = [&](auto&& visit) {
    if (client == nullptr) return;
    for (HWND child = GetWindow(client, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      if (HasCaption(child) && (!IsIconic(child) || child == active)) visit(child);
  };
  if (code == kStandardLayout) {
    auto frameRect = saved.find(frame);
    // No saved rectangle means that no full-screen mode is in force, so asking for the standard
    // layout twice changes nothing.
    if (frameRect == saved.end()) return;
    const RECT r = frameRect->second;
    saved.erase(frameRect);
    SetWindowPos(frame, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    children([&](HWND child) {
      if (IsIconic(child) || IsZoomed(child)) ShowWindow(child, SW_RESTORE);
      auto childRect = saved.find(child);
      if (childRect == saved.end()) return;
      const RECT c = childRect->second;
      saved.erase(childRect);
      SetWindowPos(child, nullptr, c.left, c.top, c.right - c.left, c.bottom - c.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    });
    return;
  }
  // Saved on the first switch alone: going from 21 to 22 must not replace the standard rectangle
  // with a full-screen one.
  if (saved.find(frame) == saved.end()) {
    RECT r{};
    GetWindowRect(frame, &r);
    saved[frame] = r;
  }
  RECT insets{};
  GetWindowFrameInsets(frame, insets);
  const int thumb = GetSystemMetrics(SM_CYVTHUMB);
  const int x = -int(insets.left);
  const int y = -int(insets.top) + (code == kFullScreenWithMenu ? GetSystemMetrics(SM_CYMENU) : 0);
  const int width = int(insets.left + insets.right) + thumb + VirtualScreen::Width();
  const int height = int(insets.bottom) + thumb + VirtualScreen::Height() - y;
  SetWindowPos(frame, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (client == nullptr) return;
  // Hidden while the documents are restored and moved, so the steps between are not seen; the last
  // line shows it again.
  ShowWindow(client, SW_HIDE);
  children([&](HWND child) {
    if (IsIconic(child) || IsZoomed(child)) ShowWindow(child, SW_RESTORE);
  });
  if (active != nullptr) {
    if (saved.find(active) == saved.end()) {
      RECT r{};
      GetWindowRect(active, &r);
      // A child is positioned in its parent's coordinates, so the screen rectangle is converted
      // before it is kept for the way back.
      MapRectBetweenWindows(r, nullptr, client);
      saved[active] = r;
    }
    const int caption = GetSystemMetrics(SM_CYCAPTION), frameWidth = GetSystemMetrics(SM_CXFRAME);
    const int childHeight = thumb + caption + 2 * frameWidth + VirtualScreen::Height() -
                            (code == kFullScreenWithMenu ? GetSystemMetrics(SM_CYMENU) : 0);
    SetWindowPos(active, nullptr, -int(insets.left), -caption - frameWidth, width, childHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(client, SW_SHOW);
}

}  // namespace
