#pragma once
// The guided face's Change window as the display tests reach it: a photo
// opened on the command line, then Edit Photo and Change among the main
// buttons; the selection cluster (variant buttons, MOVE) shows under them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace guided_change {

using namespace program_on_display;
using gradient_photo::Box;
using gradient_photo::PhotoBox;

constexpr uint32_t kButtonFace = 0xD6E2F0;
constexpr uint32_t kButtonBorder = 0x465A78;

// The main buttons: runs of button face in the column x, top to bottom.
inline std::vector<std::pair<int, int>> ButtonRuns(const PngImage& shot, int x, int top, int bottom) {
  std::vector<std::pair<int, int>> runs;
  for (int y = top; y < bottom && y < shot.height; ++y) {
    if ((PixelAt(shot, x, y) & 0xFFFFFF) != kButtonFace) continue;
    int end = y;
    while (end < shot.height && (PixelAt(shot, x, end) & 0xFFFFFF) != kButtonBorder) ++end;
    runs.push_back({y, end});
    y = end + 4;
  }
  return runs;
}

// A photo opened on the command line, brought into the Change window through
// Edit Photo: the selection cluster shows under the main buttons.
class GuidedChangeOnDisplay : public PersonAtTheDisplay {
 protected:
  bool OpenPhotoInChange(const std::string& name) {
    if (access("/usr/bin/cjpeg", X_OK) != 0) {
      skipped_ = "cjpeg is missing (see devtools/packages.txt)";
      return false;
    }
    const std::filesystem::path folder = std::filesystem::path(kOutput) / (name + "-files");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string photo =
        MakeJpegPhoto(folder / "photo.jpg", gradient_photo::kWidth, gradient_photo::kHeight, gradient_photo::Gradient);
    EXPECT_FALSE(photo.empty());
    if (photo.empty() || !Start(name, "'" + photo + "'")) return false;
    PngImage opened;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
      const Box b = PhotoBox(s);
      return b.right - b.left >= gradient_photo::kWidth - 2;
    })) << "the photo does not show (see " << name_ << "-opened.png)";
    if (!Settled("opened", opened)) return false;
    bar_ = FindMenuBar(opened);
    // Edit Photo, then Change.
    auto clickRun = [&](const PngImage& shot, size_t index, const std::string& step, size_t expected) {
      const auto runs = ButtonRuns(shot, 70, bar_.bottom, bar_.bottom + 240);
      EXPECT_EQ(runs.size(), expected) << step;
      if (runs.size() <= index) return runs;
      Tool(At(70, (runs[index].first + runs[index].second) / 2) + " click 1");
      return runs;
    };
    clickRun(opened, 0, "edit", 2);
    if (!ShotUntil(*server_, name_ + "-edit", edit_, [&](const PngImage& s) {
          return ButtonRuns(s, 70, bar_.bottom, bar_.bottom + 240).size() == 4;
        }) ||
        !Settled("edit", edit_))
      return false;
    const auto runs = clickRun(edit_, 2, "change", 4);
    if (runs.size() != 4u) return false;
    // The palette's content starts 36 above its first button; the cluster's
    // variant buttons lie 294 below that, 40 wide and 42 apart from x = 4.
    const int top = runs[0].first - 1 - 36;
    int left = 0;
    while (left < 140 && (PixelAt(edit_, left, runs[0].first + 5) & 0xFFFFFF) != kButtonFace) ++left;
    left -= 3;
    variantY_ = top + 294 + 14;
    variantLeft_ = left + 4 + 20;
    const bool shown = ShotUntil(*server_, name_ + "-change", change_, [&](const PngImage& s) {
      return (PixelAt(s, VariantX(1), variantY_) & 0xFFFFFF) == kButtonFace;
    });
    EXPECT_TRUE(shown) << "no selection cluster (see " << name_ << "-change.png)";
    return shown && Settled("change", change_);
  }
  int VariantX(int v) const { return variantLeft_ + 42 * v; }
  // The middle of the cluster's MOVE button, 128 wide and 40 high, 60 below
  // the cluster's top and 2 from its left.
  int MoveButtonX() const { return variantLeft_ - 24 + 2 + 64; }
  int MoveButtonY() const { return variantY_ - 308 + 268 + 60 + 20; }
  // A variant button shows its tip card (the front window, with the active
  // caption); answers the card's caption.
  Caption ShowTip(int variant, const std::string& step) {
    Tool(At(VariantX(variant), variantY_) + " click 1");
    PngImage tip;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + step + "-tip", tip,
                          [&](const PngImage& s) { return ActiveCaption(s).top > bar_.bottom + 40; }))
        << "no tip card (see " << name_ << "-" << step << "-tip.png)";
    return ActiveCaption(tip);
  }

  MenuBar bar_;
  PngImage edit_, change_;
  int variantY_ = 0, variantLeft_ = 0;
};

}  // namespace guided_change
