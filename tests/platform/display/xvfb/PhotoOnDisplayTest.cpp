// A photo given on the command line, as a person meets it on the display: it
// opens in a document window whose pixels are the photo's colours, zooming
// in from the keyboard changes what the window shows, and closing the
// program leaves no scratch file behind.
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

struct Colour {
  uint8_t r, g, b;
};
// Four quadrants of plain colour, so that the decoded photo keeps them.
constexpr Colour kQuadrants[] = {{220, 40, 30}, {40, 180, 60}, {30, 60, 210}, {230, 210, 40}};
constexpr int kPhotoWidth = 160, kPhotoHeight = 120;

// Writes the photo as a PPM file and compresses it with cjpeg; "" when that fails.
std::string MakePhoto(const std::filesystem::path& folder) {
  const std::filesystem::path ppm = folder / "quadrants.ppm", jpeg = folder / "quadrants.jpg";
  std::ofstream out(ppm, std::ios::binary);
  out << "P6 " << kPhotoWidth << " " << kPhotoHeight << " 255\n";
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      const Colour c = kQuadrants[(y >= kPhotoHeight / 2 ? 2 : 0) + (x >= kPhotoWidth / 2 ? 1 : 0)];
      out.put(char(c.r)).put(char(c.g)).put(char(c.b));
    }
  out.close();
  if (std::system(("/usr/bin/cjpeg -quality 95 " + ppm.string() + " > " + jpeg.string()).c_str()) != 0) return "";
  return jpeg.string();
}

bool Near(uint32_t pixel, const Colour& c) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 12; };
  return close(int((pixel >> 16) & 0xFF), c.r) && close(int((pixel >> 8) & 0xFF), c.g) && close(int(pixel & 0xFF), c.b);
}

// Pixels of the screenshot near each quadrant's colour.
std::vector<int> ColourCounts(const PngImage& shot) {
  std::vector<int> counts(4, 0);
  for (uint32_t p : shot.pixels)
    for (size_t i = 0; i < 4; ++i) counts[i] += Near(p, kQuadrants[i]) ? 1 : 0;
  return counts;
}

bool FilesUnder(const std::filesystem::path& folder) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) return true;
  return false;
}

TEST_F(PersonAtTheDisplay, APhotoOnTheCommandLineOpensInAWindowZoomsFromTheKeyboardAndLeavesNoScratchFile) {
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "cjpeg is missing (see devtools/packages.txt)";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "photo-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "scratch");
  const std::string photo = MakePhoto(folder);
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  // The program's scratch and temporary files go to a folder of the test's own.
  setenv("TMPDIR", (folder / "scratch").c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("TMPDIR"); }
  } unset;
  START_PROGRAM("photo-on-display", photo);

  PngImage shown;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", shown, [](const PngImage& s) {
    const std::vector<int> counts = ColourCounts(s);
    return *std::min_element(counts.begin(), counts.end()) > 2000;
  })) << "the photo's colours do not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", shown));
  const std::vector<int> before = ColourCounts(shown);

  // Control and + zooms the active window in: each quadrant grows on the
  // screen or moves partly out of the window, so what it shows changes.
  Tool("key ctrl+plus");
  PngImage zoomed;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-zoomed", zoomed, [&](const PngImage& s) {
    return WholeDifference(shown, s) > 2000 && ColourCounts(s)[0] > before[0];
  })) << "zooming in changed nothing (see " << name_ << "-zoomed.png)";

  // Closing the program's X window quits it; the document is unchanged, so
  // nothing is asked.
  Tool("search --classname lumicrafter windowclose");
  int code = -1;
  ASSERT_TRUE(WaitFor([&] { return (code = running_->Ended()) >= 0; }, std::chrono::seconds(30)))
      << "the program did not end when its window was closed";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(FilesUnder(folder / "scratch")) << "a scratch file was left in " << (folder / "scratch");
}

}  // namespace
