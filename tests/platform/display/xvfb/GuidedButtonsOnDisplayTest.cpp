// The guided buttons and selection modes as a person meets them: a main
// button pressed and released outside itself does nothing, pressed and
// released over itself runs its command; in the Change window the variant
// buttons of the selection cluster choose how two marquee drags combine.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/GuidedChangeOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using gradient_photo::Box;
using gradient_photo::PhotoBox;
using guided_change::ButtonRuns;
using guided_change::GuidedChangeOnDisplay;
using guided_change::kButtonFace;

bool Orange(uint32_t p) {
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return r > 225 && std::abs(g - 128) < 30 && b < 40;
}

Box OrangeIn(const PngImage& shot, int left, int top, int right, int bottom) {
  Box box{right, bottom, 0, 0};
  for (int y = std::max(top, 0); y < bottom && y < shot.height; ++y)
    for (int x = std::max(left, 0); x < right && x < shot.width; ++x)
      if (Orange(PixelAt(shot, x, y))) {
        box.left = std::min(box.left, x), box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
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
  // Edit Photo, Activities and the hold area.
  ASSERT_EQ(home.size(), 3u) << "(see " << name_ << "-start.png)";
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

  // Pressed and released over itself: the edit buttons come (Home, Get Photo,
  // Change, Save+Print and the hold area).
  Tool(At(70, y) + " mousedown 1 sleep 0.3 " + At(74, y + 3) + " sleep 0.2 mouseup 1");
  PngImage edit;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-released-inside", edit, [&](const PngImage& s) {
    return ButtonRuns(s, 70, bar.bottom, s.height).size() == 5;
  })) << "the button's command did not run (see " << name_ << "-released-inside.png)";
}

TEST_F(GuidedChangeOnDisplay, TheAddModeCombinesTwoMarqueeDragsAndNewReplacesThem) {
  if (!OpenPhotoInChange("guided-modes-on-display")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  // A click on a tip card's text puts it away.
  auto choose = [&](int variant, const std::string& step) {
    const Caption card = ShowTip(variant, step);
    Tool(At(card.left + 60, card.top + 30) + " click 1");
    // After the first drags the selection's ants march on.
    PngImage shot;
    EXPECT_TRUE(Settled(step, shot, true));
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

// The Change window opens below the banner, and the photo's caption shows
// below it. A tip card goes away on a click anywhere outside it: on the grey
// area around the photo, on the main palette, on a guided button.
TEST_F(GuidedChangeOnDisplay, TheChangeWindowLeavesTheBannerAndCaptionsInSightAndTipsCloseOnAnyClick) {
  if (!OpenPhotoInChange("guided-tips-on-display")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  // The banner reads as before Change.
  EXPECT_EQ(Changed(edit_, change_, 160, bar_.bottom + 8, 790, bar_.bottom + 95), 0)
      << "the Change window covers the banner (see " << name_ << "-change.png)";
  const Box photo = PhotoBox(change_);
  int captionRows = 0;
  for (int y = photo.top - 1; y > photo.top - 40 && y > bar_.bottom; --y)
    captionRows += PixelAt(change_, photo.left + 20, y) == SystemPixel(COLOR_ACTIVECAPTION) ||
                   PixelAt(change_, photo.left + 20, y) == SystemPixel(COLOR_INACTIVECAPTION);
  EXPECT_GT(captionRows, 8) << "the photo's caption is covered (see " << name_ << "-change.png)";

  struct Outside {
    const char* step;
    int x, y;
  };
  const Outside clicks[] = {{"grey-area", photo.right + 250, photo.bottom + 150},
                            {"main-palette", 70, variantY_ + 200},
                            {"move-button", VariantX(1), variantY_ + 40}};
  for (size_t i = 0; i < std::size(clicks); ++i) {
    const Caption card = ShowTip(int(i % 3), clicks[i].step);
    ASSERT_GT(card.top, bar_.bottom + 40);
    Tool(At(clicks[i].x, clicks[i].y) + " click 1");
    PngImage shot;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + clicks[i].step, shot,
                          [&](const PngImage& s) { return ActiveCaption(s).top != card.top; }))
        << "a click on the " << clicks[i].step << " left the tip card open (see " << name_ << "-" << clicks[i].step
        << ".png)";
    ASSERT_TRUE(Settled(std::string(clicks[i].step) + "-settled", shot));
  }
}

// Effects > Background Color opens the swatches under the mouse; the orange
// swatch clicked closes them and becomes the colour the brush paints with.
TEST_F(GuidedChangeOnDisplay, TheSwatchChosenForBackgroundColorIsWhatTheBrushPaints) {
  if (!OpenPhotoInChange("guided-colour-on-display")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  const Box photo = PhotoBox(change_);
  const int mouseX = photo.right + 150, mouseY = photo.top + 20;
  Tool(At(mouseX, mouseY));
  Tool("key alt+c");
  PngImage shot;
  ASSERT_TRUE(Settled("effects-menu", shot));
  Tool("key c");
  // The chooser's top left lies at the mouse; its orange swatch is near it.
  auto swatch = [&](const PngImage& s) { return OrangeIn(s, mouseX, mouseY, mouseX + 200, mouseY + 160); };
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-chooser", shot, [&](const PngImage& s) {
    const Box b = swatch(s);
    return b.right - b.left >= 8 && b.bottom - b.top >= 8;
  })) << "no swatches under the mouse (see " << name_ << "-chooser.png)";
  const Box orange = swatch(shot);
  EXPECT_LT(orange.left - mouseX, 40) << "the chooser is not at the mouse";
  Tool(At((orange.left + orange.right) / 2, (orange.top + orange.bottom) / 2) + " click 1");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-chosen", shot, [&](const PngImage& s) { return swatch(s).right == 0; }))
      << "the chooser stayed (see " << name_ << "-chosen.png)";

  // Tools > Brush (Ctrl+J): the brush hint opens above the photo with its brushes.
  const PngImage before = shot;
  Tool("key ctrl+j");
  ASSERT_TRUE(Settled("brush", shot));
  Box hint{shot.width, shot.height, 0, 0};
  for (int y = bar_.bottom; y < photo.top - 40; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (PixelAt(shot, x, y) != PixelAt(before, x, y)) {
        hint.left = std::min(hint.left, x), hint.top = std::min(hint.top, y);
        hint.right = std::max(hint.right, x + 1), hint.bottom = std::max(hint.bottom, y + 1);
      }
  ASSERT_GT(hint.right - hint.left, 190) << "no brush hint (see " << name_ << "-brush.png)";
  ASSERT_GT(hint.bottom - hint.top, 16 + 32 + 3 * 32) << "not every row of brushes shows (see " << name_
                                                       << "-brush.png)";

  // A stroke across the photo with the tool's brush, then one with the
  // largest brush of the hint (the fourth cell of its third row) is wider.
  const int y = (photo.top + photo.bottom) / 2, middle = (photo.left + photo.right) / 2;
  auto stroke = [&] {
    Tool(At(photo.left + 30, y) + " mousedown 1 sleep 0.2 " + At(photo.left + 80, y + 3) + " sleep 0.2 " +
         At(photo.right - 30, y + 6) + " sleep 0.2 mouseup 1");
  };
  auto height = [&](const PngImage& s) {
    const Box b = OrangeIn(s, middle - 2, photo.top, middle + 3, photo.bottom);
    return b.right > 0 ? b.bottom - b.top : 0;
  };
  stroke();
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-painted", shot, [&](const PngImage& s) {
    const Box b = OrangeIn(s, photo.left, photo.top, photo.right, photo.bottom);
    return b.right - b.left > 60;
  })) << "the brush did not paint in orange (see " << name_ << "-painted.png)";
  const int thin = height(shot);
  const int gridLeft = hint.left + 3, gridTop = hint.top + 3 + 16 + 32;
  Tool(At(gridLeft + 3 * 32 + 16, gridTop + 2 * 32 + 16) + " click 1");
  ASSERT_TRUE(Settled("largest-brush", shot));
  stroke();
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-painted-wide", shot, [&](const PngImage& s) {
    return height(s) > thin + 20;
  })) << "the brush clicked in the hint did not paint (stroke " << thin << " high; see " << name_
      << "-painted-wide.png)";
}

}  // namespace
