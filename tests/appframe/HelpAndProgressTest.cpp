// Help requests as the help program receives them, and the progress service
// as the application frame connects it: the unit's start-up, the uncancellable
// preferences load, the abort key and the idle tick's end of a busy period.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/application/BusyCursorSource.h"
#include "framework/prefs/PreferencesFile.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/shell32/WinHelp.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowManager.h"
#include "appframe/Alerts.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/Help.h"
#include "appframe/IdleTick.h"
#include "appframe/ModalDialog.h"
#include "appframe/ProgramEntry.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/AppFrameProgressServices.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/UserAbortKey.h"
#include "tests/appframe/FreshProgramSettings.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/ContextHelp.h"
#include "toolbox/CursorState.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ProgressServices.h"

namespace {

// ShowHelp is called directly with a null window, so each logged request must name the frame's
// window as owner. A context request for topic 0 is sent on as HELP_CONTENTS, while topic 1213
// goes through unchanged; the data is passed on as given in both cases.
TEST(ShowHelpTest, TopicZeroOpensTheContentsAndEveryRequestEndsContextHelp) {
  EXPECT_EQ(HelpFilePath(), ProgramFolder() + "LUMICRFT.HLP");
  HWND savedFrame = AppFrameState().frameWindow;
  // The handle is a bare number with no window behind it; the test only compares it with the
  // logged owner, and the real frame handle goes back at the end.
  HWND frame = reinterpret_cast<HWND>(uintptr_t(0x5150));
  AppFrameState().frameWindow = frame;
  struct Case {
    UINT command;
    UINT_PTR data;
    UINT sentCommand;
  };
  const Case cases[] = {
      {HELP_CONTEXT, 0, HELP_CONTENTS},
      {HELP_CONTEXT, 1213, HELP_CONTEXT},
      {HELP_CONTENTS, 0, HELP_CONTENTS},
      {HELP_PARTIALKEY, reinterpret_cast<UINT_PTR>(""), HELP_PARTIALKEY},
  };
  for (const Case& c : cases) {
    // Emptying the log for each case lets the size check and index 0 speak of that case's request
    // alone.
    ClearWinHelpRequests();
    SetContextHelpMode(true);
    EXPECT_TRUE(ShowHelp(nullptr, c.command, c.data));  // the mode that was on
    EXPECT_FALSE(IsContextHelpMode());
    ASSERT_EQ(WinHelpRequests().size(), 1u);
    const WinHelpRequest& sent = WinHelpRequests()[0];
    EXPECT_EQ(sent.owner, frame);
    EXPECT_EQ(sent.helpFile, HelpFilePath());
    EXPECT_EQ(sent.command, c.sentCommand);
    EXPECT_EQ(sent.data, c.data);
  }
  // The last case has already switched context help off, so the same call now answers false. It
  // logs a request as well, which the final clearing removes.
  EXPECT_FALSE(ShowHelp(nullptr, HELP_CONTENTS, 0));
  AppFrameState().frameWindow = savedFrame;
  ClearWinHelpRequests();
}

TEST(ShowHelpTest, TheFrameRoutesHelpCommandsAndQuitsHelpWhenDestroyed) {
  TestProgramRun run("help-run");
  ClearWinHelpRequests();
  HWND frame = nullptr;
  EXPECT_EQ(run.Run([&] {
    SetMessageWaitHook([&] {
      SetMessageWaitHook(nullptr);
      // The handle is kept outside the hook because the owners are compared with it after the
      // program has ended.
      frame = GetFrameWindow();
      // The help commands are queued ahead of the quit command, so their requests come first and
      // in this order, with HELP_QUIT as the fourth.
      for (WPARAM command : {8960, 8962, 10258}) PostMessage(frame, WM_COMMAND, command, 0);
      PostMessage(frame, WM_COMMAND, kQuitAppCommand, 0);
      return true;
    });
    ProgramMain();
  }),
            0);

  const std::vector<WinHelpRequest>& sent = WinHelpRequests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].command, HELP_PARTIALKEY);
  EXPECT_EQ(sent[0].key, "");
  EXPECT_EQ(sent[0].helpFile, HelpFilePath());
  EXPECT_EQ(sent[1].command, HELP_CONTENTS);
  EXPECT_EQ(sent[1].helpFile, "WINHELP.HLP");
  EXPECT_EQ(sent[2].command, HELP_CONTENTS);
  EXPECT_EQ(sent[2].helpFile, HelpFilePath());
  EXPECT_EQ(sent[3].command, HELP_QUIT);
  for (const WinHelpRequest& request : sent) EXPECT_EQ(request.owner, frame);
  ClearWinHelpRequests();
}

// The private members copy the service tables while the fixture is constructed, which is before
// SetUp installs the frame's services. TearDown can therefore undo both the installation and
// whatever functions a test put in.
class AppFrameProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    MakeBusyCursorSource();
    InstallProgressServices();
    // A program run by an earlier test may have left a busy period open.
    InitProgressService();
    // Whether the frame is the active application depends on earlier tests.
    GetProgressServices().applicationActive = [] { return true; };
  }
  void TearDown() override {
    EndLongOperation();
    ResetInputState();
    GetProgressServices() = progress_;
    GetPreferencesServices() = preferences_;
    GetModalDialogServices() = modal_;
    // Print services start empty again, which drops a test's functions that refer to its own local
    // variables.
    GetPrintAbortServices() = PrintAbortServices{};
    GetAlertServices() = alerts_;
    GetEngineServiceHooks() = engine_;
    delete GetBusyCursorSource();
    InitProgressService();
  }

 private:
  ProgressServices progress_ = GetProgressServices();
  PreferencesServices preferences_ = GetPreferencesServices();
  ModalDialogServices modal_ = GetModalDialogServices();
  AlertServices alerts_ = GetAlertServices();
  EngineServiceHooks engine_ = GetEngineServiceHooks();
};

// The escape key stays down for the whole test. Between the begin and end calls the poll must not
// report it, and afterwards the same press is reported again: suspending hides the key without
// using it up.
TEST_F(AppFrameProgressTest, ThePreferencesLoadStartsTheUnitAndCannotBeCancelled) {
  InjectKey(VK_ESCAPE, true);
  EXPECT_TRUE(CheckUserAbortKey());
  GetPreferencesServices().beginUncancellable();
  EXPECT_EQ(CursorRingCount(GetBusyCursorSource()->Ring()), 1);  // the unit's start-up
  EXPECT_TRUE(IsProgressSuspended());
  EXPECT_FALSE(PollAndReportCancel());
  // The load's own poll is called here with the key still down, the state in which a poll outside
  // the load reports a cancel.
  GetPreferencesServices().pollProgress();
  GetPreferencesServices().endUncancellable();
  EXPECT_FALSE(IsProgressSuspended());
  EXPECT_TRUE(PollAndReportCancel());
  InjectKey(VK_ESCAPE, false);
}

TEST_F(AppFrameProgressTest, TheAbortKeyIsOffInAModalStateAndFollowsAnOpenPrintJob) {
  InjectKey(VK_ESCAPE, true);
  SetFileDialogOpen(true);
  EXPECT_FALSE(CheckUserAbortKey());
  SetFileDialogOpen(false);
  bool cancelled = false;
  // While a print job is open the answer comes from printCancelled alone: with escape still down
  // it is false until the flag is set.
  GetPrintAbortServices().printJobOpen = [] { return true; };
  // The flag is captured by reference, so changing it below changes the answer without installing
  // the function again.
  GetPrintAbortServices().printCancelled = [&] { return cancelled; };
  EXPECT_FALSE(CheckUserAbortKey());
  cancelled = true;
  EXPECT_TRUE(CheckUserAbortKey());
  InjectKey(VK_ESCAPE, false);
}

// Drawing that polls in the background stops at the next key also while a
// dialog runs (a preview under its dialog); only an outside call keeps the
// poll from taking events.
TEST_F(AppFrameProgressTest, ADrawingPollStopsAtAKeyUnderADialogButNotInAnOutsideCall) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "TestKeyTarget";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "TestKeyTarget", "", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // The focus gives the injected key a window to go to.
  SetFocus(window);
  // Polls once in the background with a key just pressed, and answers the error of the failure
  // raised, or -1 when the poll returned normally. The key is released and the queue emptied
  // before returning, so the second run does not meet events of the first.
  const auto pollAfterKey = [] {
    TBackgroundPolling polling;
    InjectKey('A', true);
    const CaughtFailure caught = CatchAnyFailure([] { PollEventsAndCheckCancel(true); });
    InjectKey('A', false);
    ClearMessageQueue();
    EndLongOperation();
    return caught.raised ? caught.error : ErrorCode(-1);
  };
  const bool wasOpen = SetFileDialogOpen(true);  // a modal state of the application frame
  ASSERT_TRUE(InModalState());
  EXPECT_EQ(pollAfterKey(), kBackgroundInterruptedError);
  // False enters the outside call and true leaves it, so the poll between the two runs inside the
  // call and must raise nothing.
  BracketExternalCall(false);
  EXPECT_EQ(pollAfterKey(), ErrorCode(-1)) << "the poll took a key inside an outside call";
  BracketExternalCall(true);
  SetFileDialogOpen(wasOpen);
  DestroyWindow(window);
}

TEST_F(AppFrameProgressTest, TheIdleTickEndsTheBusyPeriod) {
  // One poll is enough to open a busy period, which the tick then has to close.
  PollEventsAndCheckCancel(false);
  EXPECT_TRUE(IsBusyPeriodOpen());
  IdleTick();
  EXPECT_FALSE(IsBusyPeriodOpen());
}

TEST_F(AppFrameProgressTest, AlertsEndTheBusyPeriodAndConfirmationsOnlyStopItsTimer) {
  UseVirtualClock(true);
  PollEventsAndCheckCancel(false);
  EXPECT_NE(BusyTimerStart(), 0u);
  // The replaced alert answers 1 at once, so the confirmation returns without a failure and
  // without showing anything.
  GetEngineServiceHooks().showAlertChecked = [](int16_t) { return 1; };
  ConfirmWithAlertOrFail(1201);
  EXPECT_TRUE(IsBusyPeriodOpen());
  EXPECT_EQ(BusyTimerStart(), 0u);  // the alert's time does not count
  // The period stayed open with its timer start at 0; once the clock has moved on, the next poll
  // gives the timer a new start.
  AdvanceVirtualClock(10 * 16);
  PollEventsAndCheckCancel(false);
  EXPECT_NE(BusyTimerStart(), 0u);
  // Unlike the confirmation, this service closes the period itself and brings the arrow cursor
  // back.
  GetAlertServices().endBusyPeriod();
  EXPECT_FALSE(IsBusyPeriodOpen());
  EXPECT_EQ(LastCursorId(), kArrowCursorId);
  UseVirtualClock(false);
}

}  // namespace
