// The guided collections on a virtual X display, as a person meets them:
// Get Photo's Samples button opens the backgrounds as thumbnails, a double
// click on one makes it a new photo; File > Hold Photo keeps the photo in the
// hold area and closes it, and the hold area brings it back.
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr uint32_t kButtonFace = 0xD6E2F0;
constexpr uint32_t kPressedFace = 0x285496;
constexpr uint32_t kButtonBorder = 0x465A78;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kCell = 64;

struct Span {
  int from = 0, to = 0;
  int Middle() const { return (from + to) / 2; }
};

// Runs of the colour at least `shortest` long along a row, from x = `left`.
std::vector<Span> RunsOnRow(const PngImage& shot, int y, uint32_t colour, int left, int shortest) {
  std::vector<Span> runs;
  for (int x = left; x < shot.width;) {
    if ((PixelAt(shot, x, y) & 0xFFFFFF) != colour) {
      ++x;
      continue;
    }
    int end = x;
    while (end < shot.width && (PixelAt(shot, end, y) & 0xFFFFFF) == colour) ++end;
    if (end - x >= shortest) runs.push_back({x, end});
    x = end;
  }
  return runs;
}

// The main palette's buttons in the column x, between the rows given,
// released or pressed.
std::vector<Span> ButtonsDown(const PngImage& shot, int x, int top, int bottom) {
  std::vector<Span> found;
  for (int y = top; y < bottom && y < shot.height; ++y) {
    const uint32_t face = PixelAt(shot, x, y) & 0xFFFFFF;
    if (face != kButtonFace && face != kPressedFace) continue;
    int end = y;
    while (end < shot.height && (PixelAt(shot, x, end) & 0xFFFFFF) != kButtonBorder) ++end;
    found.push_back({y, end});
    y = end + 4;
  }
  return found;
}

// The top-left corner of a thumbnail grid: the first white block at least
// `width` wide and 4 rows high (above the thumbnails) right of `left` and
// below `top` (x, y; -1
// when none).
std::pair<int, int> FindGrid(const PngImage& shot, int left, int top, int width) {
  for (int y = top; y + 4 < shot.height; ++y) {
    for (const Span& run : RunsOnRow(shot, y, kWhite, left, width)) {
      bool block = true;
      for (int row = y + 1; row <= y + 4 && block; ++row)
        block = OtherThan(shot, kWhite, run.from, row, run.from + width, row + 1) == 0;
      if (block) return {run.from, y};
    }
  }
  return {-1, -1};
}

// Pixels of the sunset's dark hills.
int SunsetHills(const PngImage& shot) {
  int n = 0;
  for (uint32_t p : shot.pixels) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    n += std::abs(r - 0x24) < 8 && std::abs(g - 0x17) < 8 && std::abs(b - 0x2f) < 8;
  }
  return n;
}

TEST_F(PersonAtTheDisplay, ABackgroundChosenFromTheSamplesIsHeldAndComesBackFromTheHoldArea) {
  if (!std::filesystem::exists(std::filesystem::path(LUMI_BIN_DIR) / "Backgrounds"))
    GTEST_SKIP() << "the collections are not built";
  START_PROGRAM("collections-on-display");
  const MenuBar bar = FindMenuBar(start_);
  ASSERT_GE(bar.titles.size(), 3u) << "(see " << name_ << "-start.png)";
  PngImage shot = start_;
  auto step = [&](const std::string& name, const std::function<bool(const PngImage&)>& done) {
    const bool reached = ShotUntil(*server_, name_ + "-" + name, shot, done, std::chrono::seconds(60));
    EXPECT_TRUE(reached) << name << " did not happen (see " << name_ << "-" << name << ".png)";
    return reached && Settled(name, shot);
  };
  // Edit Photo, then Get Photo.
  std::vector<Span> buttons = ButtonsDown(shot, 70, bar.bottom, bar.bottom + 240);
  ASSERT_EQ(buttons.size(), 2u) << "(see " << name_ << "-start.png)";
  PngImage before = shot;
  Tool(At(70, buttons[0].Middle()) + " click 1");
  ASSERT_TRUE(step("edit", [&](const PngImage& s) { return ButtonsDown(s, 70, bar.bottom, bar.bottom + 240).size() == 4; }));
  buttons = ButtonsDown(shot, 70, bar.bottom, bar.bottom + 240);
  before = shot;
  Tool(At(70, buttons[1].Middle()) + " click 1");
  ASSERT_TRUE(step("get-photo", [&](const PngImage& s) { return Changed(before, s, 140, bar.bottom, 700, bar.bottom + 300) > 5000; }));
  // The guide window's second button: Samples.
  int samplesX = -1, samplesY = -1;
  for (int y = bar.bottom + 60; y < bar.bottom + 260 && samplesX < 0; ++y) {
    const std::vector<Span> runs = RunsOnRow(shot, y, kButtonFace, 142, 100);
    if (runs.size() >= 2) {
      samplesX = runs[1].Middle();
      samplesY = y + 14;
    }
  }
  ASSERT_GE(samplesX, 0) << "no Samples button (see " << name_ << "-get-photo.png)";
  Tool(At(samplesX, samplesY) + " click 1");
  // The backgrounds, as thumbnails in a white grid.
  std::pair<int, int> grid{-1, -1};
  ASSERT_TRUE(step("backgrounds", [&](const PngImage& s) {
    grid = FindGrid(s, 142, bar.bottom, 6 * kCell - 2);
    if (grid.first < 0) return false;
    // The fourth thumbnail (the sunset) is drawn.
    return OtherThan(s, kWhite, grid.first + 3 * kCell + 8, grid.second + 2, grid.first + 4 * kCell - 8,
                     grid.second + 40) > 400;
  }));
  // A double click on the sunset: the palette goes and the sunset is the photo.
  Tool(At(grid.first + 3 * kCell + 32, grid.second + 25) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(step("sunset", [&](const PngImage& s) {
    return SunsetHills(s) > 3000 && FindGrid(s, 142, bar.bottom, 6 * kCell - 2).first < 0;
  }));
  // Hold Photo: the save dialog opens in the hold folder; a name with
  // spaces and a letter beyond ASCII.
  Tool("key ctrl+h");
  ASSERT_TRUE(step("hold-dialog", [&](const PngImage& s) { return ActiveCaption(s).top > bar.bottom; }));
  Type("Abend Himmel \xC3\xA9", 40);
  Tool("key Return");
  ASSERT_TRUE(step("held", [&](const PngImage& s) { return SunsetHills(s) < 200; }));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(HomeOfProgram(program_)) /
                                      ".config/lumicrafter/Settings/Hold/Abend Himmel \xC3\xA9.KQD"))
      << "the photo is not in the hold folder";
  // The tip about the hold area goes with Return.
  Tool("key Return");
  ASSERT_TRUE(Settled("tip-gone", shot));
  // The hold area's button, below the clusters, shows a photo is held; its
  // tip goes too.
  buttons = ButtonsDown(shot, 70, bar.bottom + 240, shot.height);
  ASSERT_EQ(buttons.size(), 1u) << "no hold button (see " << name_ << "-tip-gone.png)";
  EXPECT_EQ(PixelAt(shot, 70, buttons[0].Middle() - 8) & 0xFFFFFF, kPressedFace) << "the hold button is not pressed";
  const int holdTop = buttons[0].from;
  Tool(At(70, buttons[0].Middle()) + " click 1");
  ASSERT_TRUE(step("hold-area", [&](const PngImage& s) { return FindGrid(s, 142, holdTop, 3 * kCell - 2).first >= 0; }));
  Tool("key Return");
  ASSERT_TRUE(step("held-thumbnail", [&](const PngImage& s) {
    grid = FindGrid(s, 142, holdTop, 3 * kCell - 2);
    return grid.first >= 0 && OtherThan(s, kWhite, grid.first + 8, grid.second + 2, grid.first + kCell - 8, grid.second + 40) > 400;
  }));
  Tool(At(grid.first + 32, grid.second + 25) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(step("back", [&](const PngImage& s) { return SunsetHills(s) > 3000; }));
}

}  // namespace
