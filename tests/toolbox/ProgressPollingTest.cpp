/*
 * Checks how polling during long work turns the busy cursor, notices a cancel, interrupts
 * background work and beeps at the end. The fixture puts its own callbacks in place of the
 * progress services and runs on a virtual clock, so a test sets flags, injects mouse input,
 * advances the ticks and polls. A cancel reaches the caller as a raised failure, which the tests
 * catch and inspect. Timing is counted from earlier polls, so the order of polls and clock steps
 * is part of each test.
 */
#include <gtest/gtest.h>

#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/PortServices.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ProgressServices.h"

namespace {

// Intervals are counted in ticks, so 30 ticks move the virtual clock by 480 ms.
constexpr DWORD kTickMs = 16;

class ProgressPollingTest : public ::testing::Test {
 protected:
  // The current services are saved before they are replaced. The service is initialised last, when
  // the callbacks, the clock and the input state are already in place.
  void SetUp() override {
    savedProgress_ = GetProgressServices();
    savedBeep_ = DrawingPortServices().messageBeep;
    ProgressServices& services = GetProgressServices() = ProgressServices{};
    // The callbacks read the fixture's fields at each call, so a test can change a flag between
    // polls. They hold a pointer to the fixture and must be removed before it is destroyed.
    services.checkUserAbortKey = [this] { return escapeHeld; };
    services.inModalState = [this] { return modal; };
    services.advanceBusyCursor = [this] { ++cursorTurns; };
    services.beepWhenDone = [this] { return beepPreference; };
    DrawingPortServices().messageBeep = [this] { ++beeps; };
    UseVirtualClock(true);
    // The clock starts well above zero because a busy timer start of 0 is what a closed period
    // reports.
    SetVirtualClock(1000 * kTickMs);
    ResetInputState();
    InitProgressService();
  }
  void TearDown() override {
    // Closes a period the test left open while the replaced callbacks are still installed, so that
    // any beep is counted and not sounded.
    EndLongOperation();
    ResetInputState();
    UseVirtualClock(false);
    GetProgressServices() = savedProgress_;
    DrawingPortServices().messageBeep = savedBeep_;
    InitProgressService();
  }

  static void AdvanceTicks(DWORD ticks) { AdvanceVirtualClock(ticks * kTickMs); }
  // Returns the raised failure as a value, so a test can go on after a cancel.
  static CaughtFailure Poll(bool cancelAllowed = true) {
    return CatchAnyFailure([&] { PollEventsAndCheckCancel(cancelAllowed); });
  }

  bool escapeHeld = false;
  bool modal = false;
  bool beepPreference = false;
  int cursorTurns = 0;
  int beeps = 0;

 private:
  ProgressServices savedProgress_;
  std::function<void()> savedBeep_;
};

// The polls fall at ticks 0, 4, 9 and 10, and the cursor turns at 0 and 10. Later polls at 20 and
// 30 show the slower cancel check, since only the one at 30 sees the key.
TEST_F(ProgressPollingTest, RefreshesEveryTenTicksAndChecksForCancelEveryThirty) {
  Poll();
  AdvanceTicks(4);
  Poll();
  AdvanceTicks(5);
  Poll();
  EXPECT_EQ(cursorTurns, 1);  // three polls within 9 ticks
  EXPECT_TRUE(IsBusyPeriodOpen());
  AdvanceTicks(1);
  Poll();
  EXPECT_EQ(cursorTurns, 2);

  // Escape is seen at the next cancel check only, 30 ticks after the first.
  escapeHeld = true;
  AdvanceTicks(10);
  EXPECT_FALSE(Poll().raised);
  AdvanceTicks(10);
  const CaughtFailure cancel = Poll();
  EXPECT_TRUE(cancel.raised);
  // A user's cancel carries neither an error nor a message, which tells it apart from a real
  // failure.
  EXPECT_EQ(cancel.error, 0);
  EXPECT_EQ(cancel.message, 0u);
  EXPECT_FALSE(IsBusyPeriodOpen());
  EXPECT_EQ(BusyTimerStart(), 0u);
}

TEST_F(ProgressPollingTest, EscapeCancelsOnlyWhereCancelIsAllowedAndNotBlocked) {
  escapeHeld = true;
  EXPECT_FALSE(Poll(false).raised);  // the caller does not allow it
  {
    // Enough ticks pass for a check to be due, so only the guard can keep the held key from
    // cancelling.
    TCancelBlocker blocker;
    AdvanceTicks(30);
    EXPECT_FALSE(Poll().raised);
    EXPECT_FALSE(PollAndReportCancel());
  }
  {
    TEventPollBlocker blocker;
    AdvanceTicks(30);
    EXPECT_FALSE(Poll().raised);
  }
  // The check is due again as soon as the guards have ended.
  EXPECT_TRUE(Poll().raised);
  // This variant returns true for a cancel instead of raising a failure.
  EXPECT_TRUE(PollAndReportCancel());
  // A failure on the way out of a blocked poll undoes the guard as well.
  EXPECT_FAILURE(-108, {
    TCancelBlocker blocker;
    RaiseFailure(-108, 0);
  });
  AdvanceTicks(30);
  // A guard left in force by the failure would make this false.
  EXPECT_TRUE(PollAndReportCancel());
}

TEST_F(ProgressPollingTest, TheCancelButtonCancelsInAModalStateWhenReleasedInside) {
  modal = true;
  std::vector<bool> highlights;
  // The rectangle is top, left, bottom, right, while the mouse takes x and y, so 230, 110 lies
  // inside the button. The callback releases the mouse button itself, because nothing else in the
  // test can do so while the poll is running.
  ShowCancelableProgressDisplay(ShortRect{100, 200, 120, 260}, [&](bool on) {
    highlights.push_back(on);
    if (on) InjectMouseButton(VK_LBUTTON, false);  // released while highlighted
  });
  escapeHeld = true;
  InjectMouseMove(10, 10);
  EXPECT_TRUE(Poll().raised);  // the abort key in a modal state
  escapeHeld = false;
  InjectMouseMove(230, 110);
  InjectMouseButton(VK_LBUTTON, true);
  AdvanceTicks(30);
  EXPECT_TRUE(Poll().raised);
  // The button is highlighted once and then restored before the cancel is raised.
  EXPECT_EQ(highlights, (std::vector<bool>{true, false}));

  // A press outside the button does nothing.
  InjectMouseMove(10, 10);
  InjectMouseButton(VK_LBUTTON, true);
  AdvanceTicks(30);
  EXPECT_FALSE(Poll().raised);
  InjectMouseButton(VK_LBUTTON, false);
  HideCancelableProgressDisplay();
}

TEST_F(ProgressPollingTest, BeepsAtTheEndOfALongBusyPeriodOnlyWhenAsked) {
  struct Case {
    DWORD ticks;
    bool preference;
    bool background;
    int beeps;
  };
  // The limit is inclusive: 480 ticks beep and 479 do not. A long period gives four beeps, but
  // none if the preference is off or the work ran in the background.
  const Case cases[] = {
      {500, true, false, 4}, {480, true, false, 4}, {479, true, false, 0},
      {500, false, false, 0}, {500, true, true, 0},
  };
  for (const Case& c : cases) {
    beeps = 0;
    beepPreference = c.preference;
    {
      TBackgroundPolling background;
      // The guard is created for every case, so the foreground cases end background polling before
      // the first poll.
      if (!c.background) EndBackgroundPolling();
      Poll(false);  // opens the busy period and starts its timer
      AdvanceTicks(c.ticks);
      EndLongOperation();
    }
    EXPECT_EQ(beeps, c.beeps) << c.ticks << " ticks, preference " << c.preference << ", background "
                              << c.background;
    EXPECT_FALSE(IsBusyPeriodOpen());
  }
  // A period whose timer never ran does not beep.
  beeps = 0;
  AdvanceTicks(600);
  EndLongOperation();
  EXPECT_EQ(beeps, 0);
}

// The mouse button is held from the start, and the move of 10 pixels after the first poll is what
// interrupts the work.
TEST_F(ProgressPollingTest, MovingTheHeldMouseInterruptsBackgroundWork) {
  InjectMouseMove(50, 50);
  InjectMouseButton(VK_LBUTTON, true);
  {
    TBackgroundPolling background;
    EXPECT_FALSE(Poll().raised);
    InjectMouseMove(60, 50);
    {
      TCancelBlocker blocker;
      AdvanceTicks(10);
      EXPECT_FALSE(Poll().raised);  // only marked pending
    }
    // No ticks pass after the blocked poll, so it is the pending interruption that is raised here.
    // It has an error of its own, unlike a user's cancel.
    const CaughtFailure interrupted = Poll();
    EXPECT_TRUE(interrupted.raised);
    EXPECT_EQ(interrupted.error, kBackgroundInterruptedError);
    EXPECT_EQ(cursorTurns, 0);  // no busy cursor in the background
  }
  EXPECT_FALSE(IsBusyPeriodOpen());
}

TEST_F(ProgressPollingTest, DragsFailOnceTheMouseLeavesOrTheButtonIsUp) {
  EXPECT_FALSE(CatchAnyFailure([] { FailUnlessMouseStillInRect(); }).raised);  // not tracking
  SetMouseTrackingRect(ShortRect{0, 0, 100, 100});
  InjectMouseMove(50, 50);
  InjectMouseButton(VK_LBUTTON, true);
  EXPECT_FALSE(CatchAnyFailure([] { FailUnlessMouseStillInRect(); }).raised);
  InjectMouseMove(150, 50);
  const CaughtFailure left = CatchAnyFailure([] { FailUnlessMouseStillInRect(); });
  EXPECT_TRUE(left.raised);
  EXPECT_EQ(left.error, 0);
  // The mouse is back inside, so this time only the released button can cause the failure.
  InjectMouseMove(50, 50);
  InjectMouseButton(VK_LBUTTON, false);
  EXPECT_TRUE(CatchAnyFailure([] { FailUnlessMouseStillInRect(); }).raised);
  // An empty rectangle ends the tracking, so later tests do not start with it on.
  SetMouseTrackingRect(ShortRect{});
}

TEST_F(ProgressPollingTest, DocumentLoopsStopWhenTheHeldMouseMoves) {
  InjectMouseMove(20, 20);
  InjectMouseButton(VK_LBUTTON, true);
  MouseSnapshot snapshot;
  // The snapshot records the held button, and the later move of 5 pixels is judged against it.
  SaveMouseSnapshot(snapshot);
  EXPECT_TRUE(snapshot.buttonDown);
  InjectMouseMove(25, 20);
  EXPECT_FALSE(PollDocumentEvents(snapshot));  // not 30 ticks yet
  AdvanceTicks(30);
  EXPECT_TRUE(PollDocumentEvents(snapshot));
  // No time passes between these two calls, so the second result does not depend on a new check
  // being due.
  EXPECT_TRUE(PollDocumentEvents(snapshot));  // stays cancelled
  InjectMouseButton(VK_LBUTTON, false);
}

}  // namespace
