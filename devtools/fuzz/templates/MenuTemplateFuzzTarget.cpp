// Feeds arbitrary bytes to the reader of menu templates, then walks the menu
// it made and shows it as a window's menu bar.
#include <cstdint>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "devtools/fuzz/support/FuzzWindows.h"
#include "platform/user/Menu.h"
#include "platform/user/WindowManager.h"

namespace {

void Walk(HMENU menu, int depth) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && i < 64; ++i) {
    char text[256];
    GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    GetMenuState(menu, UINT(i), MF_BYPOSITION);
    if (HMENU sub = GetSubMenu(menu, i); sub != nullptr && depth < 20) Walk(sub, depth + 1);
    else EnableMenuItem(menu, GetMenuItemID(menu, i), MF_BYCOMMAND | MF_GRAYED);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzWindows();
  HMENU menu = LoadMenuIndirect(data, size);
  if (menu == nullptr) return 0;
  Walk(menu, 0);
  FindMenuCommandByText(menu, "&Open...");
  HWND owner = CreateFuzzWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200);
  SetMenu(owner, menu);
  DrawMenuBar(owner);
  ResetFuzzWindows();
  DestroyMenu(menu);
  return 0;
}
