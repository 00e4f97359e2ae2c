#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/BuiltResources.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ProgressServices.h"

namespace {

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetProgressServices();
    ProgressServices& services = GetProgressServices() = ProgressServices{};
    services.refreshStatusProgress = [this](int16_t percent) { shown.push_back(percent); };
    services.setStatusProgress = [this](int16_t percent) { set.push_back(percent); };
    services.showStatusTitle = [this](const CountedString* title) {
      titles.push_back(title != nullptr ? title->ToString() : "<none>");
    };
    services.commandText = [](int32_t command) { return command == 1006 ? std::string("Levels...") : std::string(); };
    InitProgressService();
  }
  void TearDown() override {
    while (ProgressTaskNesting() > 0) EndProgressTask();
    GetProgressServices() = saved_;
    InitProgressService();
  }

  // A task whose timing has started, so that the next update shows.
  void BeginTimedTask() {
    BeginProgressTask(CountedString("Work"));
    UpdateProgress(0, 1);
    shown.clear();
  }

  BuiltResources resources_;  // the truncation marks that titles lose
  std::vector<int16_t> shown;
  std::vector<int16_t> set;
  std::vector<std::string> titles;

 private:
  ProgressServices saved_;
};

TEST_F(ProgressTest, NestedRangesAndLargeTotalsGiveTheOverallPercentage) {
  BeginProgressTask(CountedString("Filter"));
  EXPECT_EQ(titles, std::vector<std::string>{"Filter"});
  BeginProgressRange(0.5);  // starts the timing: the update below shows
  UpdateProgress(5, 10);
  EXPECT_EQ(shown, std::vector<int16_t>{25});
  EndProgressRange();  // fills to the end of the half
  EXPECT_EQ(shown.back(), 50);
  EXPECT_EQ(ProgressRangeStart(), 50);

  // The next range at this level follows the first one.
  BeginProgressRange(0.5);
  EXPECT_EQ(ProgressRangeEnd(), 75);
  UpdateProgress(1, 2);
  EXPECT_EQ(shown.back(), 62);  // 50 + 1 x 25 / 2
  // A total of 2^30 is halved down to 22 bits; half of it is half the range.
  UpdateProgress(536870912, 1073741824);
  EXPECT_EQ(shown.back(), 62);
  UpdateProgress(1073741824, 1073741824);
  EXPECT_EQ(shown.back(), 75);
  // Out-of-range arguments are held to the range.
  UpdateProgress(-3, 0);
  EXPECT_EQ(shown.back(), 50);
  UpdateProgress(9, 4);
  EXPECT_EQ(shown.back(), 75);
  EndProgressRange();

  // A nested task is a full sub-range of the one above and keeps its title.
  {
    TProgressTask inner(CountedString("Inner"));
    EXPECT_EQ(ProgressTaskNesting(), 2);
    EXPECT_EQ(ProgressRangeDepth(), 1);
    UpdateProgress(1, 4);
    EXPECT_EQ(shown.back(), 81);  // 75 + 25 / 4
  }
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_EQ(ProgressRangeDepth(), 0);
  EXPECT_EQ(ProgressRangeStart(), 100);

  EndProgressTask();
  EXPECT_EQ(set.back(), 0);
  EXPECT_EQ(titles.back(), "<none>");
  EXPECT_FALSE(IsProgressActive());
}

TEST_F(ProgressTest, TheFirstUpdateOfATaskOnlyStartsItsTiming) {
  BeginProgressTask(CountedString("Open"));
  UpdateProgress(1, 2);
  EXPECT_TRUE(shown.empty());
  UpdateProgress(1, 2);
  EXPECT_EQ(shown, std::vector<int16_t>{50});
}

TEST_F(ProgressTest, RangesDeeperThanTheStackCountWithoutOverrunningIt) {
  BeginTimedTask();
  // 21 full ranges: the 21st only counts; all 21 ends leave the start at the top.
  for (int i = 0; i < 21; ++i) BeginProgressRange(1.0);
  EXPECT_EQ(ProgressRangeDepth(), 21);
  for (int i = 0; i < 21; ++i) EndProgressRange();
  EXPECT_EQ(ProgressRangeDepth(), 0);
  EXPECT_EQ(ProgressRangeStart(), 100);
  EXPECT_EQ(ProgressRangeEnd(), 100);
  EndProgressTask();

  // 40 halving ranges: the ranges past the 20th do not narrow the scale.
  BeginTimedTask();
  for (int i = 0; i < 40; ++i) BeginProgressRange(0.5);
  EXPECT_EQ(ProgressRangeEnd(), 0);  // 100 / 2^20 rounds to 0
  for (int i = 0; i < 40; ++i) EndProgressRange();
  EXPECT_EQ(ProgressRangeDepth(), 0);
  EXPECT_EQ(ProgressRangeStart(), 50);
  EXPECT_EQ(ProgressRangeEnd(), 100);
  // Ends without a range have nothing to give back.
  EndProgressRange();
  EndProgressRange();
  EXPECT_EQ(ProgressRangeDepth(), 0);
  EXPECT_EQ(ProgressRangeEnd(), 100);
  BeginProgressRange(0.5);
  EXPECT_EQ(ProgressRangeEnd(), 75);
}

TEST_F(ProgressTest, StepsPortionsAndAreasNeverReachPastTheirRange) {
  BeginTimedTask();
  BeginProgressStep(0, 4);
  EXPECT_EQ(ProgressRangeEnd(), 25);
  EndProgressRange();

  int32_t done = 0;
  BeginProgressForArea(ShortRect{0, 0, 10, 20}, done, 800);  // 200 of 800
  EXPECT_EQ(done, 200);
  EXPECT_EQ(ProgressRangeEnd(), 44);  // 25 + 75 / 4, half away from zero
  EndProgressRange();
  BeginProgressPortion(900, done, 800);  // more than is left
  EXPECT_EQ(ProgressRangeEnd(), 100);
  EndProgressRange();
  EndProgressTask();

  BeginTimedTask();
  BeginProgressStep(3, 3);  // no width: at most the whole range
  EXPECT_EQ(ProgressRangeEnd(), 100);
  EndProgressRange();
  BeginProgressStep(5, 3);  // backwards: nothing of it
  EXPECT_EQ(ProgressRangeEnd(), ProgressRangeStart());
}

TEST_F(ProgressTest, TitlesFromListsAndMenusAndUntitledTasks) {
  {
    TProgressTask task(int32_t(1006));
    EXPECT_EQ(titles.back(), "Levels");  // without the truncation mark
  }
  // An untitled task works in a sub-range of a fresh scale and gives it back.
  for (int i = 0; i < 25; ++i) {
    TProgressTask task{CountedString()};
    EXPECT_EQ(ProgressRangeDepth(), 1);
  }
  EXPECT_EQ(ProgressRangeDepth(), 0);
  EXPECT_EQ(ProgressTaskNesting(), 0);
}

TEST_F(ProgressTest, SuspendedProgressIgnoresEveryCall) {
  {
    TProgressSuspension suspension;
    TProgressTask task(CountedString("Hidden"));
    EXPECT_FALSE(IsProgressActive());
    EXPECT_EQ(ProgressTaskNesting(), 0);
  }
  EXPECT_TRUE(titles.empty());
  BeginTimedTask();
  {
    TProgressSuspension suspension;
    BeginProgressRange(0.5);
    UpdateProgress(1, 2);
    SetProgressTitle(CountedString("Hidden"));
    EndProgressTask();
  }
  EXPECT_EQ(titles, std::vector<std::string>{"Work"});
  SetProgressTitle(CountedString("Step 2"));
  EXPECT_EQ(titles.back(), "Step 2");
  EXPECT_EQ(set, std::vector<int16_t>{0});
  EXPECT_EQ(ProgressRangeDepth(), 0);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(IsProgressActive());
}

}  // namespace
