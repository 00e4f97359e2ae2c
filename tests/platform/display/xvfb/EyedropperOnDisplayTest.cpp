// The eyedropper as a person meets it on the display: a photo, half red and
// half teal, opened from the command line; the program's own colour picker
// chosen in File > Preferences and the Picker palette shown from View >
// Palettes. A click on the palette's foreground square opens the picker,
// which samples colours: while it is up the eyedropper is the tool, so a
// click on the red half of the photo gives the picker that red and OK makes
// the foreground square red; the same again with the teal half.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

// Large enough that parts of both halves stay in view beside the Picker
// palette and the picker dialog.
constexpr int kPhotoWidth = 640, kPhotoHeight = 480;

PhotoColour Halves(int x, int) { return x < kPhotoWidth / 2 ? PhotoColour{210, 30, 40} : PhotoColour{40, 160, 150}; }

int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int(p & 0xFF); }

bool Near(uint32_t p, PhotoColour c, int slack = 24) {
  return std::abs(Red(p) - c.r) <= slack && std::abs(Green(p) - c.g) <= slack && std::abs(Blue(p) - c.b) <= slack;
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

Box PhotoBox(const PngImage& shot) {
  Box box{shot.width, shot.height, 0, 0};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t p = PixelAt(shot, x, y);
      if (!Near(p, Halves(0, 0), 12) && !Near(p, Halves(kPhotoWidth, 0), 12)) continue;
      box.left = std::min(box.left, x), box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

// The foreground square of the Picker palette's selector while it edits the
// foreground: 28 pixels square, a black frame, a white one and a second
// black one (the square edited) round its colour. Answers its top-left
// corner (x -1: not found).
struct Corner {
  int x = -1, y = -1;
};
constexpr int kSquare = 28;
Corner ForegroundSquare(const PngImage& shot) {
  for (int y = 0; y + kSquare <= shot.height; ++y)
    for (int x = 0; x + kSquare <= shot.width; ++x) {
      const int last = kSquare - 1;
      if (PixelAt(shot, x, y) != 0 || PixelAt(shot, x + last, y + last) != 0) continue;
      if (PixelAt(shot, x + last, y) != 0 || PixelAt(shot, x, y + last) != 0) continue;
      if (PixelAt(shot, x + 1, y + 1) != 0xFFFFFF || PixelAt(shot, x + last - 1, y + last - 1) != 0xFFFFFF) continue;
      if (PixelAt(shot, x + 2, y + 2) != 0 || PixelAt(shot, x + last - 2, y + last - 2) != 0) continue;
      const uint32_t inside = PixelAt(shot, x + 3, y + 3);
      if (PixelAt(shot, x + last - 3, y + last - 3) != inside || PixelAt(shot, x + 14, y + 14) != inside) continue;
      return {x, y};
    }
  return {};
}

uint32_t SquareColour(const PngImage& shot, Corner c) { return PixelAt(shot, c.x + 14, c.y + 14); }

// The caption of a dialog in front below the frame's, other than the
// photo's (whose caption stays lit while a dialog is up): the first row of
// the active caption's colour across 300 pixels or more (wider than a
// palette's) outside the photo's caption band (top -1: none).
Caption FrontCaption(const PngImage& shot, const Caption& photo) {
  const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
  for (int y = 41; y < shot.height; ++y) {
    if (photo.top >= 0 && y >= photo.top && y < photo.top + 20) continue;
    for (int x = 0; x < shot.width;) {
      int end = x;
      while (end < shot.width && PixelAt(shot, end, y) == active) ++end;
      if (end - x >= 300) return {y, x, end};
      x = end + 1;
    }
  }
  return {};
}

// A point of the photo that shows the colour on the screen (x -1: none).
Corner VisiblePart(const PngImage& shot, const Box& box, PhotoColour colour) {
  for (int y = box.top + 10; y < box.bottom - 10; y += 4)
    for (int x = box.left + 10; x < box.right - 10; x += 4) {
      bool all = true;
      for (int d = -3; d <= 3 && all; ++d) all = Near(PixelAt(shot, x + d, y), colour) && Near(PixelAt(shot, x, y + d), colour);
      if (all) return {x, y};
    }
  return {};
}

class EyedropperOnDisplay : public PersonAtTheDisplay {
 protected:
  // Waits for a window in front of the photo; its caption.
  bool NewWindow(const std::string& step, Caption& now) {
    PngImage shot;
    if (!ShotUntil(*server_, name_ + "-" + step, shot, [&](const PngImage& s) { return FrontCaption(s, photo_).top > 40; }))
      return false;
    if (!Settled(step, shot)) return false;
    now = FrontCaption(shot, photo_);
    return now.top > 40;
  }
  // Opens the picker from the square, clicks the photo where it shows the
  // colour and confirms (Return: OK); answers the square's colour afterwards.
  ::testing::AssertionResult SampleInto(const std::string& step, Corner square, const Box& box, PhotoColour colour,
                                        uint32_t& shown) {
    Tool(At(square.x + 14, square.y + 14) + " click 1");
    Caption picker;
    if (!NewWindow(step + "-picker", picker))
      return ::testing::AssertionFailure() << "the foreground square opened no picker (see " << name_ << "-" << step
                                           << "-picker.png)";
    PngImage withPicker;
    Settled(step + "-picker-up", withPicker);
    const Corner spot = VisiblePart(withPicker, box, colour);
    if (spot.x < 0)
      return ::testing::AssertionFailure() << "the picker hides the photo (see " << name_ << "-" << step
                                           << "-picker-up.png)";
    Tool(At(spot.x, spot.y) + " click 1");
    PngImage sampled;
    Settled(step + "-sampled", sampled);
    Tool("key Return");
    PngImage closed;
    if (!ShotUntil(*server_, name_ + "-" + step, closed, [&](const PngImage& s) { return FrontCaption(s, photo_).top < 0; }))
      return ::testing::AssertionFailure() << "OK did not close the picker (see " << name_ << "-" << step << ".png)";
    Settled(step + "-closed", closed);
    shown = SquareColour(closed, square);
    return ::testing::AssertionSuccess();
  }
  // The photo's caption.
  Caption photo_;
};

TEST_F(EyedropperOnDisplay, TheEyedropperGivesTheClickedColourToTheForeground) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "eyedropper-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "halves.jpg", kPhotoWidth, kPhotoHeight, Halves);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("eyedropper-on-display", "'" + photo + "'");

  PngImage opened;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.right - box.left >= kPhotoWidth - 2 && box.bottom - box.top >= kPhotoHeight - 2;
  })) << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  box = PhotoBox(opened);
  photo_ = FrontCaption(opened, Caption{});
  ASSERT_GT(photo_.top, 40) << "the photo's window shows no caption (see " << name_ << "-opened.png)";

  // File > Preferences (Ctrl+K): the program's own picker.
  PngImage shot;
  Tool("key ctrl+k");
  Caption preferences;
  ASSERT_TRUE(NewWindow("preferences", preferences)) << "Ctrl+K showed no dialog";
  Tool(At(preferences.left + 234, preferences.top + 42) + " click 1");
  ASSERT_TRUE(Settled("picker-list", shot));
  Tool(At(preferences.left + 209, preferences.top + 60) + " click 1");
  ASSERT_TRUE(Settled("picker-chosen", shot));
  Tool("key Return");
  ASSERT_TRUE(Settled("preferences-closed", shot));

  // View > Palettes > Show Picker, the eighth item.
  Tool("key alt+v");
  Tool("sleep 0.3 key p sleep 0.3");
  for (int i = 1; i < 8; ++i) Tool("key Down");
  Tool("key Return");
  PngImage palette;
  Corner square;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-palette", palette, [&](const PngImage& s) {
    square = ForegroundSquare(s);
    return square.x >= 0;
  })) << "no Picker palette with its foreground square (see " << name_ << "-palette.png)";
  ASSERT_TRUE(Settled("palette-settled", palette));
  square = ForegroundSquare(palette);
  ASSERT_GE(square.x, 0) << "the Picker palette went away (see " << name_ << "-palette-settled.png)";
  EXPECT_FALSE(Near(SquareColour(palette, square), Halves(0, 0))) << "the square is not red before the click";

  uint32_t red = 0, teal = 0;
  ASSERT_TRUE(SampleInto("red", square, box, Halves(0, 0), red));
  EXPECT_TRUE(Near(red, Halves(0, 0))) << "the square does not take the red clicked (see " << name_
                                         << "-red-closed.png)";
  ASSERT_TRUE(SampleInto("teal", square, box, Halves(kPhotoWidth, 0), teal));
  EXPECT_TRUE(Near(teal, Halves(kPhotoWidth, 0))) << "the square does not take the teal clicked (see " << name_
                                                    << "-teal-closed.png)";
}

}  // namespace
