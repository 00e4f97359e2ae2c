/*
 * Checks the Windows version, then the colour depth, and stops at the first failure with a message
 * box.
 */
#include "shell/SystemCheck.h"

#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/WindowsVersion.h"
#include "platform/user/MessageBox.h"

bool CheckSystemRequirements() {
  const DWORD version = GetVersion();
  // The major version is the low byte: 0x0A03 reads as 3.10 and passes.
  const int major = int(version & 0xFF), minor = int((version >> 8) & 0xFF);
  if (major < 3 || (major == 3 && minor < 10)) {
    MessageBox(nullptr, "Lumicrafter needs Windows 3.1 or later.", "Velna Lumicrafter", MB_OK | MB_ICONHAND);
    return false;
  }
  if (VirtualScreen::BitsPixel() < 8) {
    MessageBox(nullptr, "Lumicrafter needs a display of 256 colours or more.", "Velna Lumicrafter",
               MB_OK | MB_ICONHAND);
    return false;
  }
  return true;
}
