/*
 * Exercises the counter behind progress suspension: scoped objects raise it and lower it again,
 * both at the end of their block and when a raised failure leaves it, and a stray resume leaves it
 * at zero.
 */
#include <gtest/gtest.h>

#include "tests/support/FailureTesting.h"
#include "toolbox/Progress.h"

namespace {

TEST(ProgressSuspensionTest, NestsAndIsUndoneByAPassingFailure) {
  ASSERT_EQ(ProgressSuspensionCount(), 0);
  {
    TProgressSuspension outer;
    {
      TProgressSuspension inner;
      EXPECT_EQ(ProgressSuspensionCount(), 2);
    }
    EXPECT_TRUE(IsProgressSuspended());
  }
  EXPECT_FALSE(IsProgressSuspended());
  EXPECT_FAILURE(-108, {
    TProgressSuspension suspension;
    RaiseFailure(-108, 0);
  });
  EXPECT_EQ(ProgressSuspensionCount(), 0);
  // A resume without a suspension does not leave progress suspended for good.
  ResumeProgress();
  EXPECT_EQ(ProgressSuspensionCount(), 0);
  SuspendProgress();
  EXPECT_TRUE(IsProgressSuspended());
  ResumeProgress();
  EXPECT_FALSE(IsProgressSuspended());
}

}  // namespace
