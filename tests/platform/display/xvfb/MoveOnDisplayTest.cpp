// Moving pixels as a person does it in the guided face: a photo brought into
// the Change window, Select > All, the MOVE button, the selected pixels
// dragged with the pointer by (+20, +30) (shown moved while the button is
// still down), Undo, two presses of the right arrow key, an Alt+Ctrl drag
// that moves only the outline, then File > Save As in the native format:
// the document tool reads the saved file with the pixels where the screen
// showed them. Dragged out of the program's window onto another program's
// window beside it, the selected pixels reach that program when it takes
// them, and nothing at all when it refuses; the photo stays as it was.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/display/xvfb/GuidedChangeOnDisplay.h"
#include "tests/platform/display/xvfb/XdndTarget.h"

namespace {

using namespace program_on_display;
using gradient_photo::Box;
using gradient_photo::Gradient;
using guided_change::GuidedChangeOnDisplay;
namespace fs = std::filesystem;

// The gradient changes by 11 in red over 20 columns and by 20 in green over
// 30 rows: a pixel is where it belongs when it is this close.
bool Near(uint32_t p, const PhotoColour& c, int by = 6) {
  auto close = [by](int a, int b) { return std::abs(a - b) <= by; };
  return close(int((p >> 16) & 0xFF), c.r) && close(int((p >> 8) & 0xFF), c.g) && close(int(p & 0xFF), c.b);
}

constexpr uint32_t kWhite = 0xFFFFFF;

TEST_F(GuidedChangeOnDisplay, PixelsDraggedWithTheMoveToolShowMovedUndoAndSaveWhereTheScreenShowedThem) {
  if (!OpenPhotoInChange("move-on-display")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  const Box box = gradient_photo::PhotoBox(change_);
  ASSERT_GE(box.right - box.left, gradient_photo::kWidth - 2);

  // Select > All; from here on the ants march, so the screen settles apart
  // from them.
  PngImage step;
  Tool("key ctrl+a");
  ASSERT_TRUE(Settled("selected", step, true));
  // MOVE chooses the move tool (a tip card it shows is put away).
  Tool(At(MoveButtonX(), MoveButtonY()) + " click 1");
  ASSERT_TRUE(Settled("move-chosen", step, true));
  if (const Caption card = ActiveCaption(step); card.top > bar_.bottom + 40) {
    Tool(At(card.left + 60, card.top + 30) + " click 1");
    ASSERT_TRUE(Settled("move-tip-closed", step, true));
  }

  // The drag: while the button is down the pixels show at the pointer's
  // offset, over the photo as it was.
  const int x0 = box.left + 60, y0 = box.top + 50;
  Tool(At(x0, y0) + " sleep 0.3 mousedown 1 sleep 0.3");
  for (const auto& [dx, dy] : {std::pair{2, 3}, {8, 12}, {14, 21}, {20, 30}}) Tool(At(x0 + dx, y0 + dy) + " sleep 0.3");
  PngImage dragging;
  const bool shownMoved = ShotUntil(*server_, name_ + "-dragging", dragging, [&](const PngImage& s) {
    return Near(PixelAt(s, box.left + 20 + 100, box.top + 30 + 60), Gradient(100, 60)) &&
           Near(PixelAt(s, box.left + 10, box.top + 10), Gradient(10, 10));
  });
  Tool("mouseup 1");
  EXPECT_TRUE(shownMoved) << "the drag does not show the pixels moved (see " << name_ << "-dragging.png): "
                          << std::hex << PixelAt(dragging, box.left + 120, box.top + 90);
  // Released: moved, and white where they came from.
  PngImage moved;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-moved", moved, [&](const PngImage& s) {
    return Near(PixelAt(s, box.left + 20 + 100, box.top + 30 + 60), Gradient(100, 60)) &&
           PixelAt(s, box.left + 10, box.top + 10) == kWhite;
  })) << "the pixels do not show moved by (+20, +30) (see " << name_ << "-moved.png)";

  // Undo puts them back.
  Tool("key ctrl+z");
  PngImage undone;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-undone", undone, [&](const PngImage& s) {
    return Near(PixelAt(s, box.left + 10, box.top + 10), Gradient(10, 10)) &&
           Near(PixelAt(s, box.left + 100, box.top + 60), Gradient(100, 60));
  })) << "Undo did not put the pixels back (see " << name_ << "-undone.png)";
  ASSERT_TRUE(Settled("undone", undone, true));

  // Two presses of the right arrow key: two pixels to the right, white
  // columns where they were.
  Tool("key Right");
  Tool("key Right");
  PngImage nudged;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-nudged", nudged, [&](const PngImage& s) {
    return PixelAt(s, box.left + 1, box.top + 60) == kWhite && PixelAt(s, box.left, box.top + 60) == kWhite &&
           Near(PixelAt(s, box.left + 6, box.top + 60), Gradient(4, 60));
  })) << "the arrow keys did not nudge the pixels (see " << name_ << "-nudged.png)";
  ASSERT_TRUE(Settled("nudged", nudged, true));

  // Alt+Ctrl drags only the outline: the pixels stay.
  const uint32_t before = PixelAt(nudged, box.left + 100, box.top + 60);
  Tool(At(x0 + 40, y0 + 20) + " keydown ctrl keydown alt sleep 0.3 mousedown 1 sleep 0.3");
  for (int d : {3, 10, 25}) Tool(At(x0 + 40 + d, y0 + 20 + d) + " sleep 0.3");
  Tool("mouseup 1 sleep 0.2 keyup alt keyup ctrl");
  PngImage outline;
  ASSERT_TRUE(Settled("outline-moved", outline, true));
  EXPECT_EQ(PixelAt(outline, box.left + 100, box.top + 60), before)
      << "the pixels moved with the outline (see " << name_ << "-outline-moved.png)";

  // File > Save As in the native format.
  const fs::path folder = fs::path(kOutput) / "move-on-display-files";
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
  ASSERT_EQ(width, gradient_photo::kWidth);
  ASSERT_EQ(height, gradient_photo::kHeight);
  auto pixel = [&](int x, int y) {
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
  };
  // Each probe: the saved pixel against the screen after the moves.
  for (const auto& [x, y] : {std::pair{30, 40}, {100, 80}, {170, 110}, {1, 5}, {10, 100}}) {
    const uint32_t shown = PixelAt(outline, box.left + x, box.top + y);
    const PhotoColour c{uint8_t(shown >> 16), uint8_t(shown >> 8), uint8_t(shown)};
    EXPECT_TRUE(Near(pixel(x, y), c, 2)) << "at (" << x << ", " << y << "): saved " << std::hex << pixel(x, y)
                                         << ", shown " << shown;
  }
  EXPECT_EQ(pixel(1, 5), kWhite);
  EXPECT_TRUE(Near(pixel(100, 80), Gradient(98, 80)));
}

TEST_F(GuidedChangeOnDisplay, PixelsDraggedOutOfTheProgramReachAnotherProgramOnlyWhenItTakesThem) {
  if (!OpenPhotoInChange("move-out-on-display")) {
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    return;
  }
  const Box box = gradient_photo::PhotoBox(change_);
  ASSERT_GE(box.right - box.left, gradient_photo::kWidth - 2);
  PngImage step;
  Tool("key ctrl+a");
  ASSERT_TRUE(Settled("selected", step, true));
  Tool(At(MoveButtonX(), MoveButtonY()) + " click 1");
  ASSERT_TRUE(Settled("move-chosen", step, true));
  if (const Caption card = ActiveCaption(step); card.top > bar_.bottom + 40) {
    Tool(At(card.left + 60, card.top + 30) + " click 1");
    ASSERT_TRUE(Settled("move-tip-closed", step, true));
  }
  PngImage before;
  ASSERT_TRUE(Settled("before", before, true));
  // Inside the ants.
  const int left = box.left + 2, top = box.top + 2, right = box.right - 2, bottom = box.bottom - 2;

  // Another program's window right of the program's screen (1024 wide).
  constexpr int kX = 1060, kY = 200, kSize = 180;
  for (const bool takes : {false, true}) {
    SCOPED_TRACE(takes ? "a window that takes the pixels" : "a window that refuses them");
    const std::string which = takes ? "taken" : "refused";
    xdnd_target::XdndTarget target(server_->Name(), takes, "image/png", kX, kY, kSize);
    ASSERT_TRUE(target.Ready());
    const int x0 = box.left + 60, y0 = box.top + 50;
    Tool(At(x0, y0) + " sleep 0.3 mousedown 1 sleep 0.3");
    for (const int x : {x0 + 5, x0 + 300, 900, 1010, kX + 40, kX + 60}) Tool(At(x, kY + 70) + " sleep 0.3");
    EXPECT_TRUE(WaitFor([&] { return target.seen().positions > 0; })) << "the window hears nothing of the drag";
    Screenshot(*server_, name_ + "-over-" + which, step);
    Tool("mouseup 1");
    if (takes) {
      ASSERT_TRUE(WaitFor([&] { return target.seen().dropped; }, std::chrono::seconds(10))) << "no drop";
      const xdnd_target::XdndTarget::Seen seen = target.seen();
      EXPECT_EQ(seen.type, "image/png");
      const std::filesystem::path png = std::filesystem::path(kOutput) / (name_ + "-taken.png");
      std::ofstream(png, std::ios::binary)
          .write(reinterpret_cast<const char*>(seen.data.data()), std::streamsize(seen.data.size()));
      const std::filesystem::path ppm = png.string() + ".ppm";
      ASSERT_EQ(std::system(("/usr/bin/convert '" + png.string() + "' '" + ppm.string() + "'").c_str()), 0);
      int width = 0, height = 0;
      const std::vector<uint8_t> rgb = PpmSamples(ppm, width, height);
      ASSERT_EQ(width, gradient_photo::kWidth);
      ASSERT_EQ(height, gradient_photo::kHeight);
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
          wrong += !Near(uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2], Gradient(x, y));
        }
      EXPECT_EQ(wrong, 0) << "pixels taken differ from the photo's (see " << png << ")";
    } else {
      EXPECT_TRUE(WaitFor([&] { return target.seen().left; })) << "the refused drag does not leave the window";
      EXPECT_FALSE(target.seen().dropped);
    }
    PngImage after;
    ASSERT_TRUE(Settled("after-" + which, after, true));
    EXPECT_EQ(Changed(before, after, left, top, right, bottom), 0)
        << "the photo changed (see " << name_ << "-after-" << which << ".png)";
  }
}

}  // namespace
