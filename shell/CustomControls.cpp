/*
 * Registers the window classes of the custom controls from one table and frees the memory block a
 * control keeps in its window. Registration has to come before a window of these classes is
 * created.
 */
#include "shell/CustomControls.h"

#include "platform/Cursor.h"
#include "platform/GlobalMemory.h"
#include "platform/SystemMetrics.h"
#include "platform/Window.h"
#include "shell/InfoBoxControl.h"
#include "shell/ShellGlobals.h"
#include "shell/SliderControl.h"

namespace {

// One table row; the fields go straight into the WNDCLASS of the same registration.
struct ControlClass {
  const char* name;
  WNDPROC procedure;  // null: the class is not built yet and is left out
  UINT style;
  int windowExtra;
  HBRUSH background;
};

}  // namespace

int RegisterCustomControls() {
  const ControlClass classes[] = {
      {kSliderClassName, SliderWindowProc, CS_DBLCLKS, kSliderWindowExtra, nullptr},
      {"BmpButt", nullptr, CS_DBLCLKS, 14, nullptr},
      {"PopMenu", nullptr, CS_HREDRAW | CS_VREDRAW, 14, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1))},
      {kInfoBoxClassName, InfoBoxWindowProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, kInfoBoxWindowExtra, nullptr},
  };
  for (const ControlClass& entry : classes) {
    if (entry.procedure == nullptr) continue;
    WNDCLASS wc{};
    wc.style = entry.style;
    wc.lpfnWndProc = entry.procedure;
    // Extra window bytes are where a control keeps its own data; FreeControlDataBlock reads a
    // pointer at offset 0.
    wc.cbWndExtra = entry.windowExtra;
    wc.hInstance = GetProgramInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = entry.background;
    wc.lpszClassName = entry.name;
    RegisterClass(&wc);
  }
  return 1;
}

// Does nothing when the window holds no block, so a second call is harmless.
void FreeControlDataBlock(HWND window) {
  void* data = reinterpret_cast<void*>(GetWindowLongPtr(window, 0));
  if (data == nullptr) return;
  // Cleared before the block is freed, so that the window no longer points to it.
  SetWindowLongPtr(window, 0, 0);
  // The window stores the locked pointer, while unlocking and freeing need the handle.
  HGLOBAL handle = GlobalHandle(data);
  GlobalUnlock(handle);
  GlobalFree(handle);
}
