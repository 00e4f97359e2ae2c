/*
 * Window procedure without static state: what it keeps lives on the window itself, so several tips
 * do not mix, and messages it has no case for go to DefWindowProc.
 */
#include "platform/user/WindowToolTip.h"

#include <cstdint>

#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

LRESULT ToolTipClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TTM_ACTIVATE:
    case TTM_SETDELAYTIME:
    case TTM_ADDTOOL:
    case TTM_DELTOOL:
      return TRUE;
    case TTM_UPDATETIPTEXT: {
      const auto* tool = reinterpret_cast<const TOOLINFO*>(lParam);
      // lpszText is the last field, so a shorter structure might not hold it.
      if (tool != nullptr && tool->cbSize >= sizeof(TOOLINFO) && tool->lpszText != nullptr)
        SetWindowText(window, tool->lpszText);
      return 0;
    }
    case TTM_RELAYEVENT: {
      // The count itself is stored as the handle value; a null property counts as 0.
      const auto count = reinterpret_cast<uintptr_t>(GetProp(window, "relayed"));
      SetProp(window, "relayed", reinterpret_cast<HANDLE>(count + 1));
      return 0;
    }
    case WM_DESTROY:
      RemoveProp(window, "relayed");
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}
