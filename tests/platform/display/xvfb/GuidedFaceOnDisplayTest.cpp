// The guided face on a virtual X display as a person meets it: the main
// button palette down the left and the banner along the top as the program
// starts, each main button opening its guide window or changing the buttons
// and the banner, and a photo that still opens in front with its menus.
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

// The colours of the guided pictures: a released button's face and the
// banner's ground.
constexpr uint32_t kButtonFace = 0xD6E2F0;
constexpr uint32_t kBannerGround = 0xFFECC8;

int Count(const PngImage& shot, uint32_t colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = std::max(top, 0); y < bottom && y < shot.height; ++y)
    for (int x = std::max(left, 0); x < right && x < shot.width; ++x) n += (PixelAt(shot, x, y) & 0xFFFFFF) == colour;
  return n;
}

// The buttons of the main palette's clusters: the rows of button face at the
// left below the menu bar, top to bottom (each button is 40 high, 48 apart);
// the hold-photo area's button lies further down.
struct Buttons {
  int x = -1;
  std::vector<int> centres;
};
Buttons MainButtons(const PngImage& shot, int below) {
  Buttons found;
  const int x = 70;
  for (int y = below; y < below + 240 && y < shot.height; ++y) {
    if ((PixelAt(shot, x, y) & 0xFFFFFF) != kButtonFace) continue;
    int end = y;
    while (end < shot.height && (PixelAt(shot, x, end) & 0xFFFFFF) != 0x465A78 /* the border */) ++end;
    found.centres.push_back((y + end) / 2);
    y = end + 4;
  }
  found.x = x;
  return found;
}

TEST_F(PersonAtTheDisplay, TheGuidedFaceStartsWithItsButtonsAndBannerAndEachMainButtonAnswers) {
  START_PROGRAM("guided-face-on-display");
  const MenuBar bar = FindMenuBar(start_);
  ASSERT_GE(bar.titles.size(), 3u) << "no menu bar (see " << name_ << "-start.png)";
  // The main button palette at the left, the banner at the top beside it.
  EXPECT_GT(Count(start_, kButtonFace, 0, bar.bottom, 140, start_.height), 2 * 100 * 30)
      << "no main buttons at the left (see " << name_ << "-start.png)";
  EXPECT_GT(Count(start_, kBannerGround, 140, bar.bottom, start_.width, bar.bottom + 112), 300 * 60)
      << "no banner along the top (see " << name_ << "-start.png)";
  const Buttons home = MainButtons(start_, bar.bottom);
  ASSERT_EQ(home.centres.size(), 2u) << "the first screen offers two main buttons (see " << name_ << "-start.png)";

  // Each click changes what the guided area shows; the screenshots of each
  // step are kept.
  PngImage before = start_, shot;
  auto click = [&](int y, const std::string& step) {
    Tool(At(home.x, y) + " click 1");
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + step, shot,
                          [&](const PngImage& s) { return WholeDifference(before, s) > 2000; }))
        << step << " changed nothing (see " << name_ << "-" << step << ".png)";
    Settled(step, shot);
    before = shot;
  };
  // Edit Photo: four buttons and the banner of editing.
  click(home.centres[0], "edit-mode");
  const Buttons edit = MainButtons(before, bar.bottom);
  ASSERT_EQ(edit.centres.size(), 4u) << "(see " << name_ << "-edit-mode.png)";
  // Get Photo, Change and Save+Print open their guide windows over the guided area.
  for (size_t i = 1; i < 4; ++i) {
    click(edit.centres[i], "guide-window-" + std::to_string(i));
    EXPECT_GT(Changed(start_, before, 140, bar.bottom, 560, bar.bottom + 160), 5000)
        << "no guide window beside the main buttons (see " << name_ << "-guide-window-" << i << ".png)";
  }
  // Home, then Activities: the Fix, Create and Share windows.
  click(edit.centres[0], "home");
  click(home.centres[1], "activities");
  const Buttons activities = MainButtons(before, bar.bottom);
  ASSERT_EQ(activities.centres.size(), 4u) << "(see " << name_ << "-activities.png)";
  for (size_t i = 0; i < 3; ++i) click(activities.centres[i], "activity-window-" + std::to_string(i));
  click(activities.centres[3], "home-again");
  EXPECT_EQ(Changed(start_, before, 0, bar.bottom, start_.width, start_.height), 0)
      << "home shows the first screen again (see " << name_ << "-home-again.png)";
}

TEST_F(PersonAtTheDisplay, APhotoOpensInFrontOfTheGuidedFaceWithItsMenus) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "guided-photo-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "red.jpg", 200, 150, [](int, int) { return PhotoColour{220, 30, 40}; });
  ASSERT_FALSE(photo.empty());
  START_PROGRAM("guided-photo-on-display", photo);
  auto red = [](const PngImage& s) {
    int n = 0;
    for (uint32_t p : s.pixels) {
      const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      n += std::abs(r - 220) < 14 && std::abs(g - 30) < 14 && std::abs(b - 40) < 14;
    }
    return n;
  };
  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", shot, [&](const PngImage& s) { return red(s) > 150 * 100; }))
      << "the photo does not show whole (see " << name_ << "-opened.png)";
  EXPECT_GT(Count(shot, kButtonFace, 0, 0, 140, shot.height), 2 * 100 * 30) << "the main buttons stay";
  // The menus still open over everything.
  const MenuBar bar = FindMenuBar(shot);
  ASSERT_GE(bar.titles.size(), 3u);
  Tool(At((bar.titles[0].left + bar.titles[0].right) / 2, (bar.top + bar.bottom) / 2) + " click 1");
  PngImage open;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-file-menu", open, [&](const PngImage& s) {
    return Changed(shot, s, bar.titles[0].left, bar.bottom + 2, bar.titles[0].left + 150, bar.bottom + 80) > 100;
  })) << "the File menu did not open (see " << name_ << "-file-menu.png)";
  Tool("key Escape");
}

}  // namespace
