// The window parts under points of a real palette window of the application frame: its
// content window and a control on it.
#include <gtest/gtest.h>

#include "platform/user/WindowManager.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/ProgramEntry.h"
#include "appframe/WindowPartHooks.h"
#include "toolbox/WindowParts.h"

namespace {

TEST(WindowPartHooksTest, ContentAndControlsOfAPaletteWindow) {
  WNDCLASS info{};
  if (!GetClassInfo(nullptr, "LumicrafterPalette", &info)) RegisterWindowClasses();
  InstallWindowPartHooks();
  auto* peer = new FrameworkWindowPeer(true, true, true, 2, true);
  HWND palette = peer->Window();
  SetWindowPos(palette, nullptr, 100, 100, 240, 180, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(palette, SW_SHOWNA);
  HWND content = peer->GetContent()->Window();
  ASSERT_TRUE(IsWindowVisible(content));
  const WindowPartServices& services = GetWindowPartServices();
  EXPECT_TRUE(services.isViewWindow(content));
  EXPECT_TRUE(services.isFloatingWindow(palette));
  EXPECT_FALSE(services.isFrameWindow(palette));
  EXPECT_FALSE(services.isViewWindow(palette));

  auto partAt = [](HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    DrawingPort* out = nullptr;
    return ClassifyWindowPartAt(PackScreenPoint(int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)),
                                &out);
  };
  EXPECT_EQ(partAt(content), kPartContent);
  // Any other child of the palette (a control) is a control part.
  HWND control = CreateWindowEx(0, "SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 16, 40, palette, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(partAt(control), kPartControl);
  GetWindowPartServices() = WindowPartServices{};
  delete peer;
  ResetWindowSystem();
}

}  // namespace
