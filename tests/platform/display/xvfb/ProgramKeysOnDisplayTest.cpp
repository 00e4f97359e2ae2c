// The program's keyboard on a virtual X display, as a person uses it: the
// Control-key shortcuts of the menus, Alt+F4, F10 to the menu bar, and the
// texts the menus show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/MenuTracking.h"
#include "platform/user/WindowManager.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

// Pixels of one colour in a rectangle.
int CountColour(const PngImage& shot, uint32_t colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = std::max(top, 0); y < bottom && y < shot.height; ++y)
    for (int x = std::max(left, 0); x < right && x < shot.width; ++x)
      n += shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] == colour;
  return n;
}

uint32_t Colour(int index) { return PixelFromColorRef(GetSysColor(index)); }

// The width of a text in the menu font, as the program draws it.
int MenuTextWidth(const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return int(size.cx);
}

// The program started on its own display, its menu bar found on the screen.
class ProgramKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access((std::string(LUMI_BIN_DIR) + "/lumicrafter").c_str(), X_OK) != 0)
      GTEST_SKIP() << "the program is not built";
    if (!ToolsPresent()) GTEST_SKIP() << "xdotool or ImageMagick is missing (see devtools/packages.txt)";
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string program = ProgramInFreshFolder("keys-" + name_);
    ASSERT_FALSE(program.empty()) << "the program cannot be laid out in a folder of its own";
    server_ = std::make_unique<XvfbServer>();
    if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
    running_ = StartOnDisplay(*server_, program, kOutput + "/keys-" + name_ + ".log");
    ASSERT_NE(running_, nullptr);
    ASSERT_TRUE(ScreenSettles(*server_, Shot("start"), start_));
    bar_ = FindMenuBar(start_);
    ASSERT_GE(bar_.titles.size(), 7u) << "the program shows no menu bar (see " << Shot("start") << ".png)";
  }

  std::string Shot(const std::string& what) const { return "keys-" + name_ + "-" + what; }
  void Keys(const std::string& keys) const { ASSERT_EQ(server_->Run("/usr/bin/xdotool key " + keys), 0); }
  // The exit code once the program has ended within the time; -1 when it runs on.
  int EndsWithin(std::chrono::seconds limit) {
    int code = -1;
    WaitFor([&] { return (code = running_->Ended()) >= 0; }, limit);
    return code;
  }
  // Pixels of the active caption's colour below the menu bar: the caption of
  // a dialog in front of the frame.
  int DialogCaptionPixels(const PngImage& shot) const {
    return CountColour(shot, Colour(COLOR_ACTIVECAPTION), 0, bar_.bottom + 4, shot.width, shot.height);
  }

  std::string name_;
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<RunningProgram> running_;
  PngImage start_;
  MenuBar bar_;
};

TEST_F(ProgramKeysTest, ControlOOpensTheOpenDialogAndControlQQuits) {
  EXPECT_LT(DialogCaptionPixels(start_), 100);
  Keys("ctrl+o");
  PngImage open;
  EXPECT_TRUE(WaitFor([&] { return Screenshot(*server_, Shot("open"), open) && DialogCaptionPixels(open) > 2000; },
                      std::chrono::seconds(30)))
      << "Ctrl+O showed no dialog (see " << Shot("open") << ".png)";
  Keys("Escape");
  PngImage closed;
  EXPECT_TRUE(WaitFor(
      [&] { return Screenshot(*server_, Shot("closed"), closed) && DialogCaptionPixels(closed) < 100; },
      std::chrono::seconds(30)))
      << "Escape left the dialog open";
  Keys("ctrl+q");
  EXPECT_EQ(EndsWithin(std::chrono::seconds(20)), 0) << "Ctrl+Q did not end the program";
}

TEST_F(ProgramKeysTest, AltF4EndsTheProgram) {
  Keys("alt+F4");
  EXPECT_EQ(EndsWithin(std::chrono::seconds(20)), 0) << "Alt+F4 did not end the program";
}

TEST_F(ProgramKeysTest, F10ThenEnterOpensTheFileMenu) {
  Keys("F10");
  Keys("Return");
  const Title file = bar_.titles.front();
  PngImage open;
  EXPECT_TRUE(WaitFor(
      [&] {
        return Screenshot(*server_, Shot("file-menu"), open) &&
               Changed(start_, open, file.left, bar_.bottom + 2, file.left + 100, bar_.bottom + 102) > 2000;
      },
      std::chrono::seconds(30)))
      << "F10 and Enter opened no menu under File (see " << Shot("file-menu") << ".png)";
  Keys("Escape Escape");
  Keys("ctrl+q");
  EXPECT_EQ(EndsWithin(std::chrono::seconds(20)), 0);
}

// File > New's dialog comes up centred over the frame, its caption whole on
// the screen below the menu bar (not at the screen's corner with its caption
// cut off).
TEST_F(ProgramKeysTest, ControlNShowsTheNewImageDialogCentredOverTheFrame) {
  Keys("ctrl+n");
  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, Shot("new"), shot, [&](const PngImage& s) { return DialogCaptionPixels(s) > 2000; }))
      << "Ctrl+N showed no dialog (see " << Shot("new") << ".png)";
  ASSERT_TRUE(ScreenSettles(*server_, Shot("new"), shot));
  const uint32_t caption = Colour(COLOR_ACTIVECAPTION);
  int left = shot.width, right = 0, top = shot.height, bottom = 0;
  for (int y = bar_.bottom + 4; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] == caption)
        left = std::min(left, x), right = std::max(right, x + 1), top = std::min(top, y), bottom = std::max(bottom, y + 1);
  ASSERT_LT(left, right);
  EXPECT_GT(left, 0);
  EXPECT_LT(right, shot.width);
  EXPECT_GT(top, bar_.bottom + 4) << "the dialog's caption starts at the top of the frame's client area";
  EXPECT_GE(bottom - top, GetSystemMetrics(SM_CYCAPTION) - 2) << "the dialog's caption is cut off";
  // The menu bar spans the frame's client width: its middle is the frame's.
  const uint32_t menu = Colour(COLOR_MENU);
  const uint32_t* row = &shot.pixels[size_t(bar_.top + 1) * size_t(shot.width)];
  int barLeft = 0, barRight = shot.width;
  while (barLeft < shot.width && row[barLeft] != menu) ++barLeft;
  while (barRight > barLeft && row[barRight - 1] != menu) --barRight;
  EXPECT_NEAR((left + right) / 2, (barLeft + barRight) / 2, 3)
      << "the dialog is not centred over the frame (see " << Shot("new") << ".png)";
  Keys("Escape");
  Keys("ctrl+q");
  EXPECT_EQ(EndsWithin(std::chrono::seconds(20)), 0);
}

// The display going away while a dialog is up (the server stopped) makes
// the program quit in order: the dialog is cancelled, everything is freed and
// the program ends with 0 (a sanitizer build ends otherwise on any leak).
TEST_F(ProgramKeysTest, LosingTheDisplayWithADialogUpQuitsInOrder) {
  Keys("ctrl+n");
  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, Shot("new"), shot, [&](const PngImage& s) { return DialogCaptionPixels(s) > 2000; }))
      << "Ctrl+N showed no dialog (see " << Shot("new") << ".png)";
  server_.reset();
  EXPECT_EQ(EndsWithin(std::chrono::seconds(30)), 0) << "see " << kOutput << "/keys-" << name_ << ".log";
}

// The first item of the View menu reads "Show Rulers" (a text that comes
// from a string list) and shows its shortcut at the right.
TEST_F(ProgramKeysTest, TheViewMenuShowsShowRulersWithItsShortcut) {
  const Title view = bar_.titles[6];
  ASSERT_EQ(server_->Run("/usr/bin/xdotool mousemove " + std::to_string((view.left + view.right) / 2) + " " +
                         std::to_string((bar_.top + bar_.bottom) / 2) + " click 1"),
            0);
  PngImage open;
  // The menu's border and its items' texts (greyed without a document).
  ASSERT_TRUE(WaitFor(
      [&] {
        return Screenshot(*server_, Shot("view-menu"), open) &&
               Changed(start_, open, view.left, bar_.bottom + 2, view.left + 60, bar_.bottom + 30) > 40;
      },
      std::chrono::seconds(30)))
      << "no menu opened under View";
  ASSERT_TRUE(ScreenSettles(*server_, Shot("view-menu"), open));
  // The menu: the changed pixels below the bar, from the title on.
  int left = open.width, right = 0, bottom = 0;
  for (int y = bar_.bottom; y < open.height; ++y)
    for (int x = view.left - 20; x < open.width; ++x)
      if (Changed(start_, open, x, y, x + 1, y + 1)) {
        left = std::min(left, x), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
      }
  ASSERT_LT(left, right);
  // The first item's row: columns with ink other than the menu's colour,
  // grouped where gaps are wider than a word space.
  const uint32_t menu = Colour(COLOR_MENU);
  const int top = bar_.bottom + 4, rowBottom = top + GetSystemMetrics(SM_CYMENU) - 4;
  std::vector<std::pair<int, int>> groups;
  for (int x = left + 3; x < right - 3; ++x) {
    bool ink = false;
    for (int y = top; y < rowBottom && !ink; ++y) ink = open.pixels[size_t(y) * size_t(open.width) + size_t(x)] != menu;
    if (!ink) continue;
    if (groups.empty() || x - groups.back().second > 8)
      groups.push_back({x, x + 1});
    else
      groups.back().second = x + 1;
  }
  ASSERT_EQ(groups.size(), 2u) << "the first item of the View menu is not a text and a shortcut (see "
                               << Shot("view-menu") << ".png)";
  EXPECT_NEAR(groups[0].second - groups[0].first, MenuTextWidth("Show Rulers"), 2);
  EXPECT_NEAR(groups[1].second - groups[1].first, MenuTextWidth("Ctrl+R"), 2);
  Keys("Escape");
  Keys("ctrl+q");
  EXPECT_EQ(EndsWithin(std::chrono::seconds(20)), 0);
}

}  // namespace
