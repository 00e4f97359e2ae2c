// The program's frame and menus on a virtual X display as a person meets
// them: menus close without leaving pixels behind, the arrow keys move
// between the menus of the bar, a dragged frame leaves the desktop clean and
// a minimised frame comes back from its caption on the desktop.
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using std::chrono::seconds;

TEST_F(PersonAtTheDisplay, OpeningAndClosingEveryMenuLeavesTheScreenAsItWas) {
  START_PROGRAM("menus-on-display");
  const MenuBar bar = FindMenuBar(start_);
  ASSERT_GE(bar.titles.size(), 3u) << "no menu bar (see menus-on-display-start.png)";
  for (size_t i = 0; i < bar.titles.size(); ++i) {
    SCOPED_TRACE("title " + std::to_string(i + 1));
    const Title title = bar.titles[i];
    Tool(At((title.left + title.right) / 2, (bar.top + bar.bottom) / 2) + " click 1");
    PngImage shot;
    // The menu drops below its title (the last ones may open to the left);
    // its face is the frame's, its items and edges show.
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-open", shot, [&](const PngImage& s) {
      return Changed(start_, s, std::max(0, title.left - 200), bar.bottom + 2, title.left + 150, bar.bottom + 80) > 100;
    })) << "no menu opened (see " << name_ << "-open.png)";
    Tool("key Escape");
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-closed", shot,
                          [&](const PngImage& s) { return WholeDifference(start_, s) == 0; }))
        << WholeDifference(start_, shot) << " pixels differ from the start after the menu closed (see "
        << name_ << "-closed.png)";
  }
}

TEST_F(PersonAtTheDisplay, RightInTheFileMenuOpensEditInsteadOfRunningNew) {
  START_PROGRAM("menu-keys-on-display");
  const MenuBar bar = FindMenuBar(start_);
  ASSERT_GE(bar.titles.size(), 3u) << "no menu bar (see menu-keys-on-display-start.png)";
  const Title file = bar.titles[0], edit = bar.titles[1];
  Tool(At((file.left + file.right) / 2, (bar.top + bar.bottom) / 2) + " click 1");
  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-file", shot, [&](const PngImage& s) {
    return Changed(start_, s, file.left, bar.bottom + 2, file.left + 150, bar.bottom + 80) > 100;
  })) << "the File menu did not open";
  // Down highlights the first item (New); Right moves on to Edit.
  Tool("key Down");
  Tool("key Right");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-edit", shot, [&](const PngImage& s) {
    return Changed(start_, s, edit.left + 30, bar.bottom + 2, edit.left + 120, bar.bottom + 30) > 200;
  })) << "Right did not open the Edit menu (see " << name_ << "-edit.png)";
  Tool("key Escape");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-closed", shot,
                        [&](const PngImage& s) { return WholeDifference(start_, s) == 0; }));
  // Nothing ran: the program takes its input in order, so once the File menu
  // opens again, whatever the keys before would have brought up is there.
  Tool(At((file.left + file.right) / 2, (bar.top + bar.bottom) / 2) + " click 1");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-after", shot, [&](const PngImage& s) {
    return Changed(start_, s, file.left, bar.bottom + 2, file.left + 150, bar.bottom + 80) > 100;
  })) << "the File menu did not open again (see " << name_ << "-after.png)";
  // The title and the menu below it are all that changed.
  const int menu = Changed(start_, shot, file.left - 8, bar.top, file.left + 260, shot.height);
  EXPECT_EQ(WholeDifference(start_, shot) - menu, 0)
      << "something other than the File menu appeared after the menu closed (see " << name_ << "-after.png)";
  Tool("key Escape");
}

TEST_F(PersonAtTheDisplay, DraggingTheFrameLeavesNothingOfItsOldPlace) {
  START_PROGRAM("drag-on-display");
  const MenuBar bar = FindMenuBar(start_);
  ASSERT_GE(bar.titles.size(), 3u);
  // The caption lies above the menu bar.
  const int captionY = bar.top - GetSystemMetrics(SM_CYCAPTION) / 2;
  const int x = (bar.titles.back().right + 700) / 2;
  constexpr int dx = 120, dy = 90;
  Tool(At(x, captionY) + " mousedown 1 " + At(x + 20, captionY + 10) + " sleep 0.2 " + At(x + dx / 2, captionY + dy / 2) +
       " sleep 0.2 " + At(x + dx, captionY + dy) + " sleep 0.3 mouseup 1");
  const uint32_t desktop = SystemPixel(COLOR_BACKGROUND);
  PngImage shot;
  // The frame started at the top left of the screen: what it left is desktop.
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-moved", shot, [&](const PngImage& s) {
    return OtherThan(s, desktop, 0, 0, 1024, dy) == 0 && OtherThan(s, desktop, 0, 0, dx, 768) == 0;
  })) << OtherThan(shot, desktop, 0, 0, 1024, dy) + OtherThan(shot, desktop, 0, 0, dx, 768)
      << " pixels of the old place are not desktop (see " << name_ << "-moved.png)";
  // And the frame is whole at its new place: its menu bar moved with it.
  const MenuBar moved = FindMenuBar(shot);
  EXPECT_EQ(moved.top, bar.top + dy);
}

TEST_F(PersonAtTheDisplay, AMinimisedFrameComesBackFromItsCaptionOnTheDesktop) {
  START_PROGRAM("minimise-on-display");
  const MenuBar bar = FindMenuBar(start_);
  ASSERT_GE(bar.titles.size(), 3u);
  ASSERT_TRUE(MinimiseFrame(bar));
  const int screenHeight = 768;
  PngImage shot;
  // A double click on that caption restores the frame as it was.
  Tool(At(40, screenHeight - 14) + " click --repeat 2 --delay 80 1");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-restored", shot,
                        [&](const PngImage& s) { return WholeDifference(start_, s) == 0; }))
      << WholeDifference(start_, shot) << " pixels differ from the start (see " << name_ << "-restored.png)";
}

}  // namespace
