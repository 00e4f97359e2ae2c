/*
 * Polls for an abort wish without taking anything from the message queue; an open print job hands
 * the answer to the print callbacks, so the keyboard is not looked at.
 */
#include "appframe/UserAbortKey.h"

#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "appframe/AppFrameGlobals.h"

PrintAbortServices& GetPrintAbortServices() {
  static PrintAbortServices services;
  return services;
}

bool CheckUserAbortKey() {
  if (InModalState()) return false;
  const PrintAbortServices& print = GetPrintAbortServices();
  if (print.printJobOpen && print.printJobOpen()) return print.printCancelled && print.printCancelled();
  // The high bit means the key is down now.
  if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 || (GetAsyncKeyState(VK_CANCEL) & 0x8000) != 0) return true;
  MSG message;
  return PeekMessage(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) && message.message == WM_KEYDOWN &&
         message.wParam == WPARAM(VK_ESCAPE);
}
