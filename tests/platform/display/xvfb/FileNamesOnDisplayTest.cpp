// File names as Linux allows them, used as a person does: a desktop
// screenshot, whose name holds colons (and here a backslash and a tab too),
// opens from the command line as an untitled photo; Ctrl+S asks for a name,
// and a typed name holding a colon and a bar writes that name on disk; the
// saved file opens again through the Open dialog by its typed name. No alert
// comes up on the way, and the saved pixels are the photo's.
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

constexpr int kWidth = 240, kHeight = 160;

// Magenta to blue across, a little green down: a photo easy to tell from
// the program's greys.
PhotoColour ColourAt(int x, int y) {
  return PhotoColour{uint8_t(230 - 200 * x / (kWidth - 1)), uint8_t(20 + 30 * y / (kHeight - 1)), 220};
}

int PhotoPixels(const PngImage& shot) {
  int count = 0;
  for (uint32_t p : shot.pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    count += b > 180 && g < 80 && r > 20;
  }
  return count;
}

// The samples kqconvert reads from a file, as PPM.
std::vector<uint8_t> ReadBack(const fs::path& file, const fs::path& ppm) {
  const std::string command = "'" + std::string(LUMI_BIN_DIR) + "/kqconvert' '" + file.string() + "' '" +
                              ppm.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  int width = 0, height = 0;
  return PpmSamples(ppm, width, height);
}

TEST_F(PersonAtTheDisplay, AScreenshotsNameOpensSavesUnderATypedNameAndOpensAgain) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "cjpeg is missing (see devtools/packages.txt)";
  const fs::path folder = fs::path(kOutput) / "file-names-on-display-files";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string photo =
      MakeJpegPhoto(folder / "Screenshot from 2026-12-17 10:23:45 back\\slash\ttab.jpg", kWidth, kHeight, ColourAt);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("file-names-on-display", "'" + photo + "'");

  PngImage step;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", step, [](const PngImage& s) { return PhotoPixels(s) > 20000; }))
      << "the screenshot did not open (see " << name_ << "-opened.png, " << Log() << ")";
  ASSERT_TRUE(Settled("opened", step));

  // Ctrl+S: the opened photo is untitled, so the save dialog asks for a
  // name, in the program's own format, in the current folder; the photo's
  // folder typed and Enter, then a name typed with a colon and a bar, Enter.
  Tool("key ctrl+s");
  ASSERT_TRUE(Settled("save-dialog", step));
  Type(InsideName(folder), 40);
  Tool("key Return");
  ASSERT_TRUE(Settled("save-folder", step));
  Type("Meeting 10:30 | copy", 40);
  ASSERT_TRUE(Settled("save-name-typed", step));
  Tool("key Return");
  const fs::path saved = folder / "Meeting 10:30 | copy.KQD";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "nothing was saved as " << saved << " (see " << name_ << "-save-name-typed.png, " << Log() << ")";
  ASSERT_TRUE(Settled("saved", step));
  EXPECT_GT(PhotoPixels(step), 20000) << "an alert covers the photo (see " << name_ << "-saved.png)";

  // Close it, and open it again by its name in the Open dialog.
  Tool("key ctrl+w");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-closed", step, [](const PngImage& s) { return PhotoPixels(s) < 100; }));
  Tool("key alt+f");
  Tool("key o");
  ASSERT_TRUE(Settled("open-dialog", step));
  Type("Meeting 10:30 | copy.KQD", 40);
  ASSERT_TRUE(Settled("open-name-typed", step));
  Tool("key Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-reopened", step, [](const PngImage& s) { return PhotoPixels(s) > 20000; }))
      << "the saved file did not open again (see " << name_ << "-reopened.png, " << Log() << ")";
  EXPECT_EQ(running_->Ended(), -1) << "the program ended (see " << Log() << ")";

  const std::vector<uint8_t> original = ReadBack(photo, folder / "original.ppm");
  ASSERT_EQ(original.size(), size_t(kWidth) * kHeight * 3);
  EXPECT_EQ(ReadBack(saved, folder / "saved.ppm"), original);
}

}  // namespace
