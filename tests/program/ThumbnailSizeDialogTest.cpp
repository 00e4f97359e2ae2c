// The thumbnail sizes and the thumbnail size dialog from the program's
// resources: the sizes keep the image's proportions; the dialog shows the
// setting, a click on a size's picture or on a radio button chooses it, OK
// answers whether it changed and Cancel fails silently.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <functional>
#include <vector>

#include "framework/controls/PictureControls.h"
#include "framework/controls/UnitEditText.h"
#include "framework/views/ViewBuilder.h"
#include "platform/user/Input.h"
#include "tests/support/FailureTesting.h"
#include "imageviews/palettes/ThumbnailSize.h"
#include "tests/appframe/DialogStepRunner.h"

namespace {

TEST(ThumbnailSizeTest, LongerSideByKindAndTheShortSideNeverBelowOne) {
  struct Case {
    int16_t kind;
    LongRect bounds;  // top, left, bottom, right
    bool border;
    int32_t height, width;
  };
  const Case cases[] = {
      {2, {0, 0, 100, 200}, false, 27, 54}, {2, {0, 0, 200, 100}, false, 54, 27}, {3, {0, 0, 1, 1000}, false, 1, 78},
      {2, {0, 0, 100, 200}, true, 29, 56},  {0, {0, 0, 50, 50}, false, 30, 30},   {1, {10, 10, 60, 60}, false, 30, 30},
  };
  for (const Case& c : cases) {
    const ShortPoint size = ComputeThumbnailSize(c.kind, c.bounds, c.border);
    EXPECT_EQ(size.v, c.height) << c.kind << " " << c.bounds.bottom << "x" << c.bounds.right;
    EXPECT_EQ(size.h, c.width) << c.kind << " " << c.bounds.bottom << "x" << c.bounds.right;
  }
}

class ThumbnailSizeDialogTest : public ResourceDialogFixture, protected DialogItems<TTGDialog> {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    InstallThumbnailSizeDialog();
  }
  // A click in the middle of a picture of the dialog.
  static void ClickPicture(const char (&id)[5]) {
    TView* picture = View(id);
    ASSERT_NE(picture, nullptr);
    const LongPoint at = picture->LocalToRootPoint({picture->GetSize().v / 2, picture->GetSize().h / 2});
    POINT p{at.h, at.v};
    ClientToScreen(Dialog()->PortWindow(), &p);
    AdvanceVirtualClock(1000);
    InjectClick(p.x, p.y);
  }
  TViewBuilder builder_;  // the builder dialogs are made with
  static int16_t Selected() { return static_cast<TRadioCluster*>(View("size"))->GetSelectedIndex(); }

  // Runs the dialog on the setting: the step runs once it is up, then the
  // button given is pressed.
  CaughtFailure Run(int16_t& setting, bool& changed, const std::function<void()>& step, const char (&button)[5]) {
    CaughtFailure caught;
    RunDialogSteps({.window = DialogWindowOf([] { return Dialog(); }),
                    .steps = {step},
                    .press = [&button] { Click(Item(button)); },
                    .giveUp = [] { if (Dialog() != nullptr) Click(Item("cncl")); }},
                   [&] { caught = CatchAnyFailure([&] { changed = ThumbnailSizeDialog(1, setting); }); });
    return caught;
  }
};

TEST_F(ThumbnailSizeDialogTest, PicturesAndButtonsChooseTheSizeAndCancelChangesNothing) {
  std::string title;
  int16_t shown = -1;
  int32_t firstPicture = 0;
  int16_t setting = 1;
  bool changed = false;
  CaughtFailure run = Run(
      setting, changed,
      [&] {
        char text[128] = {};
        GetWindowText(GetParent(Dialog()->PortWindow()), text, sizeof text);
        title = text;
        shown = Selected();
        firstPicture = static_cast<TPicture*>(View("pic1"))->PictureId();
        ClickPicture("pic3");
      },
      "ok  ");
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(title, "Layers Palette Options");
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(firstPicture, 2770);
  EXPECT_EQ(setting, 3);
  EXPECT_TRUE(changed);

  run = Run(setting, changed, [&] { Click(Item("none")); }, "ok  ");
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(setting, 0);
  EXPECT_TRUE(changed);

  run = Run(setting, changed, [] {}, "ok  ");
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(setting, 0);
  EXPECT_FALSE(changed);

  run = Run(setting, changed, [&] { ClickPicture("pic2"); }, "cncl");
  EXPECT_TRUE(run.raised);
  EXPECT_EQ(run.error, 0);
  EXPECT_EQ(setting, 0);
}

}  // namespace
