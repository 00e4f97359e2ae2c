/*
 * Registers the window classes of the program's own controls and frees the data block such a
 * control keeps. The class name, procedure and extra bytes of each control come from its own
 * header, and the loop adds what they share: the program instance and the arrow cursor.
 */
#include "appframe/CustomControls.h"

#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Cursor.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/BitmapButton.h"
#include "appframe/InfoBoxControl.h"
#include "appframe/PopupMenuButton.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/SliderControl.h"

namespace {

struct ControlClass {
  const char* name;
  WNDPROC procedure;
  UINT style;
  int windowExtra;
  HBRUSH background;
};

}  // namespace

int RegisterCustomControls() {
  const ControlClass classes[] = {
      {kSliderClassName, SliderWindowProc, CS_DBLCLKS, kSliderWindowExtra, nullptr},
      {kBitmapButtonClassName, BitmapButtonWindowProc, CS_DBLCLKS, kBitmapButtonWindowExtra, nullptr},
      {kPopupMenuButtonClassName, PopupMenuButtonWindowProc, CS_HREDRAW | CS_VREDRAW, kPopupMenuButtonWindowExtra,
        reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1))},
      {kInfoBoxClassName, InfoBoxWindowProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, kInfoBoxWindowExtra, nullptr},
  };
  for (const ControlClass& entry : classes) {
    WNDCLASS wc{};
    wc.style = entry.style;
    wc.lpfnWndProc = entry.procedure;
    wc.cbWndExtra = entry.windowExtra;
    wc.hInstance = GetProgramInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // COLOR_WINDOW + 1 is the Windows way to name a system colour as a class brush; with a null
    // brush the system does not erase the background.
    wc.hbrBackground = entry.background;
    wc.lpszClassName = entry.name;
    RegisterClass(&wc);
  }
  return 1;
}

void FreeControlDataBlock(HWND window) {
  void* data = reinterpret_cast<void*>(GetWindowLongPtr(window, 0));
  if (data == nullptr) return;
  // The address is cleared before the block is freed, so a second call finds null and returns.
  SetWindowLongPtr(window, 0, 0);
  // Only the locked address was stored, so the handle is recovered from it; unlocking and freeing
  // both need the handle.
  HGLOBAL handle = GlobalHandle(data);
  GlobalUnlock(handle);
  GlobalFree(handle);
}
