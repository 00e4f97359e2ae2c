// A photo given on the command line, as a person meets it on the display: it
// opens in a document window whose pixels are the photo's colours, zooming
// in from the keyboard changes what the window shows, Save As writes a TIFF
// file that libtiff's tools read with the photo's decoded pixels, and closing
// the program leaves no scratch file behind.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

using Colour = PhotoColour;
// Four areas of plain colour, so that the decoded photo keeps them, meeting
// away from the centre, so that zooming on the centre changes the picture.
constexpr Colour kQuadrants[] = {{220, 40, 30}, {40, 180, 60}, {30, 60, 210}, {230, 210, 40}};
constexpr int kPhotoWidth = 160, kPhotoHeight = 120;

std::string MakePhoto(const std::filesystem::path& folder) {
  return MakeJpegPhoto(folder / "quadrants.jpg", kPhotoWidth, kPhotoHeight, [](int x, int y) {
    return kQuadrants[(y >= kPhotoHeight / 3 ? 2 : 0) + (x >= kPhotoWidth / 4 ? 1 : 0)];
  });
}

bool FilesUnder(const std::filesystem::path& folder) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) return true;
  return false;
}

// The samples of a binary PPM file (empty when it cannot be read).
std::vector<uint8_t> PpmSamples(const std::filesystem::path& path) {
  int width = 0, height = 0;
  return program_on_display::PpmSamples(path, width, height);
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

TEST_F(PersonAtTheDisplay, APhotoOnTheCommandLineOpensZoomsSavesAsTiffAndLeavesNoScratchFile) {
  for (const char* tool : {"/usr/bin/cjpeg", "/usr/bin/djpeg", "/usr/bin/tiffinfo", "/usr/bin/tifftopnm"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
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
    return *std::min_element(counts.begin(), counts.end()) > 1000;
  })) << "the photo's colours do not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", shown));
  const std::vector<int> before = ColourCounts(shown);

  // View > Zoom In from the keyboard zooms the active window in on its
  // centre: the areas grow, and the last one takes most of the window.
  Tool("key alt+v");
  Tool("key i");
  PngImage zoomed;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-zoomed", zoomed, [&](const PngImage& s) {
    return WholeDifference(shown, s) > 2000 && ColourCounts(s)[3] > before[3];
  })) << "zooming in changed nothing (see " << name_ << "-zoomed.png)";

  // File > Export > File Formats..., the TIFF type and a name, all from
  // the keyboard.
  ExportFileFormats();
  PngImage dialog;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-save-dialog", dialog,
                        [&](const PngImage& s) { return WholeDifference(zoomed, s) > 20000; }))
      << "no save dialog came up (see " << name_ << "-save-dialog.png)";
  // Each step waits for the screen to settle, so that no key arrives before
  // the dialog can take it (a loaded machine runs the program slowly).
  PngImage step;
  ASSERT_TRUE(Settled("save-dialog-ready", step));
  Tool("key alt+t");
  ASSERT_TRUE(Settled("save-type-list", step));
  Tool("key t");
  ASSERT_TRUE(Settled("save-type-chosen", step));
  Tool("key alt+n");
  ASSERT_TRUE(Settled("save-name-field", step));
  Type(InsideName(folder / "saved"), 30);
  ASSERT_TRUE(Settled("save-name-typed", step));
  Tool("key Return");
  // The TIFF options (byte order, compression) as they are offered.
  ASSERT_TRUE(Settled("save-tiff-options", step));
  Tool("key Return");
  // Then the TIFF options (byte order, compression): Enter takes them.
  PngImage options;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-tiff-options", options,
                        [&](const PngImage& s) { return WholeDifference(dialog, s) > 20000; }))
      << "no TIFF options came up (see " << name_ << "-tiff-options.png)";
  Tool("key Return");
  std::filesystem::path saved;
  ASSERT_TRUE(WaitFor(
      [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
          std::string name = entry.path().filename().string();
          for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
          if (name == "saved.tif") saved = entry.path();
        }
        return !saved.empty();
      },
      std::chrono::seconds(60)))
      << "no TIFF file was written in " << folder;
  // The program finishes writing before the file is read.
  PngImage after;
  ASSERT_TRUE(Settled("saved", after));
  EXPECT_EQ(std::system(("/usr/bin/tiffinfo " + saved.string() + " >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system(("/usr/bin/tifftopnm " + saved.string() + " > " + (folder / "saved.ppm").string() +
                         " 2>/dev/null").c_str()),
            0);
  ASSERT_EQ(std::system(("/usr/bin/djpeg -dct int -nosmooth -pnm " + photo + " > " + (folder / "djpeg.ppm").string())
                            .c_str()),
            0);
  const std::vector<uint8_t> written = PpmSamples(folder / "saved.ppm"), decoded = PpmSamples(folder / "djpeg.ppm");
  ASSERT_EQ(written.size(), size_t(kPhotoWidth) * kPhotoHeight * 3);
  ASSERT_EQ(written.size(), decoded.size());
  // The program's own decoder and djpeg's integer IDCT round a few samples
  // apart; the file holds the decoded photo, not the zoomed screen.
  int largest = 0;
  for (size_t i = 0; i < written.size(); ++i) largest = std::max(largest, std::abs(int(written[i]) - int(decoded[i])));
  EXPECT_LE(largest, 2);

  // The window manager's close request quits the program; the opened photo
  // is untitled and written only as a copy, so it asks whether to save it:
  // Don't Save. The scratch space is given back.
  unsigned long window = 0;
  FILE* found = popen(("DISPLAY=" + server_->Name() + " /usr/bin/xdotool search --classname lumicrafter").c_str(), "r");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(std::fscanf(found, "%lu", &window), 1);
  pclose(found);
  Display* peer = XOpenDisplay(server_->Name().c_str());
  ASSERT_NE(peer, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(peer, "WM_DELETE_WINDOW", False));
  XSendEvent(peer, window, False, NoEventMask, &e);
  XFlush(peer);
  XCloseDisplay(peer);
  int code = -1;
  ASSERT_TRUE(Settled("save-question", after));
  Tool("key d");
  const bool ended = WaitFor([&] { return (code = running_->Ended()) >= 0; }, std::chrono::seconds(30));
  PngImage closing;
  if (!ended) Screenshot(*server_, name_ + "-closing", closing);
  ASSERT_TRUE(ended) << "the program did not end when its window was closed (see " << name_ << "-closing.png)";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(FilesUnder(folder / "scratch")) << "a scratch file was left in " << (folder / "scratch");
}

}  // namespace
