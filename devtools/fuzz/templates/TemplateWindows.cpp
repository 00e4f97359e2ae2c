/*
 * Sets up a 640 by 480 virtual screen once per process and makes a visible window to own what a
 * template creates. Start-up comes before the owner, and the reset afterwards clears windows,
 * input state and queue.
 */
#include "devtools/fuzz/templates/TemplateWindows.h"

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/Window.h"

namespace {
constexpr char kOwnerClass[] = "FuzzTemplateOwner";
}  // namespace

void StartTemplateWindows() {
  static bool started = false;
  if (started) return;
  started = true;
  StartFuzzTarget();
  VirtualScreen::Configure(640, 480);
}

HWND CreateTemplateOwner() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = kOwnerClass;
  // Repeated on each call, since a window system reset drops registered classes.
  RegisterClass(&wc);
  return CreateWindowEx(0, kOwnerClass, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300,
                        nullptr, nullptr, nullptr, nullptr);
}

void ResetTemplateWindows() {
  ResetWindowSystem();
  ResetInputState();
  ClearMessageQueue();
}
