/*
 * Answers a few system-wide settings by action code, and FALSE for an unknown action or a missing
 * output pointer.
 */
#include "platform/user/SystemParameters.h"

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/SystemMetrics.h"

namespace {
UINT gKeyboardSpeed = 31;
}  // namespace

BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT) {
  switch (action) {
    // On a screen 600 high the task bar comes to 600 - 554 - 18 = 28, so the work area ends at
    // 572.
    case SPI_GETWORKAREA: {
      if (pvParam == nullptr) return FALSE;
      // The task bar takes what the full-screen height leaves beside the caption.
      const int taskBar = VirtualScreen::Height() - GetSystemMetrics(SM_CYFULLSCREEN) -
                          GetSystemMetrics(SM_CYSIZE);
      *static_cast<RECT*>(pvParam) = {0, 0, VirtualScreen::Width(), VirtualScreen::Height() - taskBar};
      return TRUE;
    }
    case SPI_GETKEYBOARDSPEED:
      if (pvParam == nullptr) return FALSE;
      *static_cast<UINT*>(pvParam) = gKeyboardSpeed;
      return TRUE;
    case SPI_SETKEYBOARDSPEED:
      // The speed is unsigned, so just the upper bound needs a check; 40 is kept as 31.
      gKeyboardSpeed = uiParam > 31 ? 31 : uiParam;
      return TRUE;
    default:
      return FALSE;
  }
}
