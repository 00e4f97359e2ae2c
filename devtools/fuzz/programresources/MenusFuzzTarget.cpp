// Feeds arbitrary bytes to the menu manager as the program's menus. The
// first part is the menu bar ('MBAR' 128 of the first library); each further
// part is one stored resource of the program: a byte choosing 'CMNU', 'MNUU'
// or 'cicn', its 16-bit number (low byte first), then the stored bytes. The
// bar is built, every menu is read item by item, and all goes again.
#include <cstdint>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "devtools/fuzz/support/FuzzWindows.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/MenuManager.h"

namespace {

void ReadMenu(int16_t id) {
  MenuRecord* record = MenuById(id);
  if (record == nullptr) return;
  const int count = MenuItemCount(record);
  for (int position = 1; position <= count && position <= 300; ++position) {
    CountedString text;
    MenuGetItemText(record, position, text);
    MenuCommand command = 0;
    MenuGetItemCommand(record, position, command);
    int32_t menuId = 0, at = 0;
    LocateMenuCommand(command, menuId, at);
    MenuItemIconBitmap(record, position);
  }
  int height = 0, textOffset = 0, iconOffset = 0;
  MenuItemLayout(record, height, textOffset, iconOffset);
  EnableWholeMenu(id, MF_GRAYED);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzWindows();
  const std::vector<FuzzBytes> parts = SplitFuzzInput(data, size);
  ResourceContainerWriter first, second, program;
  AddPlainResource(first, FourCC("MBAR"), kMainMenuBarId, parts[0]);
  std::vector<int16_t> ids;
  for (size_t i = 1; i < parts.size(); ++i) {
    FuzzBytes part = parts[i];
    static constexpr FourCharCode kTypes[3] = {FourCC("CMNU"), FourCC("MNUU"), FourCC("cicn")};
    const int kind = FuzzChoice(part, 3);
    if (part.size() < 2) continue;
    const int16_t id = int16_t(part[0] | (part[1] << 8));
    AddStoredResource(program, kTypes[kind], id, part.subspan(2));
    if (kind < 2) ids.push_back(id);
  }
  ScratchResourceLayer layer(first, second, program);
  if (!layer.Ready()) return 0;
  HWND frame = CreateFuzzWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 320, 80);
  IgnoreFailure([&] {
    BuildMenuBar(frame);
    for (int16_t id : ids) ReadMenu(id);
  });
  DisposeAllMenus();
  if (HMENU bar = GetMenu(frame)) {
    SetMenu(frame, nullptr);
    DestroyMenu(bar);
  }
  DestroyWindow(frame);
  ClearMessageQueue();
  return 0;
}
