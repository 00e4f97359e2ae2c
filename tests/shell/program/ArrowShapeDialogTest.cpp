// The line tool's arrowhead dialog from the program's resources: OK stores
// the three values in the tool, bad entries (empty, letters, out of range)
// give one alert each and the dialog stays, Cancel leaves the tool as it
// was.
#include <gtest/gtest.h>

#include "tests/shell/ResourceDialogFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/application/ApplicationServices.h"
#include "tests/support/FailureTesting.h"
#include "tools/LineTool.h"

namespace {

// Each test drives a modal dialog from inside its own message loop: Run installs a wait hook, and
// RunArrowShapeDialog then blocks while the hook plays one step per wait. Alerts are not shown;
// their numbers collect in alerts_, which the steps can read while the dialog is still up. Results
// are read from the shared line tool, which is set to its defaults before and after each test.
class ArrowShapeDialogTest : public ResourceDialogFixture, protected DialogItems<TTGDialog> {
 protected:
  void SetUp() override {
    // Saved before the base SetUp, because TearDown also runs after a skip and writes this copy
    // back.
    savedApplication_ = GetApplicationServices();
    ResourceDialogFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here.
    if (IsSkipped()) return;
    GetLineTool()->SetDefaults();
    GetApplicationServices().showAlert = [this](int16_t alert, const std::array<std::string, 4>&) {
      alerts_.push_back(alert);
    };
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    GetApplicationServices() = savedApplication_;
    GetLineTool()->SetDefaults();
    ResourceDialogFixture::TearDown();
  }

  CaughtFailure Run(std::vector<std::function<void()>> steps) {
    size_t next = 0;
    int waits = 0;
    SetMessageWaitHook([&] {
      TTGDialog* dialog = Dialog();
      // After 600 waits the loop is ended by force, so a stuck dialog becomes a test failure and
      // not a hang.
      if (++waits > 600) {
        ADD_FAILURE() << "the dialog did not end at step " << next;
        EndModalLoop(-1);
      } else if (dialog != nullptr && IsWindowVisible(GetParent(dialog->PortWindow()))) {
        if (next < steps.size())
          steps[next++]();
        else if (waits % 20 == 0)
          Click(Item("ok  "));
      }
      return true;
    });
    const CaughtFailure caught = CatchAnyFailure([&] { RunArrowShapeDialog(*GetLineTool()); });
    // The hook refers to locals of this method and must be gone before they are.
    SetMessageWaitHook(nullptr);
    return caught;
  }

  ApplicationServices savedApplication_;
  std::vector<int16_t> alerts_;
};

// GoogleTest leaves tests with the DISABLED_ prefix out of a run unless disabled tests are asked
// for.
TEST_F(ArrowShapeDialogTest, DISABLED_OKStoresTheShape) {
  const CaughtFailure run = Run({[&] { Type("awid", "300"); }, [&] { Type("alen", "800"); },
                                 [&] { Type("acon", "-20"); }});
  ASSERT_FALSE(run.raised) << run.error;
  EXPECT_EQ(GetLineTool()->arrowWidth, 300);
  EXPECT_EQ(GetLineTool()->arrowLength, 800);
  EXPECT_EQ(GetLineTool()->concavity, -20);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ArrowShapeDialogTest, DISABLED_BadEntriesGiveOneAlertEachAndCancelKeepsTheTool) {
  struct Entry {
    const char* field;
    const char* text;
  };
  const Entry entries[] = {{"awid", ""}, {"awid", "abc"}, {"awid", "0"}, {"alen", "99999"}, {"acon", "51"},
                           {"acon", "-x"}};
  std::vector<std::function<void()>> steps;
  std::vector<size_t> seen;
  for (const Entry& e : entries) {
    steps.push_back([this, e] {
      // All three fields get good values first, so exactly one entry is bad at each OK.
      Type("awid", "500");
      Type("alen", "1000");
      Type("acon", "0");
      if (std::string(e.field) == "awid") Type("awid", e.text);
      if (std::string(e.field) == "alen") Type("alen", e.text);
      if (std::string(e.field) == "acon") Type("acon", e.text);
    });
    steps.push_back([this] { Click(Item("ok  ")); });
    // Counting in a step of its own, after the click, gives the running total: 1 after the first
    // entry, 6 after the last.
    steps.push_back([&] { seen.push_back(alerts_.size()); });
  }
  steps.push_back([&] { Type("awid", "200"); });
  steps.push_back([this] { Click(Item("cncl")); });
  const CaughtFailure run = Run(steps);
  EXPECT_TRUE(run.raised);
  EXPECT_EQ(run.error, 0);
  std::vector<size_t> want;
  for (size_t i = 1; i <= std::size(entries); ++i) want.push_back(i);
  EXPECT_EQ(seen, want);
  EXPECT_EQ(GetLineTool()->arrowWidth, 500);
}

}  // namespace
