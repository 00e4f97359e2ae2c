// Moving pixels as a person does it on the display: a photo opened from the
// command line, Select > All, the selected pixels dragged with the pointer
// by (+20, +30), two presses of the right arrow key, an Alt+Ctrl drag that
// moves only the outline, then File > Save As in the native format: the
// document tool reads the saved file with the pixels where the screen
// showed them and white where they came from.
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

constexpr int kPhotoWidth = 200, kPhotoHeight = 150;

// Broad bands of colour that survive the JPEG: red across, green down.
PhotoColour ColourAt(int x, int y) {
  return PhotoColour{uint8_t(40 + 200 * (x / 20) / (kPhotoWidth / 20)), uint8_t(40 + 200 * (y / 15) / (kPhotoHeight / 15)),
                     uint8_t(90)};
}

bool Close(int a, int b) { return std::abs(a - b) <= 24; }

bool NearColour(uint32_t p, const PhotoColour& c) {
  return Close(int((p >> 16) & 0xFF), c.r) && Close(int((p >> 8) & 0xFF), c.g) && Close(int(p & 0xFF), c.b);
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The photo's top-left corner on the screen: the first pixel of the colour
// at (2, 2) of the photo whose row and column continue the bands.
bool FindPhoto(const PngImage& shot, Box& box) {
  const PhotoColour corner = ColourAt(2, 2);
  for (int y = 0; y + kPhotoHeight < shot.height; ++y)
    for (int x = 0; x + kPhotoWidth < shot.width; ++x) {
      if (!NearColour(PixelAt(shot, x + 2, y + 2), corner)) continue;
      if (!NearColour(PixelAt(shot, x + 150, y + 100), ColourAt(150, 100))) continue;
      if (!NearColour(PixelAt(shot, x + 190, y + 140), ColourAt(190, 140))) continue;
      if (NearColour(PixelAt(shot, x + 1, y + 2), corner) || NearColour(PixelAt(shot, x + 2, y + 1), corner)) continue;
      box = {x, y, x + kPhotoWidth, y + kPhotoHeight};
      return true;
    }
  return false;
}

// With the marquee chosen, a drag inside the selection moves its pixels.
TEST_F(PersonAtTheDisplay, DraggedAndNudgedPixelsAreSavedWhereTheScreenShowedThem) {
  for (const char* tool : {"/usr/bin/cjpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const fs::path folder = fs::path(kOutput) / "move-on-display-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "bands.jpg", kPhotoWidth, kPhotoHeight, ColourAt);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("move-on-display", "'" + photo + "'");
  PngImage opened;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) { return FindPhoto(s, box); }))
      << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", opened));
  ASSERT_TRUE(FindPhoto(opened, box));

  // Select > All, then the pointer over the photo drags the selected pixels.
  // From here on the ants march, so the screen settles apart from them.
  PngImage step;
  Tool("key ctrl+a");
  ASSERT_TRUE(Settled("selected", step, true));
  const int x0 = box.left + 60, y0 = box.top + 50;
  Tool(At(x0, y0) + " sleep 0.3 mousedown 1 sleep 0.3");
  for (const auto& [dx, dy] : {std::pair{2, 3}, {8, 12}, {14, 21}, {20, 30}}) Tool(At(x0 + dx, y0 + dy) + " sleep 0.3");
  Tool("mouseup 1");
  PngImage moved;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-moved", moved, [&](const PngImage& s) {
    return NearColour(PixelAt(s, box.left + 20 + 150, box.top + 30 + 100), ColourAt(150, 100)) &&
           PixelAt(s, box.left + 10, box.top + 10) == 0xFFFFFF;
  })) << "the pixels do not show moved by (+20, +30) (see " << name_ << "-moved.png)";

  // Two presses of the right arrow key: two pixels further.
  Tool("key Right");
  Tool("key Right");
  PngImage nudged;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-nudged", nudged, [&](const PngImage& s) {
    return NearColour(PixelAt(s, box.left + 22 + 10, box.top + 30 + 10), ColourAt(10, 10)) &&
           PixelAt(s, box.left + 21, box.top + 60) == 0xFFFFFF;
  })) << "the arrow keys did not nudge the pixels (see " << name_ << "-nudged.png): " << std::hex
       << PixelAt(nudged, box.left + 32, box.top + 40) << " " << PixelAt(nudged, box.left + 21, box.top + 60) << " at "
       << std::dec << box.left << "," << box.top;
  ASSERT_TRUE(Settled("nudged", nudged, true));

  // Alt+Ctrl drags only the outline: the pixels stay.
  Tool(At(x0 + 40, y0 + 40) + " keydown ctrl keydown alt sleep 0.3 mousedown 1 sleep 0.3");
  for (int d : {3, 10, 25}) Tool(At(x0 + 40 + d, y0 + 40 + d) + " sleep 0.3");
  Tool("mouseup 1 sleep 0.2 keyup alt keyup ctrl");
  PngImage outline;
  ASSERT_TRUE(Settled("outline-moved", outline, true));
  EXPECT_TRUE(NearColour(PixelAt(outline, box.left + 22 + 100, box.top + 30 + 60), ColourAt(100, 60)))
      << "the pixels moved with the outline (see " << name_ << "-outline-moved.png)";

  // File > Save As in the native format.
  Tool("key alt+f");
  ASSERT_TRUE(Settled("file-menu", step, true));
  Tool("key v");
  ASSERT_TRUE(Settled("save-dialog", step, true));
  Tool("key alt+n");
  Type(InsideName(folder / "moved"), 20);
  ASSERT_TRUE(Settled("save-typed", step, true));
  Tool("key Return");
  const fs::path saved = folder / "moved.KQD";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "nothing was saved as " << saved << " (see " << Log() << ")";
  ASSERT_TRUE(Settled("saved", step, true));
  const fs::path ppm = folder / "moved.ppm";
  ASSERT_EQ(std::system(("'" + std::string(LUMI_BIN_DIR) + "/kqconvert' '" + saved.string() + "' '" + ppm.string() + "'")
                            .c_str()),
            0);
  int width = 0, height = 0;
  const std::vector<uint8_t> rgb = PpmSamples(ppm, width, height);
  ASSERT_EQ(width, kPhotoWidth);
  ASSERT_EQ(height, kPhotoHeight);
  auto pixel = [&](int x, int y) {
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
  };
  // Each probe: the saved pixel against the screen after the moves.
  for (const auto& [x, y] : {std::pair{30, 40}, {100, 80}, {170, 140}, {5, 5}, {10, 100}}) {
    const uint32_t shown = PixelAt(outline, box.left + x, box.top + y);
    const PhotoColour c{uint8_t(shown >> 16), uint8_t(shown >> 8), uint8_t(shown)};
    EXPECT_TRUE(NearColour(pixel(x, y), c)) << "at (" << x << ", " << y << "): saved " << std::hex << pixel(x, y)
                                             << ", shown " << shown;
  }
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
  EXPECT_TRUE(NearColour(pixel(100, 80), ColourAt(78, 50)));
}

}  // namespace
