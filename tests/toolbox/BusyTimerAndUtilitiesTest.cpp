// Busy-time guards and the small toolbox utilities: dates, the metric
// check, rectangle mapping and styled text.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/kernel/Clock.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/BusyTimer.h"
#include "toolbox/DateAndMeasure.h"
#include "toolbox/TextDrawing.h"

namespace {

// Tests advance the clock by multiples of this, and the busy totals are read back as the number of
// ticks.
constexpr DWORD kTick = 16;  // milliseconds

// Runs on the virtual clock, so durations are exact, and counts the start and end hooks.
// ResetBusyTime has to come before the test opens a scope, because it does nothing inside one.
class BusyTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(true);
    ResetBusyTime();
    saved_ = GetBusyTimerHooks();
    GetBusyTimerHooks().busyStart = [this] { ++starts_; };
    GetBusyTimerHooks().busyEnd = [this](TBusyTimer&) { ++ends_; };
  }
  void TearDown() override {
    // The hooks installed above capture the fixture, so the saved ones must be back before it is
    // destroyed.
    GetBusyTimerHooks() = saved_;
    UseVirtualClock(false);
  }
  BusyTimerHooks saved_;
  int starts_ = 0, ends_ = 0;
};

TEST_F(BusyTimerTest, OnlyTheOutermostScopeCounts) {
  {
    TBusyTimer outer;
    EXPECT_TRUE(IsBusyTimerOpen());
    AdvanceVirtualClock(30 * kTick);
    {
      // These 40 ticks already lie inside the outer span: the total is 30 + 40 + 30 = 100, not
      // 140, and the hooks run once.
      TBusyTimer inner;
      AdvanceVirtualClock(40 * kTick);
    }
    ResetBusyTime();  // inside a busy scope: nothing changes
    AdvanceVirtualClock(30 * kTick);
  }
  EXPECT_FALSE(IsBusyTimerOpen());
  EXPECT_EQ(BusyTimeTotal(), 100u);
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(ends_, 1);
  // An inner scope outside any busy scope adds nothing; inside one it counts.
  {
    TInnerBusyTimer alone;
    AdvanceVirtualClock(10 * kTick);
  }
  EXPECT_EQ(InnerBusyTimeTotal(), 0u);
  {
    TBusyTimer busy;
    // Declared after the busy scope and so closed before it, which keeps its whole span inside
    // busy time.
    TInnerBusyTimer inner;
    AdvanceVirtualClock(7 * kTick);
  }
  EXPECT_EQ(InnerBusyTimeTotal(), 7u);
  ResetBusyTime();
  EXPECT_EQ(BusyTimeTotal(), 0u);
  EXPECT_EQ(InnerBusyTimeTotal(), 0u);
}

TEST(ToolboxUtilitiesTest, DatesTimesAndMappedRectangles) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 4;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  // A negative value lets mktime work out whether daylight saving applies, so the hour stays 9 in
  // the local time zone.
  local.tm_isdst = -1;
  const std::time_t time = std::mktime(&local);
  CountedString text;
  FormatDateText(time, text);
  EXPECT_EQ(text, "Fri Dec  4 2026");
  FormatTimeText(time, text);
  EXPECT_EQ(text, "09:05:07");

  struct Case {
    ShortRect rect, from, to, expected;
  };
  // Rectangles are top, left, bottom, right, and each axis scales on its own. In the first case
  // the height doubles and the width halves, so top 10 becomes 20 and left 10 becomes 5. In the
  // last, 3 * 3 / 10 = 0.9 gives 0 and 7 * 3 / 10 = 2.1 gives 2.
  const Case cases[] = {
      {{10, 10, 20, 20}, {0, 0, 100, 100}, {0, 0, 200, 50}, {20, 5, 40, 10}},
      {{10, 10, 20, 20}, {0, 0, 100, 0}, {5, 5, 205, 5}, {25, 15, 45, 25}},  // no width: distances kept
      {{3, 3, 7, 7}, {0, 0, 10, 10}, {0, 0, 3, 3}, {0, 0, 2, 2}},            // truncated
  };
  for (const Case& c : cases) EXPECT_EQ(MapShortRectBetween(c.rect, c.from, c.to), c.expected);
  // A text differs from a longer one that begins with it; a difference in case alone does not
  // count.
  EXPECT_TRUE(CountedStringsDifferNoCase(CountedString("Photo"), CountedString("Photos")));
  EXPECT_FALSE(CountedStringsDifferNoCase(CountedString("Photo"), CountedString("pHOTO")));
  EXPECT_FAILURE(kUnimplemented, DrawTextInShortRectStyled("x", 1, {0, 0, 10, 10}, -1, false, false, false));
}

}  // namespace
