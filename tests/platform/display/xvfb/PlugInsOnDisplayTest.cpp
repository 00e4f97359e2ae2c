// Plug-in modules as a person runs them from the menus: the box-blur filter
// module from its Effects submenu blurs the photo in the window, Ctrl+Z
// brings the photo back and Ctrl+Z again the blur; File > Export through the
// Netpbm export module writes the photo as the window shows it, a file
// Netpbm reads; Effects > Last Filter (Ctrl+Shift+F) blurs it once more
// with nothing asked. A filter module that crashes costs the person
// nothing: the program stays, with the photo as it was.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

// Where the picture's top-left sample shows on the screen: the first place
// whose 12 x 12 pixels are the picture's; {-1, -1} when none.
std::pair<int, int> FindOnScreen(const PngImage& shot, const std::vector<uint8_t>& samples, int width) {
  auto sample = [&](int x, int y) {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(samples[i]) << 16 | uint32_t(samples[i + 1]) << 8 | samples[i + 2];
  };
  for (int y = 0; y + 12 < shot.height; ++y)
    for (int x = 0; x + 12 < shot.width; ++x) {
      bool same = true;
      for (int v = 0; v < 12 && same; ++v)
        for (int h = 0; h < 12 && same; ++h) same = (PixelAt(shot, x + h, y + v) & 0xFFFFFF) == sample(h, v);
      if (same) return {x, y};
    }
  return {-1, -1};
}

TEST_F(PersonAtTheDisplay, TheBoxBlurModuleBlursThePhotoAndTheExportModuleWritesWhatTheWindowShows) {
  const fs::path modules = fs::path(LUMI_BIN_DIR) / "test-plugins";
  if (!fs::exists(modules / "BoxBlurFilter.8BF") || !fs::exists(modules / "NetpbmExport.8BE"))
    GTEST_SKIP() << "the test modules are not built";
  if (access("/usr/bin/cjpeg", X_OK) != 0 || access("/usr/bin/ppmtoppm", X_OK) != 0)
    GTEST_SKIP() << "cjpeg or Netpbm is missing (see devtools/packages.txt)";
  const fs::path folder = fs::path(kOutput) / "plug-ins-on-display-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Fine diagonal stripes and rings: a blur changes nearly every pixel.
  const std::string photo = MakeJpegPhoto(folder / "stripes.jpg", 320, 240, [](int x, int y) {
    return PhotoColour{uint8_t((x + y) % 7 * 36), uint8_t((x * x + y * y) / 40 % 256), uint8_t(x % 3 * 100)};
  });
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  plugInModules_ = {(modules / "BoxBlurFilter.8BF").string(), (modules / "NetpbmExport.8BE").string()};
  setenv("LUMI_EXPORT_FOLDER", folder.c_str(), 1);
  START_PROGRAM("plug-ins-on-display", "'" + photo + "'");
  // The photo may already show on the start screen (the program opens it
  // before the start screen settles): its bright greens count as shown.
  const auto greenPixels = [](const PngImage& s) {
    int n = 0;
    for (uint32_t p : s.pixels) n += ((p >> 8) & 0xFF) > 180 && ((p >> 16) & 0xFF) < 150;
    return n;
  };
  PngImage opened;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opening", opened, [&](const PngImage& s) { return greenPixels(s) > 3000; }))
      << "the photo does not show (see " << name_ << "-opening.png)";
  ASSERT_TRUE(Settled("opened", opened));

  // Effects, up past Other to the module's category, into it: its one item.
  PngImage step, blurred, undone, redone;
  Tool("key alt+c");
  ASSERT_TRUE(Settled("effects-menu", step));
  Tool("key Up Up Right");
  ASSERT_TRUE(Settled("test-blurs-submenu", step));
  Tool("key Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-blurring", blurred,
                        [&](const PngImage& s) { return WholeDifference(opened, s) > 30000; }))
      << "the photo is not blurred (see " << name_ << "-blurring.png)";
  ASSERT_TRUE(Settled("blurred", blurred));

  // The guided layers panel under the main buttons draws its thumbnail of
  // the photo at idle, whenever that comes: the comparisons leave it out.
  const auto difference = [](const PngImage& a, const PngImage& b) {
    constexpr int kMainButtonsRight = 144;
    return Changed(a, b, kMainButtonsRight, 0, a.width, a.height);
  };
  Tool("key ctrl+z");
  ASSERT_TRUE(Settled("undone", undone));
  EXPECT_LT(difference(opened, undone), 200) << "Ctrl+Z does not bring the photo back (see " << name_
                                                  << "-undone.png)";
  Tool("key ctrl+z");
  ASSERT_TRUE(Settled("redone", redone));
  EXPECT_LT(difference(blurred, redone), 200) << "Ctrl+Z again does not blur it again";

  // File > Export, up to its last item: the module.
  Tool("key alt+f");
  ASSERT_TRUE(Settled("file-menu", step));
  Tool("key e");
  ASSERT_TRUE(Settled("export-submenu", step));
  Tool("key Up Return");
  // The module names the file after the document: the opened photo is
  // untitled (beside it lies the PPM the photo was made from).
  const fs::path written = folder / "Untitled.ppm";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(written) && fs::file_size(written) >= 320 * 240 * 3; },
                      std::chrono::seconds(30)))
      << "the export module wrote no file (see " << name_ << "-export-submenu.png)";
  ASSERT_TRUE(Settled("exported", step));

  // Netpbm reads it, and it holds what the window shows.
  const fs::path peer = folder / "peer.ppm";
  ASSERT_EQ(std::system(("/usr/bin/ppmtoppm < '" + written.string() + "' > '" + peer.string() + "'").c_str()), 0);
  int width = 0, height = 0;
  const std::vector<uint8_t> samples = PpmSamples(peer, width, height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 240);
  const auto [left, top] = FindOnScreen(step, samples, width);
  ASSERT_GE(left, 0) << "the exported picture is not what the window shows (see " << name_ << "-exported.png)";
  int differing = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
      const uint32_t sample = uint32_t(samples[i]) << 16 | uint32_t(samples[i + 1]) << 8 | samples[i + 2];
      differing += (PixelAt(step, left + x, top + y) & 0xFFFFFF) != sample;
    }
  EXPECT_EQ(differing, 0);

  // The Effects menu now offers the module again at its top, under its own
  // name; Ctrl+Shift+F repeats it with nothing asked: exported once more,
  // the photo is the box blur of the first export.
  Tool("key alt+c");
  ASSERT_TRUE(Settled("effects-menu-last-filter", step));
  Tool("key Escape Escape");
  PngImage before;
  ASSERT_TRUE(Settled("effects-menu-closed", before));
  fs::remove(written);
  Tool("key ctrl+shift+f");
  PngImage repeated;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-repeating", repeated,
                        [&](const PngImage& s) { return WholeDifference(before, s) > 3000; }))
      << "the last filter does not blur the photo again (see " << name_ << "-repeating.png)";
  ASSERT_TRUE(Settled("repeated", repeated));
  Tool("key alt+f");
  ASSERT_TRUE(Settled("file-menu-again", step));
  Tool("key e");
  ASSERT_TRUE(Settled("export-submenu-again", step));
  Tool("key Up Return");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(written) && fs::file_size(written) >= 320 * 240 * 3; },
                      std::chrono::seconds(30)))
      << "the export module wrote no file the second time";
  ASSERT_TRUE(Settled("exported-again", step));
  const fs::path twicePeer = folder / "peer-twice.ppm";
  ASSERT_EQ(std::system(("/usr/bin/ppmtoppm < '" + written.string() + "' > '" + twicePeer.string() + "'").c_str()), 0);
  const std::vector<uint8_t> twice = PpmSamples(twicePeer, width, height);
  ASSERT_EQ(twice.size(), samples.size());
  int unlike = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int sy = std::clamp(y + dy, 0, height - 1), sx = std::clamp(x + dx, 0, width - 1);
            sum += samples[(size_t(sy) * size_t(width) + size_t(sx)) * 3 + size_t(c)];
          }
        unlike += twice[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] != (sum + 4) / 9;
      }
  EXPECT_EQ(unlike, 0) << "the repeat is not the module's blur of the blurred photo";
  unsetenv("LUMI_EXPORT_FOLDER");
}

// A filter module that crashes in its start call: an alert says so, the
// program goes on with the photo as it was, and the module's item in the
// Effects menu is greyed until the program starts again.
TEST_F(PersonAtTheDisplay, AFilterModuleThatCrashesLeavesTheProgramAndThePhotoAsTheyWere) {
  const fs::path module = fs::path(LUMI_BIN_DIR) / "test-plugins" / "StartFetchFilter.8BF";
  if (!fs::exists(module)) GTEST_SKIP() << "the test modules are not built";
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "cjpeg is missing (see devtools/packages.txt)";
  const fs::path folder = fs::path(kOutput) / "crashing-module-on-display-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string photo = MakeJpegPhoto(folder / "rings.jpg", 320, 240, [](int x, int y) {
    return PhotoColour{uint8_t(x % 5 * 50), uint8_t((x * x + y * y) / 40 % 256), uint8_t(y % 3 * 100)};
  });
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  plugInModules_ = {module.string()};
  setenv("LUMI_FAULT", "3 segv", 1);
  START_PROGRAM("crashing-module-on-display", "'" + photo + "'");
  unsetenv("LUMI_FAULT");
  const auto greenPixels = [](const PngImage& s) {
    int n = 0;
    for (uint32_t p : s.pixels) n += ((p >> 8) & 0xFF) > 180 && ((p >> 16) & 0xFF) < 150;
    return n;
  };
  PngImage opened, step, alert, after;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opening", opened, [&](const PngImage& s) { return greenPixels(s) > 3000; }))
      << "the photo does not show (see " << name_ << "-opening.png)";
  ASSERT_TRUE(Settled("opened", opened));

  Tool("key alt+c");
  ASSERT_TRUE(Settled("effects-menu", step));
  Tool("key Up Up Right");
  ASSERT_TRUE(Settled("test-submenu", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("alert", alert));
  EXPECT_EQ(running_->Ended(), -1) << "the program ended (see " << name_ << ".log)";
  EXPECT_GT(WholeDifference(opened, alert), 3000) << "no alert shows (see " << name_ << "-alert.png)";
  Tool("key Return");
  ASSERT_TRUE(Settled("alert-answered", after));
  EXPECT_EQ(running_->Ended(), -1);
  // The guided layers panel under the main buttons draws its thumbnail at
  // idle: the comparison leaves it out.
  constexpr int kMainButtonsRight = 144;
  EXPECT_LT(Changed(opened, after, kMainButtonsRight, 0, after.width, after.height), 200)
      << "the photo is not as it was (see " << name_ << "-alert-answered.png)";

  // Asked again, the greyed item does nothing.
  Tool("key alt+c");
  ASSERT_TRUE(Settled("effects-menu-again", step));
  Tool("key Up Up Right");
  ASSERT_TRUE(Settled("test-submenu-again", step));
  Tool("key Return Escape Escape");
  ASSERT_TRUE(Settled("greyed-item-chosen", step));
  EXPECT_EQ(running_->Ended(), -1);
  EXPECT_LT(Changed(opened, step, kMainButtonsRight, 0, step.width, step.height), 200)
      << "choosing the greyed item changed something (see " << name_ << "-greyed-item-chosen.png)";
}

}  // namespace
