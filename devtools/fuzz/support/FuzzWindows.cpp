/*
 * Makes top-level windows on a 320 by 240 virtual screen that is set up once per process. Start-up
 * comes before the first window, and a reset between inputs clears windows, input state and queued
 * messages together.
 */
#include "devtools/fuzz/support/FuzzWindows.h"

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {
constexpr char kWindowClass[] = "FuzzWindow";
}  // namespace

void StartFuzzWindows() {
  static bool started = false;
  if (started) return;
  started = true;
  StartFuzzTarget();
  VirtualScreen::Configure(320, 240);
}

// The window has no parent and starts visible only if the style includes WS_VISIBLE.
HWND CreateFuzzWindow(DWORD style, int width, int height) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = kWindowClass;
  RegisterClass(&wc);  // once, or again after a reset
  return CreateWindowEx(0, kWindowClass, "Lumicrafter", style, 0, 0, width, height, nullptr, nullptr,
                        nullptr, nullptr);
}

void ResetFuzzWindows() {
  ResetWindowSystem();
  ResetInputState();
  ClearMessageQueue();
}
