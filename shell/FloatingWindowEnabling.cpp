/*
 * Walks the top-level windows and enables or disables those the shell recognises as floating. The
 * Pass record carries the request into the enumeration callback and the answer back out.
 */
#include "shell/FloatingWindowEnabling.h"

#include "platform/user/Window.h"
#include "shell/ShellServices.h"

namespace {
struct Pass {
  bool enable;
  bool lastWasDisabled;
};

BOOL EnableOne(HWND window, LPARAM parameter) {
  auto& pass = *reinterpret_cast<Pass*>(parameter);
  const auto& isFloating = GetShellServices().isFloatingWindowHandle;
  // EnableWindow answers nonzero when the window was disabled before; each floating window
  // overwrites the answer of the one before.
  if (isFloating && isFloating(window)) pass.lastWasDisabled = EnableWindow(window, pass.enable ? TRUE : FALSE) != 0;
  // TRUE keeps the enumeration going to the last window.
  return TRUE;
}
}  // namespace

bool EnableFloatingWindows(bool enable) {
  Pass pass{enable, false};
  // With no query installed, nothing is changed and the answer is false.
  if (GetShellServices().isFloatingWindowHandle) EnumWindows(&EnableOne, reinterpret_cast<LPARAM>(&pass));
  return pass.lastWasDisabled;
}
