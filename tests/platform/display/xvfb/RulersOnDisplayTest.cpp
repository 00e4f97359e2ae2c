// The rulers as a person meets them: Ctrl+R over an opened photo shows inch
// rulers with ticks and labels, and the rulers mark where the pointer is.
#include <algorithm>
#include <cstdlib>

#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using photo_on_display::Box;
using photo_on_display::BoxOf;
using photo_on_display::PersonWithAPhoto;
using photo_on_display::Photo;

constexpr int kPhotoWidth = 260, kPhotoHeight = 150;

PhotoColour Gradient(int x, int y) {
  return {uint8_t(60 + x * 150 / kPhotoWidth), uint8_t(60 + y * 150 / kPhotoHeight), uint8_t(170)};
}

Box PhotoBox(const PngImage& shot) {
  return BoxOf(shot, [](uint32_t p) {
    return std::abs(int(p & 0xFF) - 170) <= 12 && ((p >> 16) & 0xFF) >= 50 && ((p >> 8) & 0xFF) >= 50;
  });
}

int DarkInColumn(const PngImage& shot, int x, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) n += Dark(PixelAt(shot, x, y));
  return n;
}

TEST_F(PersonWithAPhoto, CtrlRShowsRulersThatMarkThePointer) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("rulers-on-display", Photo{"lineal.jpg", kPhotoWidth, kPhotoHeight, Gradient, PhotoBox}, opened, box);
  const Box before = box;

  // Ctrl+R: the photo moves 16 pixels right and down to make room for the
  // rulers, whose inch ticks run the whole face every 72 pixels (the JPEG
  // says 72 pixels an inch).
  Tool(At(before.left + 40, before.top - 60));
  Tool("key ctrl+r");
  PngImage rulers;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-rulers", rulers, [&](const PngImage& s) {
    const Box b = PhotoBox(s);
    return b.left >= before.left + 16 && b.top >= before.top + 16;
  })) << "Ctrl+R shows no rulers (see " << name_ << "-rulers.png)";
  ASSERT_TRUE(Settled("rulers", rulers));
  box = PhotoBox(rulers);
  const int rulerTop = box.top - 16;
  for (int inch = 1; inch <= 3; ++inch)
    EXPECT_EQ(DarkInColumn(rulers, box.left + 72 * inch, rulerTop, rulerTop + 15), 15) << "inch " << inch;
  EXPECT_EQ(DarkInColumn(rulers, box.left + 36, rulerTop, rulerTop + 15), 6) << "half inch";
  EXPECT_EQ(DarkInColumn(rulers, box.left + 18, rulerTop, rulerTop + 15), 4) << "quarter inch";
  int labelInk = 0;
  for (int y = rulerTop; y < rulerTop + 9; ++y)
    for (int x = box.left + 74; x < box.left + 80; ++x) labelInk += Dark(PixelAt(rulers, x, y));
  EXPECT_GT(labelInk, 3) << "the label 1 beside the first inch";

  // The pointer over the photo: dotted marks on both rulers at its place,
  // which move with it.
  auto markAt = [&](const PngImage& s, int x) {
    return Changed(rulers, s, x, rulerTop, x + 1, rulerTop + 15);
  };
  const int x1 = box.left + 50, x2 = box.left + 130;
  Tool(At(x1, box.top + 40));
  PngImage first;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-mark1", first, [&](const PngImage& s) { return markAt(s, x1) >= 5; }))
      << "no mark follows the pointer (see " << name_ << "-mark1.png)";
  Tool(At(x2, box.top + 60));
  PngImage second;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-mark2", second, [&](const PngImage& s) {
    return markAt(s, x2) >= 5 && markAt(s, x1) == 0;
  })) << "the mark does not move with the pointer (see " << name_ << "-mark2.png)";
  // The left ruler marks the height.
  EXPECT_GE(Changed(rulers, second, box.left - 16, box.top + 60, box.left - 1, box.top + 61), 5);
}

}  // namespace
