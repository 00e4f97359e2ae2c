// Feeds arbitrary bytes to the reader of dialog templates, then moves the
// focus through the dialog it made with the keyboard and paints it.
#include <cstdint>

#include "devtools/fuzz/support/FuzzWindows.h"
#include "platform/user/Dialog.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

// A pressed button arrives as WM_COMMAND with the control's id in the low word, which becomes the
// dialog's result.
INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void Key(HWND dialog, WPARAM key) {
  MSG message{};
  // Keys go to the focused window, or to the dialog itself when nothing has the focus.
  message.hwnd = GetFocus() != nullptr ? GetFocus() : dialog;
  message.message = WM_KEYDOWN;
  message.wParam = key;
  IsDialogMessage(dialog, &message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzWindows();
  HWND owner = CreateFuzzWindow(WS_OVERLAPPEDWINDOW, 300, 200);
  HWND dialog = CreateDialogIndirectParam(nullptr, data, size, owner, Procedure, 0);
  if (dialog != nullptr) {
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    // The dialog is checked before each key, because an earlier one may have ended or destroyed
    // it.
    for (WPARAM key : {WPARAM(VK_TAB), WPARAM(VK_TAB), WPARAM(VK_DOWN), WPARAM(VK_RETURN)})
      if (IsWindow(dialog) && !DialogHasEnded(dialog)) Key(dialog, key);
    MSG message;
    // The limit of 256 keeps handlers that post new messages from holding the loop forever.
    for (int i = 0; i < 256 && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&message);
  }
  // Also removes the owner and the dialog, which are not destroyed above.
  ResetFuzzWindows();
  return 0;
}
