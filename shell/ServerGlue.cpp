#include "shell/ServerGlue.h"

#include "shell/MainFrame.h"

LRESULT HandleServerCommand(MainFrame* frame, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case 98:
    case 430:
    case 431:
      // Commands of an embedded session; the server answers them once it runs.
      return 0;
    case 436:
      return FrameCommand(frame, 36, 0);
    default:
      return FrameCommand(frame, wParam, lParam);
  }
}
