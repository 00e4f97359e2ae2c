/*
 * Works out a new top left corner for a window from its size and a reference rectangle in screen
 * coordinates, then moves it without resizing, reordering or activating it.
 */
#include "appframe/PositionWindow.h"

#include <algorithm>

#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowRect.h"

void PositionWindow(HWND window, uint32_t flags) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HWND parent = GetParent(window);
  const bool onDesktop = (flags & kPositionOnDesktop) != 0 || parent == nullptr;
  RECT reference{};
  if (onDesktop) {
    GetWindowRect(GetDesktopWindow(), &reference);
  } else {
    GetClientRect(parent, &reference);
    // A client rectangle starts at 0,0, so it is shifted to where the parent's client area lies on
    // the screen.
    POINT corner{reference.left, reference.top};
    ClientToScreen(parent, &corner);
    OffsetRect(&reference, corner.x - reference.left, corner.y - reference.top);
  }
  int offset = 0;
  if (flags & kPositionCaptionOffset) {
    offset = GetSystemMetrics(SM_CXSIZE);
    // Without a system menu the shift is smaller: a width of 18 gives 18 - (18 / 3 + 4) = 8.
    if ((GetWindowLong(window, GWL_STYLE) & WS_SYSMENU) == 0) offset -= offset / 3 + 4;
  }
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int left = reference.left;
  if (flags & kPositionCentreHorizontally) {
    // With a reference from 100 to 500, a width of 200 and an offset of 18, left is 100 + 100 - 18
    // = 182.
    left = reference.left + std::max(0, (reference.right - reference.left - width) / 2) - offset;
    if (left + width > screenWidth) left = screenWidth - width;
    // This limit comes last, so a window wider than the screen keeps its left edge visible.
    left = std::max(left, 0);
  }
  int top;
  if (flags & kPositionCentreVertically) {
    top = reference.top + std::max(0, (reference.bottom - reference.top - height) / 2);
    if (top + height > screenHeight) top = screenHeight - height;
    top = std::max(top, 0);
  } else if (onDesktop) {
    top = frame.top;
  } else {
    top = reference.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) - 2;
  }
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
