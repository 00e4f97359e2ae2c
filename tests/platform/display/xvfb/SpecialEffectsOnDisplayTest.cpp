// The guided face's Special Effects menus on a virtual X display, with the
// effect modules the program comes with beside it: each item, chosen from
// the keyboard as a person would (its dialog, where it has one, answered
// with Enter), changes the photo in its window, and Undo brings the photo
// back; none answers that the effect is not available, which would leave
// the photo as it was.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr int kWidth = 200, kHeight = 150;

// A photo-like picture: soft colour waves with some grain, and a bright
// moon with a sharp edge.
PhotoColour Waves(int x, int y) {
  if ((x - 120) * (x - 120) + (y - 70) * (y - 70) < 30 * 30) return {250, 245, 220};
  const auto wave = [](double t) { return 0.5 + 0.5 * std::sin(t); };
  const auto grain = uint8_t((uint32_t(x * 7919 + y * 104729) * 2654435761u) >> 29);
  return {uint8_t(40 + 150 * wave(x / 17.0) + grain), uint8_t(60 + 120 * wave(y / 13.0 + x / 40.0) + grain),
          uint8_t(80 + 100 * wave((x + y) / 23.0) + grain)};
}

struct Item {
  const char* name;
  const char* submenu;  // the mnemonic of its Special Effects submenu
  const char* key;      // its own
  bool dialog = true;   // its item ends in "..."
};

TEST_F(PersonAtTheDisplay, EverySpecialEffectsItemChangesThePhotoOnTheScreen) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(LUMI_BIN_DIR) + "/Plug-Ins"))
    if (entry.path().extension() == ".8BF") plugInModules_.push_back(entry.path().string());
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "special-effects-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (access("/usr/bin/cjpeg", X_OK) != 0) GTEST_SKIP() << "cjpeg is missing (see devtools/packages.txt)";
  const std::string photo = MakeJpegPhoto(folder / "фото с моря.jpg", kWidth, kHeight, Waves);
  ASSERT_FALSE(photo.empty());
  START_PROGRAM("special-effects-on-display", "'" + photo + "'");

  const std::vector<Item> items = {
      {"Crystallize", "a", "c"}, {"Find Edges", "a", "f", false}, {"Mezzotint", "a", "m"}, {"Mosaic", "a", "o"},
      {"Pointillize", "a", "p"}, {"Posterize", "a", "s"},         {"Soften", "b", "s"},    {"Noise", "b", "n"},
      {"Circular", "b", "c"},    {"Wind", "b", "w"},              {"Pinch", "f", "p"},     {"Ripple", "f", "r"},
      {"Shear", "f", "s"},       {"Sphere", "f", "h"},            {"Twirl", "f", "t"},     {"Pond Ripple", "f", "o"},
  };
  PngImage before = start_;
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    std::string step = std::string("after-") + item.name;
    std::replace(step.begin(), step.end(), ' ', '-');
    Tool("key alt+c");
    Tool(std::string("key ") + item.submenu);
    Tool(std::string("key ") + item.key);
    // The dialog (or an alert) comes with its preview drawn; Enter answers it.
    PngImage asked;
    ASSERT_TRUE(Settled(step + "-asked", asked));
    if (item.dialog) Tool("key Return");
    PngImage after;
    ASSERT_TRUE(Settled(step, after));
    // The photo's window lies below the banner, right of the main buttons.
    // (Wind streaks only the edges of things: a hundred pixels or so.)
    EXPECT_GT(Changed(before, after, 140, 160, after.width, after.height - 40), 100)
        << "the photo did not change (see " << name_ << "-" << step << ".png)";
    // Undo brings the photo back for the next item.
    Tool("key ctrl+z");
    ASSERT_TRUE(Settled(step + "-undone", before));
  }
}

}  // namespace
