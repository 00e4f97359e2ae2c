// Automatic levels as a person meets them on the display: a dull photo
// (every channel squeezed into levels 60..180) opened from the command
// line, Quality > Zuvidez Aro stretches it on the screen, Edit > Undo shows
// the dull photo again, Ctrl+Z brings the stretch back and File > Save
// (Ctrl+S) writes a JPEG whose decoded samples (djpeg) span the levels.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kPhotoWidth = 240, kPhotoHeight = 160;

// Red rises to the right, green downward, blue to the left, each from 60 to
// 180: once stretched, its corners are pure red, blue, cyan and yellow.
std::string MakeDullPhoto(const std::filesystem::path& folder) {
  const std::filesystem::path ppm = folder / "dull.ppm", jpeg = folder / "dull photo \xC3\xA9t\xC3\xA9.jpg";
  std::ofstream out(ppm, std::ios::binary);
  out << "P6 " << kPhotoWidth << " " << kPhotoHeight << " 255\n";
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      out.put(char(60 + 120 * x / (kPhotoWidth - 1)));
      out.put(char(60 + 120 * y / (kPhotoHeight - 1)));
      out.put(char(60 + 120 * (kPhotoWidth - 1 - x) / (kPhotoWidth - 1)));
    }
  out.close();
  const std::string command = "/usr/bin/cjpeg -quality 95 '" + ppm.string() + "' > '" + jpeg.string() + "'";
  return std::system(command.c_str()) == 0 ? jpeg.string() : "";
}

// Screen pixels of nearly pure red and nearly pure cyan: none while the
// photo is dull, many once it is stretched.
int Vivid(const PngImage& shot) {
  int n = 0;
  for (uint32_t p : shot.pixels) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    n += (r > 235 && g < 20 && b < 20) || (r < 20 && g > 235 && b > 235);
  }
  return n;
}

// Pixels of the dull photo's top right corner (red 180, green and blue 60).
int DullRed(const PngImage& shot) {
  int n = 0;
  for (uint32_t p : shot.pixels) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    n += std::abs(r - 178) < 10 && std::abs(g - 62) < 10 && std::abs(b - 62) < 10;
  }
  return n;
}

// The smallest and largest sample of each channel of a binary PPM file.
bool Spans(const std::filesystem::path& path, int (&low)[3], int (&high)[3]) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255) return false;
  in.get();
  std::vector<uint8_t> samples(size_t(width) * size_t(height) * 3);
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size()));
  if (!in) return false;
  for (int c = 0; c < 3; ++c) low[c] = 255, high[c] = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    low[i % 3] = std::min(low[i % 3], int(samples[i]));
    high[i % 3] = std::max(high[i % 3], int(samples[i]));
  }
  return true;
}

TEST_F(PersonAtTheDisplay, ZuvidezAroStretchesADullPhotoUndoAndSaveFollow) {
  for (const char* tool : {"/usr/bin/cjpeg", "/usr/bin/djpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "auto-levels-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo = MakeDullPhoto(folder);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("auto-levels-on-display", "'" + photo + "'");

  PngImage dull;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", dull, [](const PngImage& s) { return DullRed(s) > 50; }))
      << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", dull));
  ASSERT_EQ(Vivid(dull), 0) << "the photo is dull (see " << name_ << "-opened.png)";

  // Quality > Zuvidez Aro from the keyboard.
  Tool("key alt+q");
  PngImage step;
  ASSERT_TRUE(Settled("quality-menu", step));
  Tool("key z");
  PngImage stretched;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-stretched", stretched, [](const PngImage& s) { return Vivid(s) > 500; }))
      << "the photo was not stretched (see " << name_ << "-stretched.png)";
  ASSERT_TRUE(Settled("stretched", stretched));

  // Edit > Undo: the item is first in the Edit menu.
  Tool("key alt+e");
  ASSERT_TRUE(Settled("edit-menu", step));
  Tool("key Return");
  PngImage undone;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undone", undone, [](const PngImage& s) { return Vivid(s) == 0; }))
      << "undo did not show the dull photo again (see " << name_ << "-undone.png)";
  ASSERT_TRUE(Settled("undone", undone));

  // Redo, then write the stretched photo as a JPEG by name (the opened
  // photo is untitled): File > Export > File Formats..., the JPEG type,
  // the name, Save, and Save in the JPEG box.
  Tool("key ctrl+z");
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-redone", stretched, [](const PngImage& s) { return Vivid(s) > 500; }))
      << "redo did not stretch the photo again (see " << name_ << "-redone.png)";
  ASSERT_TRUE(Settled("redone", stretched));
  ExportFileFormats();
  ASSERT_TRUE(Settled("save-dialog", step));
  Tool("key alt+t");
  Tool("key alt+Down");
  ASSERT_TRUE(Settled("save-type-list", step));
  Tool("key j Return");
  ASSERT_TRUE(Settled("save-type-chosen", step));
  Tool("key alt+n");
  Tool("key ctrl+a");
  Type(InsideName(folder / "stretched"), 30);
  ASSERT_TRUE(Settled("save-name-typed", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("save-jpeg-box", step));
  Tool("key Return");
  const std::filesystem::path stretchedFile = folder / "stretched.JPG";
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(stretchedFile); }, std::chrono::seconds(60)))
      << "the stretched photo was not written";
  ASSERT_TRUE(Settled("saved", step));
  const std::filesystem::path decoded = folder / "decoded.ppm";
  ASSERT_EQ(std::system(("/usr/bin/djpeg -pnm '" + stretchedFile.string() + "' > '" + decoded.string() + "'").c_str()), 0);
  int low[3], high[3];
  ASSERT_TRUE(Spans(decoded, low, high));
  for (int c = 0; c < 3; ++c) {
    EXPECT_LE(low[c], 5) << "channel " << c;
    EXPECT_GE(high[c], 250) << "channel " << c;
  }
}

}  // namespace
