/*
 * Drives the command machinery through a real TApplication: draining the queue, performing,
 * undoing, redoing and committing commands, and what becomes of a clipboard view along the way.
 * Most tests use LoggingCommand objects, whose methods append a verb and a name to the fixture's
 * log, so a test can compare the order of calls and of destruction. The log is reached through a
 * global pointer that is valid only between SetUp and TearDown. Commands are handed to the
 * application and not deleted by the tests, and both undo and redo are requested with
 * kUndoCommand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/commands/Command.h"
#include "framework/commands/CommandHandler.h"
#include "tests/support/FailureTesting.h"

namespace {

// Points at the running fixture's log and is null between tests. LoggingCommand dereferences it
// unchecked, so every such command must be destroyed before TearDown clears it.
std::vector<std::string>* gLog = nullptr;

class LoggingCommand : public TUndoableCommand {
 public:
  LoggingCommand(std::string name, bool canUndo, bool causesChange, THandlerNode* context)
      : name_(std::move(name)) {
    InitUndoableCommand(1000, context, canUndo, causesChange, nullptr);
  }
  // Destruction is logged separately from Commit, so a test can tell a command that was merely
  // freed from one that was committed first.
  ~LoggingCommand() override { gLog->push_back("free " + name_); }
  void DoIt() override { gLog->push_back("do " + name_); }
  void UndoIt() override {
    gLog->push_back("undo " + name_);
    // The log line is written before the failure is raised, so a failed undo still leaves its
    // "undo" entry.
    if (failUndo) RaiseFailure(-108, 0);
  }
  void RedoIt() override { gLog->push_back("redo " + name_); }
  void Commit() override { gLog->push_back("commit " + name_); }
  bool failUndo = false;

 private:
  std::string name_;
};

class CommandTest : public testing::Test {
 protected:
  void SetUp() override {
    gLog = &log;
    app = new TApplication;
    gApplication = app;
  }
  void TearDown() override {
    // The application goes first, while both globals are still set, because a command it still
    // holds logs from its destructor.
    app->Free();
    gApplication = nullptr;
    gLog = nullptr;
  }
  std::vector<std::string> log;
  TApplication* app = nullptr;
};

TEST_F(CommandTest, LowestPriorityRunsFirstAndEqualPrioritiesInPostingOrder) {
  auto* first = new LoggingCommand("first", false, false, app);
  auto* second = new LoggingCommand("second", false, false, app);
  auto* third = new LoggingCommand("third", false, false, app);
  first->SetPriority(64);
  // The smallest number is given to the command posted second, so neither posting order nor a
  // largest-first rule could produce the expected sequence.
  second->SetPriority(48);
  third->SetPriority(64);
  app->PostCommand(first);
  app->PostCommand(second);
  app->PostCommand(third);
  EXPECT_EQ(app->ProcessPendingCommands(), 3);
  std::vector<std::string> order;
  // Keeps only lines that begin with "do ", as rfind with position 0 can match only at the start.
  // Entries such as "free second" would otherwise mix into the order.
  for (auto& line : log)
    if (line.rfind("do ", 0) == 0) order.push_back(line);
  EXPECT_EQ(order, (std::vector<std::string>{"do second", "do first", "do third"}));
}

TEST_F(CommandTest, NotReadyCommandStaysQueuedWithoutBlockingOthers) {
  auto* waiting = new LoggingCommand("waiting", false, false, app);
  waiting->SetReady(false);
  auto* later = new LoggingCommand("later", false, false, app);
  app->PostCommand(waiting);
  app->PostCommand(later);
  // The count covers commands that ran, not those looked at: "waiting" is skipped, "later" runs,
  // and the result is 1.
  EXPECT_EQ(app->ProcessPendingCommands(), 1);
  EXPECT_TRUE(app->GetCommandQueue().Contains(waiting));
  // Becoming ready is enough; the command kept its place in the queue and must not be posted a
  // second time.
  waiting->SetReady(true);
  EXPECT_EQ(app->ProcessPendingCommands(), 1);
  EXPECT_TRUE(app->GetCommandQueue().IsEmpty());
}

TEST_F(CommandTest, UndoAndRedoToggleTheLastCommand) {
  auto* cmd = new LoggingCommand("paint", true, true, app);
  app->PerformCommand(cmd);
  EXPECT_EQ(app->GetLastCommand(), cmd);
  EXPECT_TRUE(cmd->IsDone());
  // The same menu command works both ways: it undoes a command that is done and redoes one that is
  // not.
  THandlerNode::HandleMenuCommand(app, kUndoCommand);
  EXPECT_FALSE(cmd->IsDone());
  THandlerNode::HandleMenuCommand(app, kUndoCommand);
  EXPECT_TRUE(cmd->IsDone());
  // No commit or free entry appears, since the command stays the application's last command
  // throughout.
  EXPECT_EQ(log, (std::vector<std::string>{"do paint", "undo paint", "redo paint"}));
}

TEST_F(CommandTest, FailingUndoLeavesTheCommandLastAndDone) {
  auto* cmd = new LoggingCommand("paint", true, true, app);
  app->PerformCommand(cmd);
  cmd->failUndo = true;
  EXPECT_FAILURE(-108, THandlerNode::HandleMenuCommand(app, kUndoCommand));
  // A failed undo must not drop the command or flip its state, otherwise the next kUndoCommand
  // would try to redo something that was never undone.
  EXPECT_EQ(app->GetLastCommand(), cmd);
  EXPECT_TRUE(cmd->IsDone());
}

TEST_F(CommandTest, CommandThatChangesNothingKeepsThePreviousUndoable) {
  auto* paint = new LoggingCommand("paint", true, true, app);
  app->PerformCommand(paint);
  auto* look = new LoggingCommand("look", false, false, app);
  app->PerformCommand(look);  // freed after DoIt, commits nothing
  EXPECT_EQ(app->GetLastCommand(), paint);
  auto* fill = new LoggingCommand("fill", true, true, app);
  app->PerformCommand(fill);  // commits and frees paint
  EXPECT_EQ(app->GetLastCommand(), fill);
  // "commit paint" and "free paint" come before "do fill": the old undoable command is settled
  // before the new one runs. "look" leaves no commit entry and does not disturb paint.
  EXPECT_EQ(log, (std::vector<std::string>{"do paint", "do look", "free look", "commit paint",
                                           "free paint", "do fill"}));
}

TEST_F(CommandTest, FailingDoItForgetsAndFreesTheCommand) {
  struct Failing : LoggingCommand {
    using LoggingCommand::LoggingCommand;
    // Replaces the logging DoIt, so "bad" never gets a "do" entry, but the inherited destructor
    // still records its release.
    void DoIt() override { RaiseFailure(-34, 0); }
  };
  auto* cmd = new Failing("bad", true, true, app);
  EXPECT_FAILURE(-34, app->PerformCommand(cmd));
  // From here cmd points at a freed object, so only the application and the log may be examined.
  EXPECT_EQ(app->GetLastCommand(), nullptr);
  EXPECT_EQ(log.back(), "free bad");
}

TEST_F(CommandTest, UndoOnAnotherHandlerGoesDownTheChain) {
  auto* doc = new TCommandHandler;
  // The command's context is the application, so doc has no last command of its own and the undo
  // request has to travel along this link.
  doc->SetNextHandler(app);
  auto* cmd = new LoggingCommand("paint", true, true, app);  // performed by the application
  app->PerformCommand(cmd);
  THandlerNode::HandleMenuCommand(doc, kUndoCommand);
  EXPECT_FALSE(cmd->IsDone());
  doc->Free();
}

TEST_F(CommandTest, DeferredCallbackRunsOncePerArming) {
  // Being static, the counter can be used by a lambda without captures. It is reset explicitly
  // because it keeps its value if the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  auto* deferred = new TDeferredCallbackCommand;
  deferred->Post(64, [](void*) { ++calls; }, nullptr);
  deferred->Arm();
  // Arming twice before the queue is processed still yields one call, and without a fresh Arm the
  // next pass yields none.
  deferred->Arm();
  app->ProcessPendingCommands();
  EXPECT_EQ(calls, 1);
  app->ProcessPendingCommands();
  EXPECT_EQ(calls, 1);
  deferred->Arm();
  app->ProcessPendingCommands();
  EXPECT_EQ(calls, 2);
  // Unlike a command that is run and then released, this one remains queued after its callback,
  // ready to be armed again; Free is what takes it out.
  EXPECT_TRUE(app->GetCommandQueue().Contains(deferred));
  deferred->Free();
  EXPECT_FALSE(app->GetCommandQueue().Contains(deferred));
}

TEST_F(CommandTest, UndoRedoSwapsTheClipboardView) {
  struct ClipCommand : LoggingCommand {
    using LoggingCommand::LoggingCommand;
    // Reads newView when the command is performed, so the test must set that field before calling
    // PerformCommand.
    void DoIt() override { InstallClipboardView(this, newView); }
    TBaseObject* newView = nullptr;
  };
  TClipboardHandler& clip = GetClipboardHandler();
  auto* oldView = new TBaseObject;
  clip.TakeClipboardView(oldView, app);
  auto* cut = new ClipCommand("cut", true, true, app);
  cut->SetChangesClipboard(true);
  cut->newView = new TBaseObject;
  app->PerformCommand(cut);
  EXPECT_EQ(clip.GetClipboardView(), cut->newView);
  THandlerNode::HandleMenuCommand(app, kUndoCommand);
  EXPECT_EQ(clip.GetClipboardView(), oldView);
  THandlerNode::HandleMenuCommand(app, kUndoCommand);
  EXPECT_EQ(clip.GetClipboardView(), cut->newView);
  app->CommitLastCommand();  // frees the command; the current view stays
  // Calls a method on the view to show that it outlived the command that installed it.
  EXPECT_EQ(clip.GetClipboardView()->GetClassID(), 0u);
  clip.GetClipboardView()->Free();
  // The clipboard handler is shared, so its pointer to the view just freed is cleared before
  // another test can use it.
  clip.TakeClipboardView(nullptr, nullptr);
}

TEST_F(CommandTest, AForeignClipboardCommitsTheCommandThatMadeTheView) {
  struct ClipCommand : LoggingCommand {
    using LoggingCommand::LoggingCommand;
    void DoIt() override { InstallClipboardView(this, newView); }
    TBaseObject* newView = nullptr;
  };
  ClipboardServices& services = GetClipboardServices();
  // The services are changed through a reference to shared state, so a copy is kept and put back
  // at the end for the tests that follow.
  const ClipboardServices saved = services;
  TClipboardHandler& clip = GetClipboardHandler();
  auto* cut = new ClipCommand("cut", true, true, app);
  cut->SetChangesClipboard(true);
  cut->newView = new TBaseObject;
  app->PerformCommand(cut);
  // Another program put something on the clipboard: the view goes, and the
  // cut can no longer be undone (its undo would bring the freed view back).
  services.oleClipboardIsForeign = [] { return true; };
  services.hasImportableData = [] { return false; };
  EXPECT_FALSE(clip.ImportNow());
  EXPECT_EQ(clip.GetClipboardView(), nullptr);
  EXPECT_EQ(app->GetLastCommand(), nullptr);
  // There is no "do cut" entry because ClipCommand's DoIt does not log. The commit has to precede
  // the free.
  EXPECT_EQ(log, (std::vector<std::string>{"commit cut", "free cut"}));
  services = saved;
}

}  // namespace

#include "framework/commands/SwapCallbackCommand.h"

namespace {

TEST_F(CommandTest, SwapCallbackCommandCallsItsCallbackOnUndoAndRedo) {
  static int swaps = 0;
  swaps = 0;
  PostDocumentHelperCommand(2000, app, [](void*) { ++swaps; }, nullptr);
  app->ProcessPendingCommands();
  // Performing the command does not call the callback. The undo and the redo below add one call
  // each, which makes 2.
  EXPECT_EQ(swaps, 0);
  ASSERT_NE(app->GetLastCommand(), nullptr);
  THandlerNode::HandleMenuCommand(app, kUndoCommand);
  THandlerNode::HandleMenuCommand(app, kUndoCommand);
  EXPECT_EQ(swaps, 2);
  CommitAllLastCommands();
  EXPECT_EQ(app->GetLastCommand(), nullptr);
}

}  // namespace
