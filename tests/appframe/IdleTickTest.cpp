/*
 * Checks what one idle tick does with a real application object: it runs the posted commands,
 * marks the menu set-up as pending and then gives the idle handlers their pass. Commands write
 * their names to a list and a handler records its phases, so the tests can read both the order and
 * the absence of work. The last test sends menu commands to a target that fails, to see which
 * failures reach the user.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/Command.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowTypes.h"
#include "appframe/CommandEntry.h"
#include "appframe/IdleTick.h"
#include "appframe/MessageLoop.h"
#include "toolbox/Failure.h"

namespace {

// Points at the running test's list between SetUp and TearDown, and is null otherwise; a command
// may run only in that time.
std::vector<std::string>* gRan = nullptr;

class NamedCommand : public TUndoableCommand {
 public:
  NamedCommand(std::string name, int8_t priority) : name_(std::move(name)) {
    InitUndoableCommand(1000, gApplication, false, false, nullptr);
    SetPriority(priority);
  }
  void DoIt() override { gRan->push_back(name_); }

 private:
  std::string name_;
};

class IdleCounter : public THandlerNode {
 public:
  IdleCounter() { SetIdleFrequency(0); }
  bool DoIdle(int phase) override {
    phases.push_back(phase);
    return false;
  }
  std::vector<int> phases;
};

// The counter belongs to the fixture, so TearDown takes it out of the application's idle handlers
// before freeing the application.
class IdleTickTest : public testing::Test {
 protected:
  void SetUp() override {
    gRan = &ran;
    app = new TApplication;
    app->Init(FourCC("VXUT"));
    app->InstallIdleHandler(&counter, true);
    ResetInputState();
    ClearMouseButtonState();
  }
  void TearDown() override {
    app->InstallIdleHandler(&counter, false);
    app->Free();
    ResetInputState();
    SetErrorAlertPending(false);
    gRan = nullptr;
  }
  std::vector<std::string> ran;
  IdleCounter counter;
  TApplication* app = nullptr;
};

TEST_F(IdleTickTest, RunsPendingCommandsInOrderThenTheIdlePass) {
  app->PostCommand(new NamedCommand("a", 64));
  app->PostCommand(new NamedCommand("b", 64));
  // Posted last but run first: priority 0 goes ahead of 64, and commands of equal priority keep
  // their posting order.
  app->PostCommand(new NamedCommand("urgent", 0));
  gMenuSetupPending = 0;
  IdleTick();
  EXPECT_EQ(ran, (std::vector<std::string>{"urgent", "a", "b"}));
  EXPECT_EQ(gMenuSetupPending, 1);
  IdleTick();
  // The first pass after input gets phase 0, later ones 1.
  EXPECT_EQ(counter.phases, (std::vector<int>{0, 1}));
  EXPECT_FALSE(InsideIdleTick());
}

TEST_F(IdleTickTest, HeldOffWhileButtonDownCapturedOrAlertUp) {
  app->PostCommand(new NamedCommand("waits", 64));
  InjectMouseButton(VK_LBUTTON, true);
  IdleTick();
  InjectMouseButton(VK_LBUTTON, false);
  // Clears the button state so that the capture alone holds off the next tick.
  ResetInputState();

  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "IdleCaptureWindow";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "IdleCaptureWindow", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50,
                               nullptr, nullptr, nullptr, nullptr);
  SetCapture(window);
  IdleTick();
  ReleaseCapture();
  DestroyWindow(window);

  SetErrorAlertPending(true);
  IdleTick();
  SetErrorAlertPending(false);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(counter.phases.empty());

  // With every obstacle gone the same command runs, so the earlier ticks had kept it waiting and
  // not dropped it.
  IdleTick();
  EXPECT_EQ(ran, (std::vector<std::string>{"waits"}));
}

class FailingTarget : public THandlerNode {
 public:
  ErrorCode error = 0;
  int32_t DoMenuCommand(CommandNumber) override { RaiseFailure(error, 0); }
};

TEST_F(IdleTickTest, MenuCommandFailuresAreShownOnceAndCancelsNotAtAll) {
  int alerts = 0;
  GetApplicationServices().showAlert = [&](int16_t, const std::array<std::string, 4>&) { ++alerts; };
  FailingTarget target;
  target.SetNextHandler(app);
  app->SetTarget(&target);
  // Error 0 is still raised as a failure, but it counts as a silent cancel, so no alert is shown;
  // -108 below shows exactly one.
  target.error = 0;
  EXPECT_EQ(MenuCommandEntry(1015), 0);
  EXPECT_EQ(alerts, 0);
  // The set-up pass after each command hands the target back to the application.
  EXPECT_EQ(app->GetTarget(), app);
  app->SetTarget(&target);
  target.error = -108;
  EXPECT_EQ(MenuCommandEntry(1015), 0);
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(CurrentCommandNumber(), 0);
  // The target is a local variable, so the application must not keep a pointer to it until
  // TearDown.
  app->SetTarget(nullptr);
  GetApplicationServices() = ApplicationServices{};
}

}  // namespace
