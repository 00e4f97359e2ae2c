// The frame's services over its windows: the front document window, the
// floating windows hidden with the frame and shown again, and the layouts of
// the screen modes with the menu bar handed to the palette's menu box.
#include <gtest/gtest.h>

#include "platform/user/Menu.h"
#include "platform/user/SystemMetrics.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/FrameLayout.h"
#include "appframe/PaletteCaption.h"
#include "appframe/Win32Services.h"
#include "tests/appframe/DocumentWindowFixture.h"
#include "toolbox/IniFlags.h"

namespace {

constexpr int kStandardScreenLayout = 20;
constexpr int kFullScreenWithMenuLayout = 21;
constexpr int kFullScreenLayout = 22;

RECT WindowRectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

LRESULT PaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (std::optional<LRESULT> answer = PaletteCaptionProc(window, message, wParam, lParam)) return *answer;
  return DefWindowProc(window, message, wParam, lParam);
}

class FrameServicesTest : public DocumentWindowFixture {
 protected:
  // A window of the kind (1000 a document window, 2000 a palette) and class.
  TWindow* MakeWindow(int16_t kind, const char* windowClass, bool shown = true) {
    ViewTemplateWriter t;
    t.Add({.id = FourCC("wind"), .v = 120, .h = 200, .height = 120, .width = 160, .shown = shown,
           .signature = FourCC("wind"), .className = windowClass})
        .WindowFields(kind, 1 << (15 - 5), kNoFourCC, "Window");  // option 5: it owns its port
    return OpenTemplateWindow(t);
  }
};

TEST_F(FrameServicesTest, TheFrontDocumentWindowIsAShownOneThatDoesNotFloat) {
  EXPECT_EQ(FrontDocumentWindow(), nullptr);
  TWindow* window = MakeWindow(1000, "TWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(FrontDocumentWindow(), window);
  window->SetShown(false, false);
  EXPECT_EQ(FrontDocumentWindow(), nullptr);
}

TEST_F(FrameServicesTest, PalettesHideWithTheFrameAndComeBackUnlessTheyStayByTheIniFlag) {
  TWindow* palette = MakeWindow(2000, "TFloatWindow");
  ASSERT_NE(palette, nullptr);
  ASSERT_TRUE(palette->IsFloating());
  // The palettes are the application's windows.
  application_.AddWindow(palette);
  HWND frame = GetParent(palette->PortWindow());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(IsFloatingWindowHandle(frame));
  EXPECT_FALSE(IsFloatingWindowHandle(frame_->Window()));

  ShowOrHideFloatingWindows(false);
  EXPECT_FALSE(palette->IsShown());
  ShowOrHideFloatingWindows(true);
  EXPECT_TRUE(palette->IsShown());
  // A palette hidden by the user before stays hidden.
  palette->SetShown(false, false);
  ShowOrHideFloatingWindows(false);
  ShowOrHideFloatingWindows(true);
  EXPECT_FALSE(palette->IsShown());
  // With SHOWPALETTES the palettes stay when the frame hides.
  palette->SetShown(true, false);
  SetIniFlag(kIniFlagShowPalettes, 1);
  ShowOrHideFloatingWindows(false);
  EXPECT_TRUE(palette->IsShown());
  SetIniFlag(kIniFlagShowPalettes, 0);

  // Disabled and given back as they were.
  const bool wasDisabled = EnableFloatingWindows(false);
  EXPECT_FALSE(wasDisabled);
  EXPECT_FALSE(IsWindowEnabled(frame));
  EnableFloatingWindows(!wasDisabled);
  EXPECT_TRUE(IsWindowEnabled(frame));
}

TEST_F(FrameServicesTest, FullScreenLayoutsSpreadTheFrameAndTheStandardOneGivesEverythingBack) {
  TWindow* document = MakeWindow(1000, "TWindow");
  ASSERT_NE(document, nullptr);
  HWND frame = frame_->Window();
  HWND child = GetParent(document->PortWindow());
  ASSERT_NE(child, nullptr);
  // The frame's menu bar, and a palette whose menu box can take it.
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 10, "&New");
  AppendMenu(edit, MF_STRING, 101, "&Undo");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  SetMenu(frame, bar);
  WNDCLASS wc{};
  wc.lpfnWndProc = PaletteProc;
  wc.lpszClassName = "TestCaptionPalette";
  RegisterClass(&wc);
  HWND palette = CreateWindowEx(0, "TestCaptionPalette", "", WS_POPUP | WS_VISIBLE | 0x0001, 10, 10, 100, 80,
                                frame, nullptr, nullptr, nullptr);
  SetScreenModePaletteWindow(palette);

  const RECT frameBefore = WindowRectOf(frame), childBefore = WindowRectOf(child);
  RECT insets{};
  GetWindowFrameInsets(frame, insets);
  LayoutFrameForScreenMode(frame, kFullScreenLayout);
  const RECT full = WindowRectOf(frame);
  EXPECT_EQ(full.left, -insets.left);
  EXPECT_EQ(full.top, -insets.top);
  EXPECT_EQ(full.right - full.left, insets.left + insets.right + GetSystemMetrics(SM_CYVTHUMB) + 640);
  EXPECT_EQ(full.bottom - full.top, insets.bottom + GetSystemMetrics(SM_CYVTHUMB) + 480 + insets.top);
  EXPECT_FALSE(WindowRectOf(child) == childBefore);
  // The palette's menu box holds the bar's titles with their own menus.
  HMENU copy = reinterpret_cast<HMENU>(SendMessage(palette, kGetPaletteMenuMessage, 0, 0));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(GetMenuItemCount(copy), 2);
  EXPECT_EQ(GetSubMenu(copy, 0), file);
  EXPECT_EQ(GetSubMenu(copy, 1), edit);
  EXPECT_TRUE(GetWindowLong(palette, GWL_STYLE) & 0x0002);

  // With the menu bar the frame starts a menu's height lower.
  LayoutFrameForScreenMode(frame, kFullScreenWithMenuLayout);
  EXPECT_EQ(WindowRectOf(frame).top, -insets.top + GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(SendMessage(palette, kGetPaletteMenuMessage, 0, 0), 0);
  EXPECT_FALSE(GetWindowLong(palette, GWL_STYLE) & 0x0002);

  LayoutFrameForScreenMode(frame, kStandardScreenLayout);
  EXPECT_TRUE(WindowRectOf(frame) == frameBefore);
  EXPECT_TRUE(WindowRectOf(child) == childBefore);
  // The bar's menus survived the copies.
  EXPECT_TRUE(IsMenu(file) && IsMenu(edit));
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  // Without a saved layout, the standard one changes nothing.
  LayoutFrameForScreenMode(frame, kStandardScreenLayout);
  EXPECT_TRUE(WindowRectOf(frame) == frameBefore);

  // Once the guide window is built, its caption takes the bar instead.
  HWND guide = CreateWindowEx(0, "TestCaptionPalette", "", WS_POPUP | WS_VISIBLE | 0x0001, 120, 10, 100, 80, frame,
                              nullptr, nullptr, nullptr);
  SetGuideWindow(guide);
  LayoutFrameForScreenMode(frame, kFullScreenLayout);
  EXPECT_NE(SendMessage(guide, kGetPaletteMenuMessage, 0, 0), 0);
  EXPECT_EQ(SendMessage(palette, kGetPaletteMenuMessage, 0, 0), 0);
  LayoutFrameForScreenMode(frame, kStandardScreenLayout);
  EXPECT_EQ(SendMessage(guide, kGetPaletteMenuMessage, 0, 0), 0);
  SetGuideWindow(nullptr);
  DestroyWindow(guide);

  SetScreenModePaletteWindow(nullptr);
  DestroyWindow(palette);
  SetMenu(frame, nullptr);
  DestroyMenu(bar);
}

}  // namespace
