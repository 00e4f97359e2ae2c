// A built-in filter as a person runs it on the display: Effects > Blur >
// Gaussian Blur on a large photo of fine detail, chosen from the keyboard;
// Escape held while its dialog previews cancels it and the window shows the
// photo as it was; chosen again, its radius typed and OK, it blurs what the
// window shows.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

// The frame's status bar runs along y 746 to 758 of the 1024 x 768 frame.
constexpr int kAboveStatusBar = 740;

using namespace program_on_display;

// A 12-megapixel photo of one-pixel black and white squares with coloured
// bands across it (enough work for a filter to take a while), written with
// cjpeg; "" when that fails.
std::string MakeDetailedPhoto(const std::filesystem::path& folder) {
  constexpr int kWidth = 4000, kHeight = 3000;
  const std::filesystem::path ppm = folder / "detail.ppm", jpeg = folder / "fine detail é.jpg";
  std::ofstream out(ppm, std::ios::binary);
  out << "P6 " << kWidth << " " << kHeight << " 255\n";
  std::string row(size_t(kWidth) * 3, '\0');
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool light = (x + y) % 2 == 0;
      const int band = (y / 400) % 3;
      row[size_t(x) * 3 + 0] = char(light ? 255 : band == 0 ? 120 : 0);
      row[size_t(x) * 3 + 1] = char(light ? 255 : band == 1 ? 120 : 0);
      row[size_t(x) * 3 + 2] = char(light ? 255 : band == 2 ? 120 : 0);
    }
    out.write(row.data(), std::streamsize(row.size()));
  }
  out.close();
  const std::string command = "/usr/bin/cjpeg -quality 100 '" + ppm.string() + "' > '" + jpeg.string() + "'";
  const bool written = std::system(command.c_str()) == 0;
  std::filesystem::remove(ppm);
  return written ? jpeg.string() : "";
}

TEST_F(PersonAtTheDisplay, GaussianBlurFromTheFilterMenuBlursTheWindowAfterOkAndEscapeCancelsIt) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "filter-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeDetailedPhoto(folder);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("filter-on-display", "'" + photo + "'");
  PngImage opened;
  // The photo may already show on the start screen (the program opens it
  // before the start screen settles): its pale bands then count as shown.
  const auto bandPixels = [](const PngImage& s) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const uint32_t p = PixelAt(s, x, y);
        n += p == 0xFFEDED || p == 0xDCFFDC || p == 0xF8F8FF;
      }
    return n;
  };
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opening", opened,
                        [&](const PngImage& s) { return WholeDifference(start_, s) > 20000 || bandPixels(s) > 20000; },
                        std::chrono::seconds(120)))
      << "the photo does not show (see " << name_ << "-opening.png)";
  ASSERT_TRUE(Settled("opened", opened));

  // Effects, up to the first category (Blur), into it, down to Gaussian Blur.
  const auto chooseGaussianBlur = [&] {
    PngImage step;
    Tool("key alt+c");
    ASSERT_TRUE(Settled("effects-menu", step));
    Tool("key Up Up Up Up Up Right");
    ASSERT_TRUE(Settled("blur-submenu", step));
    Tool("key Down Down Return");
  };

  // Escape held while the dialog previews: it closes, and the photo stays.
  chooseGaussianBlur();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Tool("keydown Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Tool("keyup Escape");
  // The dialog has gone when the window above the status bar shows the photo
  // as it was (a cancel that changed it is caught below, after the wait).
  PngImage cancelled;
  ShotUntil(*server_, name_ + "-cancelling", cancelled,
            [&](const PngImage& s) { return Changed(opened, s, 0, 0, opened.width, kAboveStatusBar) == 0; },
            std::chrono::seconds(60));
  ASSERT_TRUE(Settled("cancelled", cancelled));
  // Above the frame's status bar, which now shows the pointer's help.
  EXPECT_EQ(Changed(opened, cancelled, 0, 0, opened.width, kAboveStatusBar), 0)
      << "the cancelled filter changed what shows (see " << name_ << "-cancelled.png)";

  // Chosen again and left to finish: the window, which shows every tenth
  // or so of the light squares, shows their blend with the dark ones. The
  // part looked at lies below where the menus open.
  chooseGaussianBlur();
  PngImage dialog;
  ASSERT_TRUE(Settled("dialog", dialog));
  Tool("key ctrl+a");
  Tool("type 1.5");
  Tool("key Return");
  constexpr int kLeft = 200, kTop = 440, kRight = 760, kBottom = 640;
  PngImage blurred;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-blurred", blurred,
                        [&](const PngImage& s) {
                          return Changed(opened, s, kLeft, kTop, kRight, kBottom) > (kRight - kLeft) * (kBottom - kTop) * 9 / 10;
                        },
                        std::chrono::seconds(180)))
      << "the window does not show the blur (see " << name_ << "-blurred.png)";
}

}  // namespace
