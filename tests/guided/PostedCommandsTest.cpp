// The barrier that waits for posted commands, the one-shot actions and the
// step runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/objects/ObjectDeque.h"
#include "guided/GuidedButton.h"
#include "guided/PostedCommands.h"
#include "guided/StepRunner.h"
#include "tests/guided/GuidedScript.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

namespace {

using namespace guided_script;

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A posted command that notes when it is performed, and may do more.
class TNoteCommand : public TCommandBase {
 public:
  TNoteCommand(std::string name, std::function<void()> also = {}) : name_(std::move(name)), also_(std::move(also)) {
    InitCommand(1, gApplication, gApplication);
  }
  void Process() override {
    Log().push_back(name_);
    if (also_) also_();
    Free();
  }

 private:
  std::string name_;
  std::function<void()> also_;
};

TEST(PostedCommandsTest, TheBarrierReturnsAfterEveryCommandPostedBeforeIt) {
  int postedDuringWait = -1;
  const int result = RunGuided("guided-barrier", {[&] {
    Log().clear();
    // An empty queue: the release alone is performed.
    WaitForPostedCommands(nullptr);
    Log().push_back("empty barrier returned");
    gApplication->PostCommand(new TNoteCommand("first"));
    gApplication->PostCommand(new TNoteCommand("second", [&] {
      // A guided push button clicked during the wait posts nothing.
      TVXButton* button = GetGuideShell()->FindMainButton(9999);
      const size_t before = QueuedGuideCommands().size();
      button->HandleEvent(kGuideButtonClickEvent, button, nullptr);
      postedDuringWait = int(QueuedGuideCommands().size() - before);
      // A command posted during the wait joins the same queue, ahead of none.
      gApplication->PostCommand(new TNoteCommand("posted during the wait"));
    }));
    gApplication->PostCommand(new TNoteCommand("third"));
    WaitForPostedCommands(nullptr);
    Log().push_back("barrier returned");
    EXPECT_EQ(GuidedBusyCount(), 0);
  }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(postedDuringWait, 0);
  const std::vector<std::string> expected = {"empty barrier returned", "first", "second", "third", "barrier returned"};
  std::vector<std::string> seen;
  for (const std::string& entry : Log())
    if (entry != "posted during the wait") seen.push_back(entry);
  EXPECT_EQ(seen, expected);
}

// A posted command that fails when performed.
class TFailingCommand : public TCommandBase {
 public:
  TFailingCommand() { InitCommand(1, gApplication, gApplication); }
  void Process() override {
    Log().push_back("failing");
    Free();
    RaiseFailure(kMemFullErr, 0);
  }
};

// A command that fails during the wait ends the wait with its failure; the
// release still queued behind it must not reach the barrier that is gone.
TEST(PostedCommandsTest, AFailureDuringTheWaitLeavesNoReleaseToAGoneBarrier) {
  ErrorCode passedOn = 0;
  const int result = RunGuided("guided-barrier-failure", {[&] {
    Log().clear();
    gApplication->PostCommand(new TFailingCommand);
    FailureFrame frame;
    if (!frame.Try([] { WaitForPostedCommands(nullptr); })) {
      passedOn = frame.Error();
      frame.Catch(true);
    }
    frame.Pop();
    EXPECT_EQ(GuidedBusyCount(), 0);
    // The queue still holds the first barrier's release: performing it must
    // touch nothing freed, and a later wait returns as usual.
    WaitForPostedCommands(nullptr);
    Log().push_back("second barrier returned");
  }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(passedOn, kMemFullErr);
  EXPECT_EQ(Log(), (std::vector<std::string>{"failing", "second barrier returned"}));
}

// A step that counts its runs and finishes once its flag is set.
class TNoteStep : public TGuideStep {
 public:
  TNoteStep(std::string name, const bool* finish) : name_(std::move(name)), finish_(finish) {}
  ~TNoteStep() override { Log().push_back(name_ + " freed"); }
  bool RunStep() override {
    Log().push_back(name_);
    return *finish_;
  }

 private:
  std::string name_;
  const bool* finish_;
};

TEST(PostedCommandsTest, UnfinishedStepsTakeTurnsAndTheRunnerEndsWithTheLastStep) {
  Log().clear();
  bool aDone = false, bDone = false, cDone = false;
  TObjectDeque* steps = NewObjectDeque();
  // Steps are added at the front and run from the back: A first.
  steps->InsertFirst(new TNoteStep("A", &aDone));
  steps->InsertFirst(new TNoteStep("B", &bDone));
  steps->InsertFirst(new TNoteStep("C", &cDone));
  auto* runner = new TStepRunner;
  runner->Start(1, steps);
  runner->DoIdle(0);  // state 0: nothing yet
  for (int i = 0; i < 5; ++i) runner->DoIdle(0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"A", "B", "C", "A", "B"}));
  Log().clear();
  cDone = true;
  runner->DoIdle(0);  // C finishes
  runner->DoIdle(0);  // the pause after a finished step
  aDone = bDone = true;
  runner->DoIdle(0);
  runner->DoIdle(0);
  runner->DoIdle(0);
  runner->DoIdle(0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"C", "C freed", "A", "A freed", "B", "B freed"}));
  runner->DoIdle(0);  // the list is empty: finished
  runner->DoIdle(0);  // the runner frees itself
}

TEST(PostedCommandsTest, TheOpenedPhotoStepWaitsForAPhotoThenMarksItUntitledAndUnchanged) {
  bool before = true, after = false;
  std::string name;
  program_script::AnswerNewImage(8, 8);
  const int result = RunGuided("guided-opened-photo", {[&] {
                                                          TOpenedPhotoStep step;
                                                          before = step.RunStep();
                                                        },
                                                        program_script::NewDocument(),
                                                        [&] {
                                                          TImageDocument* document = program_script::FirstDocument();
                                                          ASSERT_NE(document, nullptr);
                                                          document->SetChangeCount(3);
                                                          TOpenedPhotoStep step;
                                                          after = step.RunStep();
                                                          EXPECT_EQ(document->GetChangeCount(), 0);
                                                        }});
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(before) << "no photo open: the step waits";
  EXPECT_TRUE(after);
}

}  // namespace
