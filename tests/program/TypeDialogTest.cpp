// The type dialog from the program's resources, worked as a person would:
// the text, size and style read back into the type settings; bad sizes,
// leadings and spacings give one alert each and the dialog stays; Cancel
// ends silently and changes nothing; a font that is no longer installed
// falls back to the first font of the list.
#include <gtest/gtest.h>

#include "tests/appframe/ScriptedDialogTest.h"

#include <functional>
#include <vector>

#include "framework/controls/Button.h"
#include "toolbox/FontNumbers.h"
#include "tools/TypeDialog.h"
#include "tools/TypeSettings.h"

namespace {

class TypeDialogTest : public ScriptedDialogTest<TTypeDialog> {
 protected:
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    if (IsSkipped()) return;
    RegisterTypeDialog();
    GetTypeSettings().ReadBlock(nullptr);
    GetTypeSettings().current.text.clear();
    ResetTypeSettings();
  }

  // Runs the dialog at 72 pixels per inch.
  CaughtFailure RunDialog(std::vector<std::function<void()>> steps, double pixelsPerPoint = 1.0) {
    return Run([&] { RunTypeDialog(GetTypeSettings(), pixelsPerPoint, true); }, std::move(steps));
  }
};

TEST_F(TypeDialogTest, TheEntriesBecomeTheTypeSettings) {
  const CaughtFailure run = RunDialog({[&] { Type("text", "Hello"); }, [&] { Type("size", "36"); },
                                 [&] { Click(Item("bold")); }, [&] { Click(Item("undr")); },
                                 [&] { Click(Item("cntr")); }, [&] { Type("spac", "1.5"); }});
  ASSERT_FALSE(run.raised) << run.error;
  const TypeSettingsRecord& s = GetTypeSettings().current;
  EXPECT_EQ(s.text, "Hello");
  EXPECT_EQ(s.size, 36);
  EXPECT_EQ(s.style, kTypeBold | kTypeUnderline);
  EXPECT_EQ(s.alignment, kAlignCentre);
  EXPECT_EQ(s.leading, 0) << "an empty leading is the font's own";
  EXPECT_EQ(s.spacing, 15);
  EXPECT_EQ(s.unitsArePoints, 1);
  EXPECT_FALSE(s.fontName.ToString().empty());
  EXPECT_GE(s.fontItem, 1);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(TypeDialogTest, BadEntriesGiveOneAlertEachAndCancelChangesNothing) {
  GetTypeSettings().current.size = 30;
  std::vector<std::function<void()>> steps = {[&] { Type("text", "Hi"); }};
  std::vector<size_t> seen;
  const std::vector<Entry> bad = {{"size", ""},     {"size", "abc"},   {"size", "0"},  {"size", "99999"},
                                  {"lead", "abc"},  {"lead", "99999"}, {"spac", "x"},  {"spac", "100000"}};
  AddBadEntrySteps(steps, {{"size", "30"}, {"lead", ""}, {"spac", ""}}, bad, seen);
  steps.push_back([this] { Click(Item("cncl")); });
  const CaughtFailure run = RunDialog(steps);
  EXPECT_TRUE(run.raised) << "a cancel ends silently";
  EXPECT_EQ(run.error, 0);
  EXPECT_EQ(seen, OneAlertEach(bad.size()));
  EXPECT_EQ(GetTypeSettings().current.size, 30) << "cancel keeps the settings";
  EXPECT_TRUE(GetTypeSettings().current.text.empty());
}

TEST_F(TypeDialogTest, AFontNoLongerInstalledFallsBackToTheFirstFont) {
  GetTypeSettings().current.fontName = CountedString("No Such Font");
  GetTypeSettings().current.fontItem = 0;
  const CaughtFailure run = RunDialog({[&] { Type("text", "x"); }});
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(GetTypeSettings().current.fontItem, 1);
  ASSERT_FALSE(InstalledFontNames().empty());
  EXPECT_EQ(GetTypeSettings().current.fontName.ToString(), InstalledFontNames().front());
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
