// Accelerator tables: loaded by name from a module, translated from key
// messages into commands; the menus are set up first, and the item of a
// greyed command gives nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/ResourceContainer.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

std::vector<UINT> gMessages;
std::vector<WPARAM> gCommands;
HMENU gGreyOnSetup = nullptr;  // the popup whose item 20 the set-up greys

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENU || message == WM_INITMENUPOPUP) gMessages.push_back(message);
  if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == gGreyOnSetup)
    EnableMenuItem(gGreyOnSetup, 20, MF_BYCOMMAND | MF_GRAYED);
  if (message == WM_COMMAND) gCommands.push_back(wParam);
  return DefWindowProc(window, message, wParam, lParam);
}

std::vector<uint8_t> Entry(uint16_t flags, uint16_t key, uint16_t command) {
  return {uint8_t(flags), uint8_t(flags >> 8), uint8_t(key), uint8_t(key >> 8), uint8_t(command),
          uint8_t(command >> 8), 0, 0};
}

class AcceleratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ClearMessageQueue();
    VirtualScreen::Configure(640, 480);
    gMessages.clear();
    gCommands.clear();
    // Ctrl+O gives 10, Ctrl+S 20, Ctrl+Shift+, ("<") 30, and the plain
    // character "x" 40 (the last entry).
    std::vector<uint8_t> table;
    for (const auto& e : {Entry(0x09, 'O', 10), Entry(0x09, 'S', 20), Entry(0x0D, VK_OEM_COMMA, 30),
                          Entry(0x80, 'x', 40)})
      table.insert(table.end(), e.begin(), e.end());
    ResourceContainerWriter writer;
    writer.Add(ResourceName::Id(9), ResourceName::Named("Keys"), table);
    const std::vector<uint8_t> bytes = writer.Build();
    drive_.WriteHostFile("KEYS.DLL", std::string(bytes.begin(), bytes.end()));
    module_ = LoadLibrary(drive_.Path("KEYS.DLL").c_str());
    ASSERT_NE(module_, nullptr);

    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "AcceleratorFrame";
    RegisterClass(&wc);
    HMENU bar = CreateMenu();
    popup_ = CreatePopupMenu();
    AppendMenu(popup_, MF_STRING, 10, "&Open");
    AppendMenu(popup_, MF_STRING, 20, "&Save");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_), "&File");
    frame_ = CreateWindowEx(0, "AcceleratorFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                            nullptr, bar, nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    gGreyOnSetup = nullptr;
    if (frame_ != nullptr) {
      HMENU bar = GetMenu(frame_);
      SetMenu(frame_, nullptr);
      DestroyMenu(bar);
      DestroyWindow(frame_);
    }
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Runs the queue's messages through the table, as a message loop does.
  void Pump(HACCEL table) {
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (TranslateAccelerator(frame_, table, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }

  TempDrive drive_{'K'};
  HMODULE module_ = nullptr;
  HWND frame_ = nullptr;
  HMENU popup_ = nullptr;
};

TEST_F(AcceleratorTest, KeysGiveTheirCommandsAfterTheMenusAreSetUp) {
  EXPECT_EQ(LoadAccelerators(module_, "Missing"), nullptr);
  HACCEL table = LoadAccelerators(module_, "Keys");
  ASSERT_NE(table, nullptr);
  InjectKeyStroke('O', {VK_CONTROL});
  Pump(table);
  ASSERT_EQ(gCommands.size(), 1u);
  EXPECT_EQ(LOWORD(gCommands[0]), 10);
  EXPECT_EQ(HIWORD(gCommands[0]), 1);  // from an accelerator
  // The menus were set up as before the File menu opens.
  EXPECT_EQ(gMessages, (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));

  // "O" without Ctrl, and Ctrl+, without the Shift that "<" needs, give nothing.
  gCommands.clear();
  InjectKeyStroke('O');
  InjectKeyStroke(VK_OEM_COMMA, {VK_CONTROL});
  Pump(table);
  EXPECT_TRUE(gCommands.empty());
  InjectKeyStroke(VK_OEM_COMMA, {VK_CONTROL, VK_SHIFT});
  InjectKeyStroke('X');  // the character "x"
  Pump(table);
  // Commands that no menu item carries go out without a set-up.
  EXPECT_EQ(gCommands, (std::vector<WPARAM>{MAKEWPARAM(30, 1), MAKEWPARAM(40, 1)}));
  DestroyAcceleratorTable(table);
}

TEST_F(AcceleratorTest, TheKeyOfAGreyedItemGivesNothing) {
  HACCEL table = LoadAccelerators(module_, "Keys");
  ASSERT_NE(table, nullptr);
  // The set-up greys Save as the menu would show it: Ctrl+S gives nothing.
  gGreyOnSetup = popup_;
  InjectKeyStroke('S', {VK_CONTROL});
  Pump(table);
  EXPECT_TRUE(gCommands.empty());
  EXPECT_FALSE(gMessages.empty());
  // Enabled again by the set-up of another state, it gives its command.
  gGreyOnSetup = nullptr;
  EnableMenuItem(popup_, 20, MF_BYCOMMAND | MF_ENABLED);
  InjectKeyStroke('S', {VK_CONTROL});
  Pump(table);
  EXPECT_EQ(gCommands, (std::vector<WPARAM>{MAKEWPARAM(20, 1)}));
  // A disabled window takes the key but gets no command.
  gCommands.clear();
  EnableWindow(frame_, FALSE);
  InjectKeyStroke('O', {VK_CONTROL});
  Pump(table);
  EXPECT_TRUE(gCommands.empty());
  DestroyAcceleratorTable(table);
}

}  // namespace
