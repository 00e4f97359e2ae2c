// Dialogs as a person sees them come and go: while a dialog opened from a
// guided window is up, the frame's and the photo's captions look inactive,
// and they look active again once it is put away; an alert over the slide
// show's dialog leaves every pixel of that dialog as it was when it goes.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/GuidedChangeOnDisplay.h"
#include "tests/platform/display/xvfb/PhotoSessionOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using guided_change::ButtonRuns;
using photo_session::StripTab;
using photo_session::StripTabs;

// The frame's caption spans the screen; a dialog's or a card's is narrower.
bool FramesCaption(const Caption& c) { return c.top >= 0 && c.right - c.left > 800; }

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
  // Clicks and waits until the screen changed and settled again.
  bool ClickAndSettle(int x, int y, const std::string& step) {
    const PngImage was = shot_;
    Tool(At(x, y) + " click 1");
    const bool changed = ShotUntil(*server_, name_ + "-" + step, shot_,
                                   [&](const PngImage& s) { return WholeDifference(was, s) > 100; });
    EXPECT_TRUE(changed) << "the click at " << x << ", " << y << " changed nothing (see " << name_ << "-" << step
                         << ".png)";
    return changed && Settled(step, shot_);
  }
  // A tip card that came up with a step (the active caption, not the
  // frame's) goes away with a click on its text.
  bool PutTipAway(const std::string& step) {
    const Caption card = ActiveCaption(shot_);
    if (card.top < 0 || FramesCaption(card)) return true;
    return ClickAndSettle(card.left + 60, card.top + 30, step);
  }
  // The main button of the index given among those in the palette's top.
  bool MainButton(size_t index, size_t count, const std::string& step) {
    const auto runs = ButtonRuns(shot_, 70, bar_.bottom, bar_.bottom + 240);
    EXPECT_EQ(runs.size(), count) << "the main buttons (see " << name_ << "-" << step << ".png)";
    return runs.size() == count && ClickAndSettle(70, (runs[index].first + runs[index].second) / 2, step);
  }
  // A row of an activity's panel, below its strip of tabs.
  int PanelRow() const {
    int last = 0;
    for (const StripTab& tab : StripTabs(shot_)) last = std::max(last, tab.top);
    return last + 15 + 51;
  }
  // The colour of the photo's caption, a little right of its left end.
  uint32_t PhotosCaption(const PngImage& s) const {
    const auto photo = gradient_photo::PhotoBox(s);
    return PixelAt(s, photo.left + 20, photo.top - 9);
  }

  MenuBar bar_;
  PngImage shot_;
};

// Home, Activities, Create, Calendars, Month, then Choose a Month's MONTH...
// button: its Month dialog is the active window.
TEST_F(DialogLooksOnDisplay, TheCaptionsLookInactiveWhileADialogFromAGuidedWindowIsUp) {
  READY_OR_END(OpenPhoto("dialog-from-guided-window"));
  const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION), inactive = SystemPixel(COLOR_INACTIVECAPTION);
  ASSERT_TRUE(MainButton(1, 2, "activities"));
  ASSERT_TRUE(MainButton(1, 4, "create"));
  std::vector<StripTab> tabs = StripTabs(shot_);
  ASSERT_GE(tabs.size(), 2u) << "the Create window's tabs (see " << name_ << "-create.png)";
  ASSERT_TRUE(ClickAndSettle(tabs[1].left + 10, tabs[1].top + 8, "calendars"));
  ASSERT_TRUE(ClickAndSettle(218, PanelRow(), "calendar-page"));
  ASSERT_TRUE(PutTipAway("calendar-page-tip"));
  tabs = StripTabs(shot_);
  const auto front = std::find_if(tabs.begin(), tabs.end(), [](const StripTab& t) { return t.front; });
  ASSERT_TRUE(front != tabs.end() && front + 1 != tabs.end()) << "(see " << name_ << "-calendar-page.png)";
  ASSERT_TRUE(ClickAndSettle(front[1].left + 10, front[1].top + 8, "choose-a-month"));
  ASSERT_TRUE(PutTipAway("choose-a-month-tip"));
  ASSERT_TRUE(FramesCaption(ActiveCaption(shot_))) << "(see " << name_ << "-choose-a-month-tip.png)";
  ASSERT_EQ(PhotosCaption(shot_), active) << "(see " << name_ << "-choose-a-month-tip.png)";

  // MONTH..., the second button of the panel.
  Tool(At(355, PanelRow()) + " click 1");
  PngImage up;
  const bool dialog = ShotUntil(*server_, name_ + "-month-dialog", up, [&](const PngImage& s) {
    const Caption c = ActiveCaption(s);
    return c.top > bar_.bottom && !FramesCaption(c);
  });
  ASSERT_TRUE(Settled("month-dialog", up));
  EXPECT_TRUE(dialog) << "no dialog, or the frame's caption still looks active (see " << name_
                      << "-month-dialog.png)";
  EXPECT_EQ(PixelAt(up, 300, bar_.top - 8), inactive) << "the frame's caption (see " << name_ << "-month-dialog.png)";
  EXPECT_EQ(PhotosCaption(up), inactive) << "the photo's caption (see " << name_ << "-month-dialog.png)";

  // Put away, the dialog leaves a tip about the choice; once that goes too,
  // the captions look active again.
  Tool("key Escape");
  PngImage gone;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-month-gone", gone, [&](const PngImage& s) {
    return ActiveCaption(s).top != ActiveCaption(up).top;
  })) << "the dialog stays (see " << name_ << "-month-gone.png)";
  ASSERT_TRUE(Settled("month-gone", shot_));
  ASSERT_TRUE(PutTipAway("month-gone-tip"));
  EXPECT_TRUE(FramesCaption(ActiveCaption(shot_))) << "the frame's caption (see " << name_ << "-month-gone-tip.png)";
  EXPECT_EQ(PhotosCaption(shot_), active) << "the photo's caption (see " << name_ << "-month-gone-tip.png)";
}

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
