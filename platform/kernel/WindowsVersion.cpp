#include "platform/kernel/WindowsVersion.h"

#include "platform/user/SystemMetrics.h"
#include "platform/gdi/VirtualScreen.h"

namespace {
DWORD gVersion = 0x80000004u | (950u << 16);
UINT gKeyboardSpeed = 31;
}  // namespace

DWORD GetVersion() { return gVersion; }
void SetReportedVersion(DWORD version) { gVersion = version; }

BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT) {
  switch (action) {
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
      gKeyboardSpeed = uiParam > 31 ? 31 : uiParam;
      return TRUE;
    default:
      return FALSE;
  }
}
