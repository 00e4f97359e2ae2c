#pragma once
// A parent window on a small virtual screen for the standard controls: it
// records the notifications its children send and the owner-drawn items they
// ask it to measure and draw; input is injected and taken from the queue as
// the program's loop takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/OwnerDraw.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

struct ControlEvents {
  std::vector<int> notifications;  // the notification codes, in order
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<MEASUREITEMSTRUCT> measured;
  UINT measuredHeight = 0;  // the height the parent answers (0: keep)
};

inline ControlEvents& Events() {
  static ControlEvents events;
  return events;
}

inline LRESULT ControlParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam != 0) Events().notifications.push_back(HIWORD(wParam));
      return 0;
    case WM_DRAWITEM:
      Events().drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (Events().measuredHeight != 0) m->itemHeight = Events().measuredHeight;
      Events().measured.push_back(*m);
      return TRUE;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

class ControlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetInputState();
    ClearMessageQueue();
    ResetClipboard();
    UseVirtualClock(true);
    SetVirtualClock(10000);
    VirtualScreen::Configure(640, 480);
    Events() = {};
    WNDCLASS c{};
    c.lpfnWndProc = ControlParentProc;
    c.lpszClassName = "ControlParent";
    c.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
    RegisterClass(&c);
    parent_ = CreateWindowEx(0, "ControlParent", "Controls", WS_POPUP | WS_VISIBLE, 20, 20, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    ResetWindowSystem();
    ClearMessageQueue();
    ResetClipboard();
    UseVirtualClock(false);
  }

  HWND Make(const char* className, DWORD style, int x, int y, int width, int height, const char* text = "",
            int id = 100) {
    HWND control = CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent_,
                                  reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    EXPECT_NE(control, nullptr) << className;
    return control;
  }

  // Takes every waiting message as the program's loop does.
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  static void Key(int key, std::initializer_list<int> modifiers = {}) {
    InjectKeyStroke(key, modifiers);
    Pump();
  }
  static void Type(const std::string& text) {
    for (char c : text) {
      const bool upper = c >= 'A' && c <= 'Z';
      int key = upper ? c : (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c == ' ' ? VK_SPACE : c;
      if (upper)
        InjectKeyStroke(key, {VK_SHIFT});
      else
        InjectKeyStroke(key);
    }
    Pump();
  }
  // A click at a client point of a window; clicks apart in time stay single.
  static void Click(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    AdvanceVirtualClock(1000);
    InjectClick(p.x, p.y);
    Pump();
  }
  static void DoubleClick(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    AdvanceVirtualClock(1000);
    InjectClick(p.x, p.y);
    InjectClick(p.x, p.y);
    Pump();
  }
  static void Drag(HWND window, POINT from, POINT to) {
    ClientToScreen(window, &from);
    ClientToScreen(window, &to);
    AdvanceVirtualClock(1000);
    InjectMouseMove(from.x, from.y);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(to.x, to.y);
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
  }
  static std::string Text(HWND window) {
    char buffer[1024] = {};
    GetWindowText(window, buffer, sizeof buffer);
    return buffer;
  }
  // The colour of a screen pixel of a window's client area (0x00RRGGBB).
  static uint32_t PixelAt(HWND window, int x, int y) {
    PaintAllWindows();
    POINT p{x, y};
    ClientToScreen(window, &p);
    return VirtualScreen::Surface().Pixel(p.x, p.y) & 0xFFFFFF;
  }
  static uint32_t AsPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
  // Saves what the parent shows, for a person to look at.
  void SaveParent(const std::string& name) {
    PaintAllWindows();
    RECT r{};
    GetWindowRect(parent_, &r);
    const Bitmap& screen = VirtualScreen::Surface();
    Bitmap picture(r.right - r.left, r.bottom - r.top, 32);
    for (int y = 0; y < picture.Height(); ++y)
      std::copy_n(screen.Row(r.top + y) + r.left, picture.Width(), picture.Row(y));
    WritePng(std::string(LUMI_TEST_OUTPUT) + "/" + name + ".png", picture.Row(0), picture.Width(),
             picture.Height(), size_t(picture.Width()));
  }

  HWND parent_ = nullptr;
};
