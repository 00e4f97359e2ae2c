/*
 * Tests the system version first and then the screen's colour depth, stopping with an alert at the
 * first shortfall.
 */
#include "appframe/SystemCheck.h"

#include "platform/gdi/Gdi.h"
#include "platform/kernel/WindowsVersion.h"
#include "appframe/Alerts.h"

namespace {
constexpr int16_t kOldSystemAlert = 1001;
constexpr int16_t kFewColoursAlert = 1002;
}  // namespace

bool CheckSystemRequirements() {
  // The low byte is the major version, the next the minor: Windows 3.10 reads 0x0A03.
  const DWORD version = GetVersion();
  const int major = int(version & 0xFF), minor = int((version >> 8) & 0xFF);
  if (major < 3 || (major == 3 && minor < 10)) {
    ShowAlertChecked(kOldSystemAlert);
    return false;
  }
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  if (bits >= 8) return true;
  ShowAlert(kFewColoursAlert);
  return false;
}
