/*
 * Dispatches a window's messages to the virtual methods of the peer whose pointer the window
 * stores. AttachPeer links both ways; WM_DESTROY clears the window's side through Detach, while
 * the peer keeps its handle. Apart from WM_COMMAND, handled messages still go on to DefWindowProc.
 */
#include "appframe/WindowPeer.h"

#include "platform/user/Message.h"
#include "platform/user/WindowPaint.h"
#include "appframe/InputPlumbing.h"
#include "appframe/AppFrameServices.h"

WindowPeer* PeerOfWindow(HWND window) {
  return reinterpret_cast<WindowPeer*>(GetWindowLongPtr(window, 0));
}

// The window's class must reserve extra bytes for a pointer at offset 0. A null peer just clears
// the slot.
void AttachPeer(HWND window, WindowPeer* peer) {
  SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(peer));
  if (peer != nullptr) peer->SetWindow(window);
}

void WindowPeer::Paint() {
  // This pair validates the update region; without it Windows would keep sending WM_PAINT.
  PAINTSTRUCT ps;
  BeginPaint(window_, &ps);
  EndPaint(window_, &ps);
}

void WindowPeer::MouseDown(int, int) {}
void WindowPeer::MouseUp(int, int) {}

void WindowPeer::MouseMove(int x, int y) {
  POINT p{x, y};
  ClientToScreen(window_, &p);
  ViewMouseMoved(nullptr, p.x, p.y);
}

void WindowPeer::DoubleClick(int, int) {}
LRESULT WindowPeer::Command(WPARAM, LPARAM) { return 1; }
void WindowPeer::Size(WPARAM, LPARAM) {}

void WindowPeer::KeyDown(int virtualKey, LPARAM) {
  AppFrameServices& services = GetAppFrameServices();
  if (virtualKey == VK_F1) {
    // Shift+F1 enters context help mode, and F1 without Shift opens the contents.
    if (CurrentModifiers() & kShiftModifier) {
      if (services.setContextHelpMode) services.setContextHelpMode(true);
    } else if (services.showHelp) {
      services.showHelp(3 /* HELP_CONTENTS */, 0);
    }
  } else if (virtualKey == VK_ESCAPE && InContextHelpMode()) {
    if (services.setContextHelpMode) services.setContextHelpMode(false);
  }
}

void WindowPeer::GetSize(int& width, int& height) {
  RECT r{};
  GetWindowRect(window_, &r);
  width = r.right - r.left;
  height = r.bottom - r.top;
}

void WindowPeer::GetScreenPosition(int& left, int& top) {
  RECT r{};
  GetWindowRect(window_, &r);
  left = r.left;
  top = r.top;
}

void WindowPeer::Detach() { SetWindowLongPtr(window_, 0, 0); }

LRESULT WindowPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // These macros keep the sign: a low word of 0xFFFB gives x = -5, as when a captured mouse is
  // left of the client area.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_DESTROY: Detach(); break;
    case WM_SIZE: Size(wParam, lParam); break;
    case WM_PAINT: Paint(); break;
    case WM_COMMAND: return Command(wParam, lParam);
    case WM_MOUSEMOVE: MouseMove(x, y); break;
    case WM_LBUTTONDOWN: MouseDown(x, y); break;
    case WM_LBUTTONUP: MouseUp(x, y); break;
    case WM_LBUTTONDBLCLK: DoubleClick(x, y); break;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
