// Feeds arbitrary bytes to the reader of accelerator tables, as the table
// resource of a module, then translates keys and characters through it.
#include <cstdint>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "devtools/fuzz/support/FuzzWindows.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzWindows();
  ResourceContainerWriter writer;
  writer.Add(ResourceName::Id(9), ResourceName::Named("KEYS"), std::vector<uint8_t>(data, data + size));
  ScratchModule module("keys.dll", writer);
  HACCEL table = LoadAccelerators(module.Module(), "KEYS");
  if (table == nullptr) return 0;
  HWND owner = CreateFuzzWindow(WS_OVERLAPPEDWINDOW, 300, 200);
  const struct {
    UINT message;
    WPARAM key;
  } keys[] = {{WM_KEYDOWN, 'O'}, {WM_KEYDOWN, VK_F1}, {WM_SYSKEYDOWN, VK_RETURN}, {WM_CHAR, 'z'}, {WM_SYSCHAR, 'x'}};
  for (const auto& k : keys) {
    MSG message{};
    message.hwnd = owner;
    message.message = k.message;
    message.wParam = k.key;
    TranslateAccelerator(owner, table, &message);
  }
  DestroyAcceleratorTable(table);
  ResetFuzzWindows();
  return 0;
}
