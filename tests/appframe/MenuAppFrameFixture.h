#pragma once
// A frame window on a small virtual screen with the resource libraries and
// the program's resources open, for the menu, alert and dialog tests. The
// screen's size and the INI file's path are put back when the test ends.
#include <gtest/gtest.h>

#include "tests/appframe/KeptScreenSize.h"
#include "tests/support/GoldenImage.h"

#include <cstdlib>
#include <string>

#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Module.h"
#include "platform/user/Input.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/MenuManager.h"
#include "appframe/ModalDialog.h"
#include "toolbox/IniFile.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

class MenuAppFrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ResetInputState();
    ClearMessageQueue();
    UseVirtualClock(true);
    savedIniPath_ = IniFilePath();
    VirtualScreen::Configure(640, 400);
    kq1_ = LoadLibrary("KQ1.DLL");
    kq2_ = LoadLibrary("KQ2.DLL");
    ASSERT_NE(kq1_, nullptr);
    ASSERT_NE(kq2_, nullptr);
    InitResourceLayer(kq1_, kq2_, GetModuleHandle(nullptr));
    LoadStringListBases();
    WNDCLASS wc{};
    wc.lpfnWndProc = &FrameProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(12 + 1));  // the application workspace
    wc.lpszClassName = "TestFrame";
    RegisterClass(&wc);
    frame_ = CreateWindowEx(0, "TestFrame", "Lumicrafter", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            640, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
    GetModalLoopWindows() = {frame_, nullptr, nullptr};
    SetModalDialogWindow(nullptr);
  }

  void TearDown() override {
    SetMessageWaitHook(nullptr);
    SetMenuChooser(nullptr);
    SetMessageBoxAnswerer(nullptr);
    DisposeAllMenus();
    if (HMENU bar = GetMenu(frame_)) {
      SetMenu(frame_, nullptr);
      DestroyMenu(bar);
    }
    GetModalLoopWindows() = {};
    ResetWindowSystem();
    ShutDownResourceLayer();
    FreeLibrary(kq1_);
    FreeLibrary(kq2_);
    UseVirtualClock(false);
    SetIniFilePath(savedIniPath_);
  }

  static LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
  }

  // Saves the screen under the test output and compares it with the golden
  // picture beside the tests.
  static void CompareScreenWithGolden(const std::string& name) {
    PaintAllWindows();
    ExpectBitmapMatchesGolden(VirtualScreen::Surface(), "tests/appframe/golden/" + name + ".png",
                              name + ".png");
  }

  HMODULE kq1_ = nullptr;
  HMODULE kq2_ = nullptr;
  HWND frame_ = nullptr;

 private:
  KeptScreenSize screen_;
  std::string savedIniPath_;
};
