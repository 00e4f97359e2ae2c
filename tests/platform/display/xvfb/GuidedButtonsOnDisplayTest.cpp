// The guided buttons and selection modes as a person meets them: a main
// button pressed and released outside itself does nothing, pressed and
// released over itself runs its command; in the Change window the variant
// buttons of the selection cluster choose how two marquee drags combine.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using gradient_photo::Box;
using gradient_photo::PhotoBox;

constexpr uint32_t kButtonFace = 0xD6E2F0;
constexpr uint32_t kButtonBorder = 0x465A78;

// The main buttons: runs of button face in the column x, top to bottom.
std::vector<std::pair<int, int>> ButtonRuns(const PngImage& shot, int x, int top, int bottom) {
  std::vector<std::pair<int, int>> runs;
  for (int y = top; y < bottom && y < shot.height; ++y) {
    if ((PixelAt(shot, x, y) & 0xFFFFFF) != kButtonFace) continue;
    int end = y;
    while (end < shot.height && (PixelAt(shot, x, end) & 0xFFFFFF) != kButtonBorder) ++end;
    runs.push_back({y, end});
    y = end + 4;
  }
  return runs;
}

bool BlackOrWhite(uint32_t p) { return (p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0xFFFFFF; }

int AntsIn(const PngImage& shot, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += BlackOrWhite(PixelAt(shot, x, y));
  return n;
}

TEST_F(PersonAtTheDisplay, AGuidedButtonRunsOnlyWhenReleasedOverItself) {
  START_PROGRAM("guided-button-on-display");
  const MenuBar bar = FindMenuBar(start_);
  const auto home = ButtonRuns(start_, 70, bar.bottom, start_.height);
  ASSERT_EQ(home.size(), 2u) << "(see " << name_ << "-start.png)";
  const int y = (home[0].first + home[0].second) / 2;

  // Pressed on Edit Photo, the mouse leaves and is released over the banner.
  Tool(At(70, y) + " mousedown 1 sleep 0.3");
  PngImage pressed;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-pressed", pressed, [&](const PngImage& s) {
    return Changed(start_, s, 0, home[0].first, 140, home[0].second) > 500;
  })) << "the button does not look pressed (see " << name_ << "-pressed.png)";
  Tool(At(600, 400) + " sleep 0.3 " + At(620, 420) + " sleep 0.3 mouseup 1");
  PngImage outside;
  ASSERT_TRUE(Settled("released-outside", outside));
  EXPECT_EQ(Changed(start_, outside, 0, bar.bottom, start_.width, start_.height), 0)
      << "released outside, the button ran or stayed pressed (see " << name_ << "-released-outside.png)";

  // Pressed and released over itself: the edit buttons come.
  Tool(At(70, y) + " mousedown 1 sleep 0.3 " + At(74, y + 3) + " sleep 0.2 mouseup 1");
  PngImage edit;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-released-inside", edit, [&](const PngImage& s) {
    return ButtonRuns(s, 70, bar.bottom, s.height).size() == 4;
  })) << "the button's command did not run (see " << name_ << "-released-inside.png)";
}

TEST_F(PersonAtTheDisplay, TheAddModeCombinesTwoMarqueeDragsAndNewReplacesThem) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "guided-modes-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo =
      MakeJpegPhoto(folder / "photo.jpg", gradient_photo::kWidth, gradient_photo::kHeight, gradient_photo::Gradient);
  ASSERT_FALSE(photo.empty());
  START_PROGRAM("guided-modes-on-display", "'" + photo + "'");
  PngImage opened;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    const Box b = PhotoBox(s);
    return b.right - b.left >= gradient_photo::kWidth - 2;
  })) << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  const MenuBar bar = FindMenuBar(opened);

  // Edit Photo, then Change: the selection cluster shows under the buttons.
  auto clickRun = [&](const PngImage& shot, size_t index, const std::string& step, size_t expected) {
    const auto runs = ButtonRuns(shot, 70, bar.bottom, bar.bottom + 240);
    EXPECT_EQ(runs.size(), expected) << step;
    if (runs.size() <= index) return runs;
    Tool(At(70, (runs[index].first + runs[index].second) / 2) + " click 1");
    return runs;
  };
  clickRun(opened, 0, "edit", 2);
  PngImage edit;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-edit", edit, [&](const PngImage& s) {
    return ButtonRuns(s, 70, bar.bottom, bar.bottom + 240).size() == 4;
  }));
  ASSERT_TRUE(Settled("edit", edit));
  const auto runs = clickRun(edit, 2, "change", 4);
  ASSERT_EQ(runs.size(), 4u);
  // The palette's content starts 36 above its first button; the cluster's
  // variant buttons lie 294 below that, 40 wide and 42 apart from x = 4.
  const int top = runs[0].first - 1 - 36;
  int left = 0;
  while (left < 140 && (PixelAt(edit, left, runs[0].first + 5) & 0xFFFFFF) != kButtonFace) ++left;
  left -= 3;
  const int variantY = top + 294 + 14;
  auto variantX = [&](int v) { return left + 4 + 42 * v + 20; };
  PngImage change;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-change", change, [&](const PngImage& s) {
    return (PixelAt(s, variantX(1), variantY) & 0xFFFFFF) == kButtonFace;
  })) << "no selection cluster (see " << name_ << "-change.png)";
  ASSERT_TRUE(Settled("change", change));

  // A variant button shows its tip card (the front window, with the active
  // caption); a click on its text puts it away.
  auto choose = [&](int variant, const std::string& step) {
    Tool(At(variantX(variant), variantY) + " click 1");
    PngImage tip;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + step + "-tip", tip,
                          [&](const PngImage& s) { return ActiveCaption(s).top > bar.bottom + 40; }))
        << "no tip card (see " << name_ << "-" << step << "-tip.png)";
    const Caption card = ActiveCaption(tip);
    Tool(At(card.left + 60, card.top + 30) + " click 1");
    PngImage shot;
    EXPECT_TRUE(Settled(step, shot));
    return shot;
  };
  // ADD, then two drags in two corners of the photo.
  const PngImage added = choose(1, "add-chosen");
  const Box box = PhotoBox(added);
  auto drag = [&](int x0, int y0, int x1, int y1) {
    Tool(At(x0, y0) + " mousedown 1 sleep 0.2 " + At((x0 + x1) / 2, (y0 + y1) / 2) + " sleep 0.2 " + At(x1, y1) +
         " sleep 0.2 mouseup 1");
  };
  const Box a{box.left + 10, box.top + 10, box.left + 60, box.top + 50};
  const Box b{box.right - 70, box.bottom - 50, box.right - 10, box.bottom - 10};
  drag(a.left, a.top, a.right, a.bottom);
  drag(b.left, b.top, b.right, b.bottom);
  auto antsAround = [&](const PngImage& s, const Box& r) { return AntsIn(s, r.left - 1, r.top - 1, r.right + 1, r.top + 2); };
  PngImage both;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-two-added", both, [&](const PngImage& s) {
    return antsAround(s, a) > (a.right - a.left) / 2 && antsAround(s, b) > (b.right - b.left) / 2;
  })) << "the second drag did not add to the first (see " << name_ << "-two-added.png)";

  // NEW: a third drag replaces both.
  choose(0, "new-chosen");
  const Box c{box.left + 80, box.top + 15, box.left + 120, box.top + 45};
  drag(c.left, c.top, c.right, c.bottom);
  PngImage replaced;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-new", replaced, [&](const PngImage& s) {
    return antsAround(s, c) > (c.right - c.left) / 2 && antsAround(s, a) == 0 && antsAround(s, b) == 0;
  })) << "the new drag did not replace the selection (see " << name_ << "-new.png)";
}

}  // namespace
