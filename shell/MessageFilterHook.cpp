/*
 * Passes F1 pressed in a direct child of the registered dialog on to that dialog, while the hook
 * is installed and a dialog box loop reports the message.
 */
#include "shell/MessageFilterHook.h"

#include "platform/Message.h"
#include "platform/Window.h"

namespace {
bool gInstalled = false;
HWND gHookedDialog = nullptr;
}  // namespace

bool InstallMessageFilterHook() {
  if (gInstalled) return false;
  gInstalled = true;
  return true;
}

void RemoveMessageFilterHook() {
  gInstalled = false;
  gHookedDialog = nullptr;
}

bool MessageFilterHookInstalled() { return gInstalled; }
void SetHookedDialogWindow(HWND dialog) { gHookedDialog = dialog; }
HWND HookedDialogWindow() { return gHookedDialog; }

LRESULT MessageFilterHookProc(int code, WPARAM, MSG* message) {
  if (!gInstalled || code != MSGF_DIALOGBOX || gHookedDialog == nullptr || message == nullptr) return 0;
  if (message->message != WM_KEYDOWN || message->wParam != WPARAM(VK_F1)) return 0;
  // The posted copy is addressed to the dialog itself, which is not its own parent, so it is not
  // forwarded again.
  if (GetParent(message->hwnd) != gHookedDialog) return 0;
  PostMessage(gHookedDialog, WM_KEYDOWN, WPARAM(VK_F1), message->lParam);
  return 1;
}
