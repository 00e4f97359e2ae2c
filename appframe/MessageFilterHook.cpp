/*
 * Sends F1 pressed in a direct child of the hooked dialog to the dialog itself. One hook and one
 * dialog window are held in shared globals; without a hooked dialog the filter passes messages on
 * to the next hook.
 */
#include "appframe/MessageFilterHook.h"

#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {
HHOOK gHook = nullptr;
HWND gHookedDialog = nullptr;
}  // namespace

bool InstallMessageFilterHook() {
  if (gHook != nullptr) return false;
  gHook = SetWindowsHookEx(WH_MSGFILTER, &MessageFilterHookProc, nullptr, 0);
  return gHook != nullptr;
}

void RemoveMessageFilterHook() {
  if (gHook != nullptr) UnhookWindowsHookEx(gHook);
  gHook = nullptr;
  gHookedDialog = nullptr;
}

bool MessageFilterHookInstalled() { return gHook != nullptr; }
void SetHookedDialogWindow(HWND dialog) { gHookedDialog = dialog; }
HWND HookedDialogWindow() { return gHookedDialog; }

LRESULT MessageFilterHookProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && gHookedDialog != nullptr && message != nullptr &&
      message->message == WM_KEYDOWN && message->wParam == WPARAM(VK_F1) &&
      GetParent(message->hwnd) == gHookedDialog) {
    // Posted, not sent: the dialog takes the key from the queue after the filter has returned.
    PostMessage(gHookedDialog, WM_KEYDOWN, WPARAM(VK_F1), message->lParam);
    return 1;
  }
  return CallNextHookEx(gHook, code, wParam, lParam);
}
