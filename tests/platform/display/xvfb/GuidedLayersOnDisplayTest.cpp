// The guided layers panel as a person meets it on the display: a photo given
// on the command line shows its one layer under the main buttons, its
// thumbnail also while the Layers palette shows its own; NEW adds
// layers, an eye hides one, a drag moves the chosen layer down, Effects >
// Gradient Fill fills the selection on it, and Save As writes a native file
// that opens again with the layers and pixels as they were left.
#include <cstdlib>
#include <filesystem>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

constexpr PhotoColour kPhoto{40, 120, 200};
constexpr int kPhotoWidth = 160, kPhotoHeight = 120;
// The chosen layer's button and an eye struck through, as the guided
// face's pictures draw them.
constexpr uint32_t kChosenButton = 0x285496;
constexpr uint32_t kStrikeRed = 0xC82828;
constexpr int kButtonHeight = 34;

struct Panel {
  int left = -1;  // the chosen button's first pixel of its colour
  int chosenTop = -1, chosenBottom = -1;
};

// The chosen layer's button: the rows of the main buttons' column that are
// mostly its colour (its name and thumbnail take the rest).
Panel FindPanel(const PngImage& shot) {
  Panel panel;
  const int right = std::min(shot.width, 160);
  auto chosenRow = [&](int y) {
    int n = 0;
    for (int x = 0; x < right; ++x) n += (PixelAt(shot, x, y) & 0xFFFFFF) == kChosenButton;
    return n >= 40;
  };
  for (int y = shot.height / 3; y < shot.height; ++y) {
    if (!chosenRow(y)) continue;
    int end = y;
    while (end < shot.height && chosenRow(end)) ++end;
    if (end - y > panel.chosenBottom - panel.chosenTop) {
      panel.chosenTop = y;
      panel.chosenBottom = end;
    }
    y = end;
  }
  if (panel.chosenTop < 0) return panel;
  const int y = panel.chosenTop + 1;
  for (int x = 0; x < right && panel.left < 0; ++x)
    if ((PixelAt(shot, x, y) & 0xFFFFFF) == kChosenButton) panel.left = x;
  return panel;
}

// Red pixels of a struck-through eye at the left of the button whose top is given.
int StruckEye(const PngImage& shot, const Panel& panel, int top) {
  int red = 0;
  for (int y = top + 6; y < top + 28; ++y)
    for (int x = panel.left; x < panel.left + 26; ++x) red += (PixelAt(shot, x, y) & 0xFFFFFF) == kStrikeRed;
  return red;
}

std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// Pixels of the photo's colour (as its thumbnails show it) left of the
// given column, or right of it.
int PhotoPixels(const PngImage& shot, int column, bool left) {
  int n = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = left ? 0 : column; x < (left ? column : shot.width); ++x) {
      const uint32_t p = PixelAt(shot, x, y);
      n += std::abs(int((p >> 16) & 0xFF) - kPhoto.r) < 10 && std::abs(int((p >> 8) & 0xFF) - kPhoto.g) < 10 &&
           std::abs(int(p & 0xFF) - kPhoto.b) < 10;
    }
  return n;
}

TEST_F(PersonAtTheDisplay, TheGuidedLayersPanelAddsHidesMovesAndKeepsItsLayersThroughSaving) {
  const std::string kqconvert = std::string(LUMI_BIN_DIR) + "/kqconvert";
  for (const std::string& tool : {std::string("/usr/bin/cjpeg"), kqconvert})
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << tool << " is missing";
  const std::filesystem::path folder = std::filesystem::path(kOutput) / "guided-layers-on-display-files";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string photo =
      MakeJpegPhoto(folder / "plain.jpg", kPhotoWidth, kPhotoHeight, [](int, int) { return kPhoto; });
  ASSERT_FALSE(photo.empty()) << "cjpeg could not write the photo";
  START_PROGRAM("guided-layers-on-display", photo);

  PngImage shot;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", shot, [](const PngImage& s) { return FindPanel(s).chosenTop >= 0; }))
      << "no layer button shows (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", shot));
  const Panel first = FindPanel(shot);
  ASSERT_GT(first.chosenBottom - first.chosenTop, kButtonHeight - 6) << "one button, its edges apart";
  ASSERT_LT(first.chosenBottom - first.chosenTop, kButtonHeight);
  // Button i lies i button heights above the lowest; NEW and DELETE under it.
  // Its face starts under a frame and a shaded row.
  const int lowestTop = first.chosenTop - 2;
  auto buttonTop = [&](int i) { return lowestTop - i * kButtonHeight; };
  const int footY = lowestTop + kButtonHeight + 4 + 13;
  const int newX = first.left + 30, middleX = first.left + 45;

  // The layer button shows the photo's thumbnail, and keeps it beside the
  // Layers palette's own (View > Palettes > Show Layers); the screen
  // settles with both. The palette goes again the same way.
  constexpr int column = 144;  // the main buttons' column ends here
  EXPECT_GT(PhotoPixels(shot, column, true), 200) << "the layer button shows no thumbnail (see " << name_
                                                   << "-opened.png)";
  const int outside = PhotoPixels(shot, column, false);
  Tool("key alt+v");
  Tool("sleep 0.3 key p sleep 0.3");
  Tool("key Down Down Down Down Down Return");
  PngImage both;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-layers-palette", both,
                        [&](const PngImage& s) { return PhotoPixels(s, column, false) > outside + 200; }))
      << "the Layers palette shows no thumbnail of the photo (see " << name_ << "-layers-palette.png)";
  ASSERT_TRUE(Settled("layers-palette", both));
  EXPECT_GT(PhotoPixels(both, column, true), 200) << "the layer button lost its thumbnail beside the palette (see "
                                                  << name_ << "-layers-palette.png)";
  EXPECT_GT(PhotoPixels(both, column, false), outside + 200);
  Tool("key alt+v");
  Tool("sleep 0.3 key p sleep 0.3");
  Tool("key Down Down Down Down Down Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-palette-hidden", shot,
                        [&](const PngImage& s) { return PhotoPixels(s, column, false) <= outside + 20; }))
      << "the Layers palette stays (see " << name_ << "-palette-hidden.png)";
  ASSERT_TRUE(Settled("palette-hidden", shot));

  // Two new layers: the upper one is chosen.
  for (int i = 0; i < 2; ++i) {
    Tool("mousemove " + Point(newX, footY) + " click 1");
    ASSERT_TRUE(Settled("new-" + std::to_string(i), shot));
    // A tip may come up over the photo the first time: a click away closes it.
    Tool("mousemove " + Point(shot.width - 20, shot.height - 20) + " click 1");
    ASSERT_TRUE(Settled("new-tip-" + std::to_string(i), shot));
  }
  const Panel three = FindPanel(shot);
  ASSERT_EQ(three.chosenTop - 2, buttonTop(2)) << "the new top layer is chosen (see " << name_ << "-new-tip-1.png)";

  // The eye of layer 1 hides it.
  Tool("mousemove " + Point(first.left + 12, buttonTop(1) + 17) + " click 1");
  ASSERT_TRUE(Settled("eye", shot));
  Tool("mousemove " + Point(shot.width - 20, shot.height - 20) + " click 1");
  ASSERT_TRUE(Settled("eye-tip", shot));
  EXPECT_GT(StruckEye(shot, first, buttonTop(1)), 4) << "layer 1's eye is not struck (see " << name_ << "-eye-tip.png)";

  // The chosen layer 2 dragged onto the line between layers 0 and 1.
  Tool("mousemove " + Point(middleX, buttonTop(2) + 17) + " mousedown 1");
  for (int by = 8; by <= 48; by += 8) Tool("mousemove " + Point(middleX, buttonTop(2) + 17 + by));
  Tool("mouseup 1");
  ASSERT_TRUE(Settled("moved", shot));
  EXPECT_EQ(FindPanel(shot).chosenTop - 2, buttonTop(1)) << "the moved layer is chosen at its new place (see "
                                                         << name_ << "-moved.png)";
  EXPECT_GT(StruckEye(shot, first, buttonTop(2)), 4) << "the hidden layer now lies on top";

  // Select All and Effects > Gradient Fill from the keyboard, the dialog's
  // choices as they come.
  Tool("key ctrl+a");
  ASSERT_TRUE(Settled("all", shot, true));
  Tool("key ctrl+8");
  ASSERT_TRUE(Settled("gradient-dialog", shot, true));
  Tool("key Return");
  ASSERT_TRUE(Settled("gradient", shot, true));

  // File > Save As: the native type is offered for a photo of layers.
  Tool("key alt+f");
  Tool("key v");
  ASSERT_TRUE(Settled("save-dialog", shot, true));
  Tool("key alt+n");
  ASSERT_TRUE(Settled("save-name-field", shot, true));
  // The opened photo is untitled: its dialog opens in the current folder.
  Type(InsideName(folder / "layers"), 30);
  ASSERT_TRUE(Settled("save-name-typed", shot, true));
  Tool("key Return");
  std::filesystem::path saved;
  ASSERT_TRUE(WaitFor(
      [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
          std::string name = entry.path().filename().string();
          for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
          if (name == "layers.kqd") saved = entry.path();
        }
        return !saved.empty();
      },
      std::chrono::seconds(60)))
      << "no native file was written in " << folder;
  ASSERT_TRUE(Settled("saved", shot, true));
  // The merged pixels hold the gradient, not only the photo's colour.
  const std::filesystem::path ppm = folder / "layers.ppm";
  ASSERT_EQ(std::system(("'" + kqconvert + "' '" + saved.string() + "' '" + ppm.string() + "' >/dev/null 2>&1").c_str()), 0);
  int width = 0, height = 0;
  const std::vector<uint8_t> merged = PpmSamples(ppm, width, height);
  ASSERT_EQ(merged.size(), size_t(kPhotoWidth) * kPhotoHeight * 3);
  int unlike = 0;
  for (size_t i = 0; i + 2 < merged.size(); i += 3)
    unlike += std::abs(int(merged[i]) - kPhoto.r) + std::abs(int(merged[i + 1]) - kPhoto.g) +
                  std::abs(int(merged[i + 2]) - kPhoto.b) > 60;
  EXPECT_GT(unlike, kPhotoWidth * kPhotoHeight / 4) << "the gradient is not in the saved file";

  // Quit (nothing is asked: the photo is saved) and open the saved file.
  Tool("key ctrl+q");
  ASSERT_TRUE(WaitFor([&] { return running_->Ended() >= 0; }, std::chrono::seconds(30))) << "the program did not quit";
  running_ = StartOnDisplay(*server_, program_, Log(), "'" + saved.string() + "'");
  ASSERT_NE(running_, nullptr);
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-reopened", shot, [](const PngImage& s) { return FindPanel(s).chosenTop >= 0; }))
      << "the saved photo shows no layers (see " << name_ << "-reopened.png)";
  ASSERT_TRUE(Settled("reopened", shot));
  const Panel again = FindPanel(shot);
  EXPECT_EQ(again.chosenTop - 2, buttonTop(1)) << "the chosen layer is the one left chosen";
  EXPECT_GT(StruckEye(shot, first, buttonTop(2)), 4) << "the top layer is still hidden";
  EXPECT_EQ(StruckEye(shot, first, buttonTop(0)), 0);
  EXPECT_EQ(StruckEye(shot, first, buttonTop(1)), 0);
  Tool("key ctrl+q");
  EXPECT_TRUE(WaitFor([&] { return running_->Ended() >= 0; }, std::chrono::seconds(30)));
}

}  // namespace
