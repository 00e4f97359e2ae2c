// The type dialog from the program's resources, worked as a person would:
// the text, size and style read back into the type settings; bad sizes,
// leadings and spacings give one alert each and the dialog stays; Cancel
// ends silently and changes nothing; a font that is no longer installed
// falls back to the first font of the list.
#include <gtest/gtest.h>

#include "tests/shell/ResourceDialogFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/application/ApplicationServices.h"
#include "framework/controls/Button.h"
#include "toolbox/FontNumbers.h"
#include "tests/support/FailureTesting.h"
#include "tools/TypeDialog.h"
#include "tools/TypeSettings.h"

namespace {

// RunTypeDialog blocks in its modal loop while a wait hook, installed by Run, types and clicks one
// step per wait. Alert numbers go into alerts_ and no alert is shown, so a test can count them
// with the dialog still open. The outcome is read from the shared type settings, which SetUp
// resets before each test, and from the caught failure, which tells a cancel from an OK.
class TypeDialogTest : public ResourceDialogFixture, protected DialogItems<TTypeDialog> {
 protected:
  void SetUp() override {
    // The copy is taken before the base SetUp can skip, since TearDown restores it in either case.
    savedApplication_ = GetApplicationServices();
    ResourceDialogFixture::SetUp();
    if (IsSkipped()) return;
    RegisterTypeDialog();
    GetTypeSettings().ReadBlock(nullptr);
    GetTypeSettings().current.text.clear();
    ResetTypeSettings();
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    // The alert handler holds this fixture's pointer, so the saved services must be back before
    // the fixture goes away.
    GetApplicationServices() = savedApplication_;
    ResourceDialogFixture::TearDown();
  }

  // Runs the dialog at 72 pixels per inch; the steps run one per wait while
  // it is up, then OK is pressed until it has gone.
  CaughtFailure Run(std::vector<std::function<void()>> steps, double pixelsPerPoint = 1.0) {
    size_t next = 0;
    int waits = 0;
    SetMessageWaitHook([&] {
      TTypeDialog* dialog = Dialog();
      // A limit on the waits turns a dialog that refuses to close into a failure; the message
      // names the step it had reached.
      if (++waits > 600) {
        ADD_FAILURE() << "the dialog did not end at step " << next;
        EndModalLoop(-1);
      } else if (dialog != nullptr && IsWindowVisible(GetParent(dialog->PortWindow()))) {
        // Steps wait until the dialog's parent window is visible. When they have run out, OK is
        // pressed on every 20th wait only, which leaves waits between two clicks.
        if (next < steps.size())
          steps[next++]();
        else if (waits % 20 == 0)
          Click(Item("ok  "));
      }
      return true;
    });
    const CaughtFailure caught =
        CatchAnyFailure([&] { RunTypeDialog(GetTypeSettings(), pixelsPerPoint, true); });
    // Cleared before returning, because the hook holds references to next and steps.
    SetMessageWaitHook(nullptr);
    return caught;
  }

  ApplicationServices savedApplication_;
  std::vector<int16_t> alerts_;
};

TEST_F(TypeDialogTest, DISABLED_TheEntriesBecomeTheTypeSettings) {
  const CaughtFailure run = Run({[&] { Type("text", "Hello"); }, [&] { Type("size", "36"); },
                                 [&] { Click(Item("bold")); }, [&] { Click(Item("undr")); },
                                 [&] { Click(Item("cntr")); }, [&] { Type("spac", "1.5"); }});
  ASSERT_FALSE(run.raised) << run.error;
  const TypeSettingsRecord& s = GetTypeSettings().current;
  EXPECT_EQ(s.text, "Hello");
  EXPECT_EQ(s.size, 36);
  // The two style clicks add up as bits in one value.
  EXPECT_EQ(s.style, kTypeBold | kTypeUnderline);
  EXPECT_EQ(s.alignment, kAlignCentre);
  EXPECT_EQ(s.leading, 0) << "an empty leading is the font's own";
  // Spacing is kept in tenths, so 1.5 is stored as 15.
  EXPECT_EQ(s.spacing, 15);
  EXPECT_EQ(s.unitsArePoints, 1);
  EXPECT_FALSE(s.fontName.ToString().empty());
  EXPECT_GE(s.fontItem, 1);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(TypeDialogTest, DISABLED_BadEntriesGiveOneAlertEachAndCancelChangesNothing) {
  // Set before the dialog opens, so the later check has a known value to compare with.
  GetTypeSettings().current.size = 30;
  struct Entry {
    const char* field;
    const char* text;
  };
  std::vector<std::function<void()>> steps = {[&] { Type("text", "Hi"); }};
  std::vector<size_t> seen;
  const Entry entries[] = {{"size", ""}, {"size", "abc"}, {"size", "0"}, {"size", "99999"},
                           {"lead", "abc"}, {"lead", "99999"}, {"spac", "x"}, {"spac", "100000"}};
  for (const Entry& e : entries) {
    // Each round first puts good values in all three number fields, an empty leading and spacing
    // among them, and then spoils one. Without this a bad value from the round before would still
    // be there.
    steps.push_back([this, e] {
      Type("size", "30");
      Type("lead", "");
      Type("spac", "");
      if (std::string(e.field) == "size") Type("size", e.text);
      if (std::string(e.field) == "lead") Type("lead", e.text);
      if (std::string(e.field) == "spac") Type("spac", e.text);
    });
    steps.push_back([this] { Click(Item("ok  ")); });
    // Runs one wait after the click; the totals must read 1 to 8, so a second alert for one entry
    // would show as a gap.
    steps.push_back([&] { seen.push_back(alerts_.size()); });
  }
  steps.push_back([this] { Click(Item("cncl")); });
  const CaughtFailure run = Run(steps);
  // A cancel leaves RunTypeDialog as a raised failure with error 0, unlike an OK, which raises
  // nothing.
  EXPECT_TRUE(run.raised) << "a cancel ends silently";
  EXPECT_EQ(run.error, 0);
  std::vector<size_t> want;
  for (size_t i = 1; i <= std::size(entries); ++i) want.push_back(i);
  EXPECT_EQ(seen, want);
  EXPECT_EQ(GetTypeSettings().current.size, 30) << "cancel keeps the settings";
  // "Hi" was typed in the first step, so an empty text shows that no refused OK stored part of the
  // entries.
  EXPECT_TRUE(GetTypeSettings().current.text.empty());
}

TEST_F(TypeDialogTest, DISABLED_AFontNoLongerInstalledFallsBackToTheFirstFont) {
  GetTypeSettings().current.fontName = CountedString("No Such Font");
  GetTypeSettings().current.fontItem = 0;
  const CaughtFailure run = Run({[&] { Type("text", "x"); }});
  ASSERT_FALSE(run.raised) << run.error;
  // Font items count from 1, so item 1 goes with the front of the installed names; number and name
  // must both change.
  EXPECT_EQ(GetTypeSettings().current.fontItem, 1);
  ASSERT_FALSE(InstalledFontNames().empty());
  EXPECT_EQ(GetTypeSettings().current.fontName.ToString(), InstalledFontNames().front());
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
