// Dialogs as a person sees them come and go: an alert over the slide show's
// dialog leaves every pixel of that dialog as it was when it goes.
#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;

// The topmost caption of the active colour that is not the frame's (top -1
// when there is none).
Caption DialogCaption(const PngImage& shot) {
  const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width;) {
      int end = x;
      while (end < shot.width && PixelAt(shot, end, y) == active) ++end;
      if (end - x >= 200 && end - x <= 800) return {y, x, end};
      x = end + 1;
    }
  return {};
}

class DialogLooksOnDisplay : public PersonAtTheDisplay {
 protected:
  bool OpenPhoto(const std::string& name) {
    if (access("/usr/bin/cjpeg", X_OK) != 0) {
      skipped_ = "cjpeg is missing (see devtools/packages.txt)";
      return false;
    }
    const std::filesystem::path folder = std::filesystem::path(kOutput) / (name + "-files");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string photo = MakeJpegPhoto(folder / "photo.jpg", gradient_photo::kWidth, gradient_photo::kHeight,
                                            gradient_photo::Gradient);
    EXPECT_FALSE(photo.empty());
    if (photo.empty() || !Start(name, "'" + photo + "'")) return false;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-opened", shot_, [](const PngImage& s) {
      return gradient_photo::PhotoBox(s).right - gradient_photo::PhotoBox(s).left >= gradient_photo::kWidth - 2;
    })) << "the photo does not show (see " << name_ << "-opened.png)";
    bar_ = FindMenuBar(shot_);
    return bar_.top >= 0 && Settled("opened", shot_);
  }

  MenuBar bar_;
  PngImage shot_;
};

// File > Screen Saver: the slide show's place answered with Enter, then Save
// with no name: the alert that says so covers the top of the dialog and of
// its Save button, and Enter puts it away.
TEST_F(DialogLooksOnDisplay, AnAlertOverTheSlideShowDialogLeavesItAsItWas) {
  READY_OR_END(OpenPhoto("alert-over-slide-show"));
  Tool("key alt+f");
  ASSERT_TRUE(Settled("file-menu", shot_));
  Tool("key a");
  PngImage place;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-place", place,
                        [](const PngImage& s) { return DialogCaption(s).top >= 0; }))
      << "no dialog for the slide show's place (see " << name_ << "-place.png)";
  ASSERT_TRUE(Settled("place", place));
  Tool("key Return");
  PngImage before;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-dialog", before, [&](const PngImage& s) {
    const Caption c = DialogCaption(s);
    return c.top >= 0 && c.top != DialogCaption(place).top;
  })) << "no slide show dialog (see " << name_ << "-dialog.png)";
  ASSERT_TRUE(Settled("dialog", before));
  const Caption dialog = DialogCaption(before);
  // The dialog, its frame and a margin; the name's field (where the caret
  // blinks) is left out: the white band in it.
  const int left = dialog.left - 8, top = dialog.top - 8, right = dialog.right + 8, bottom = dialog.top + 170;
  int fieldTop = bottom, fieldBottom = top;
  for (int y = top; y < bottom; ++y)
    if (OtherThan(before, 0xFFFFFF, dialog.left + 20, y, dialog.left + 220, y + 1) == 0)
      fieldTop = std::min(fieldTop, y), fieldBottom = std::max(fieldBottom, y + 1);
  ASSERT_LT(fieldTop, fieldBottom) << "no name field (see " << name_ << "-dialog.png)";

  Tool("key alt+s");
  PngImage alert;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-alert", alert,
                        [&](const PngImage& s) { return DialogCaption(s).top != dialog.top; }))
      << "no alert for the missing name (see " << name_ << "-alert.png)";
  ASSERT_TRUE(Settled("alert", alert));
  ASSERT_GT(Changed(before, alert, left, top, right, bottom), 1000) << "(see " << name_ << "-alert.png)";
  Tool("key Return");
  PngImage after;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-after", after,
                        [&](const PngImage& s) { return DialogCaption(s).top == dialog.top; }))
      << "the alert stays (see " << name_ << "-after.png)";
  ASSERT_TRUE(Settled("after", after));
  const int changed = Changed(before, after, left, top, right, fieldTop - 2) +
                      Changed(before, after, left, fieldTop - 2, dialog.left + 6, fieldBottom + 2) +
                      Changed(before, after, dialog.left + 300, fieldTop - 2, right, fieldBottom + 2) +
                      Changed(before, after, left, fieldBottom + 2, right, bottom);
  EXPECT_EQ(changed, 0) << "the dialog is not drawn again where the alert was (see " << name_ << "-dialog.png and "
                        << name_ << "-after.png)";
}

}  // namespace
