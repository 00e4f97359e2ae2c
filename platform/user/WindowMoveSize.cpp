// Moving and sizing a window with the mouse: the loop that SC_MOVE and
// SC_SIZE run while the button is held, as the caption or a border was
// pressed.
#include <algorithm>

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"
#include "platform/user/WindowRect.h"

namespace {

// Defaults are filled in first, then the window's own procedure may change them through
// WM_GETMINMAXINFO; whatever it leaves in the structure is returned unchecked.
MINMAXINFO TrackingLimits(HWND window, const WindowObject* w) {
  const int fx = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 0;
  const int fy = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CYFRAME) : 0;
  MINMAXINFO info{};
  // The frame hangs off the screen on both sides: with a 4 pixel frame, an 800 pixel wide screen
  // gives a width of 808 at x = -4.
  info.ptMaxSize = {VirtualScreen::Width() + 2 * fx, VirtualScreen::Height() + 2 * fy};
  info.ptMaxPosition = {-fx, -fy};
  info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = info.ptMaxSize;
  SendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

// The original rectangle with the dragged edges moved by (dx, dy), kept
// within the tracking limits; the opposite edges stay where they are.
RECT SizedRect(RECT r, int edge, int dx, int dy, const MINMAXINFO& limits) {
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  // The maximum is raised to at least the minimum because std::clamp is undefined when its bounds
  // are reversed, and the window may have set any values.
  const int minW = limits.ptMinTrackSize.x, maxW = std::max(minW, int(limits.ptMaxTrackSize.x));
  const int minH = limits.ptMinTrackSize.y, maxH = std::max(minH, int(limits.ptMaxTrackSize.y));
  // The size is clamped, then the edge is derived from the fixed one. With left 100, right 300, dx
  // 150 and a minimum of 120, the width 50 becomes 120 and left becomes 180.
  if (left) r.left = r.right - std::clamp(int(r.right - (r.left + dx)), minW, maxW);
  if (right) r.right = r.left + std::clamp(int((r.right + dx) - r.left), minW, maxW);
  if (top) r.top = r.bottom - std::clamp(int(r.bottom - (r.top + dy)), minH, maxH);
  if (bottom) r.bottom = r.top + std::clamp(int((r.bottom + dy) - r.top), minH, maxH);
  return r;
}

}  // namespace

// Runs its own message loop and returns only when the drag ends. The start point is in screen
// coordinates, like the cursor positions compared with it.
void RunMoveSizeLoop(HWND window, WPARAM command, POINT start) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || (w->style & (WS_MAXIMIZE | WS_MINIMIZE))) return;
  const bool sizing = (command & 0xFFF0) == SC_SIZE;
  // For SC_SIZE the low four bits carry the WMSZ_ edge; a value outside that range ends the call
  // before any message is sent.
  const int edge = int(command & 0x0F);
  if (sizing && (edge < int(WMSZ_LEFT) || edge > int(WMSZ_BOTTOMRIGHT))) return;
  RECT original{};
  GetWindowRect(window, &original);
  // Only a child needs its parent here, as SetWindowPos takes its position in the parent's client
  // coordinates. GetParent would give a popup's owner.
  const HWND parent = (w->style & WS_CHILD) ? GetParent(window) : nullptr;
  const MINMAXINFO limits = sizing ? TrackingLimits(window, w) : MINMAXINFO{};
  auto place = [&](RECT r) {
    POINT topLeft{r.left, r.top};
    if (parent != nullptr) ScreenToClient(parent, &topLeft);
    SetWindowPos(window, nullptr, topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
  };
  POINT last = start;
  auto follow = [&](POINT p) {
    last = p;
    // Offsets count from the start point and apply to the original rectangle, so clamping or a
    // handler's changes don't build up from one step to the next.
    const int dx = p.x - start.x, dy = p.y - start.y;
    RECT r = original;
    if (sizing) {
      r = SizedRect(r, edge, dx, dy, limits);
      // The handler may alter the rectangle in place; its result is used without being clamped
      // again.
      SendMessage(window, WM_SIZING, WPARAM(edge), reinterpret_cast<LPARAM>(&r));
    } else {
      OffsetRect(&r, dx, dy);
      SendMessage(window, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    }
    place(r);
  };
  SendMessage(window, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(window);
  MSG msg;
  bool escaped = false;
  // Any handler that releases or moves the capture thereby ends the loop.
  while (GetCapture() == window) {
    // With the button up and the queue empty, GetMessage could block; pending messages are still
    // handled first.
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000) && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // GetMessage has consumed WM_QUIT, so it is posted again for the outer loop.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      follow(msg.pt);
    } else if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      follow(msg.pt);
      break;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == WPARAM(VK_ESCAPE)) {
      place(original);  // Escape puts the window back
      escaped = true;
      break;
    } else {
      const UINT m = msg.message;
      const bool input = (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
                         (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONUP);
      if (!input) DispatchMessage(&msg);  // timers and paints go on; other input waits
    }
  }
  // Moves outside every window reach no queue: the window ends where the
  // pointer is.
  POINT cursor{};
  GetCursorPos(&cursor);
  // Skipped after Escape, since following the pointer would undo the restored position.
  if (!escaped && (cursor.x != last.x || cursor.y != last.y)) follow(cursor);
  if (GetCapture() == window) ReleaseCapture();
  SendMessage(window, WM_EXITSIZEMOVE, 0, 0);
}
