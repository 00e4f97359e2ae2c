// The line tool's arrowhead dialog from the program's resources: OK stores
// the three values in the tool, bad entries (empty, letters, out of range)
// give one alert each and the dialog stays, Cancel leaves the tool as it
// was.
#include <gtest/gtest.h>

#include "tests/appframe/ScriptedDialogTest.h"

#include <functional>
#include <vector>

#include "tools/LineTool.h"

namespace {

class ArrowShapeDialogTest : public ScriptedDialogTest<TTGDialog> {
 protected:
  void SetUp() override {
    ScriptedDialogTest::SetUp();
    GetLineTool()->SetDefaults();
  }
  void TearDown() override {
    GetLineTool()->SetDefaults();
    ScriptedDialogTest::TearDown();
  }
  CaughtFailure RunDialog(std::vector<std::function<void()>> steps) {
    return Run([] { RunArrowShapeDialog(*GetLineTool()); }, std::move(steps));
  }
};

TEST_F(ArrowShapeDialogTest, OKStoresTheShape) {
  const CaughtFailure run = RunDialog({[&] { Type("awid", "300"); }, [&] { Type("alen", "800"); },
                                       [&] { Type("acon", "-20"); }});
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(GetLineTool()->arrowWidth, 300);
  EXPECT_EQ(GetLineTool()->arrowLength, 800);
  EXPECT_EQ(GetLineTool()->concavity, -20);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ArrowShapeDialogTest, BadEntriesGiveOneAlertEachAndCancelKeepsTheTool) {
  const std::vector<Entry> bad = {{"awid", ""},      {"awid", "abc"}, {"awid", "0"},        {"awid", "99999999"},
                                  {"alen", "99999"}, {"alen", "5"},   {"acon", "51"},       {"acon", "-x"}};
  std::vector<std::function<void()>> steps;
  std::vector<size_t> seen;
  AddBadEntrySteps(steps, {{"awid", "500"}, {"alen", "1000"}, {"acon", "0"}}, bad, seen);
  steps.push_back([&] { Type("awid", "200"); });
  steps.push_back([this] { Click(Item("cncl")); });
  const CaughtFailure run = RunDialog(steps);
  EXPECT_TRUE(run.raised) << "a cancel ends silently";
  EXPECT_EQ(run.error, 0);
  EXPECT_EQ(seen, OneAlertEach(bad.size()));
  EXPECT_EQ(GetLineTool()->arrowWidth, 500);
}

}  // namespace
