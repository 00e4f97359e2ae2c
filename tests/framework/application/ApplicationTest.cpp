/*
 * Drives an application object through idle passes, target changes, undo text, quitting and error
 * alerts, then checks command-line parsing and opening, and the clean-up of menu text. The fixture
 * makes a fresh application for each of its tests. Tests replace entries of the shared application
 * services with lambdas that capture locals, so the table has to be reset before the next test
 * uses it. Idle handlers report through a global pointer to the fixture's log, which gives one
 * ordered record across several handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/fuzz/shelllink/ShellLinkBytes.h"
#include "framework/application/Application.h"
#include "framework/application/ApplicationCommandLine.h"
#include "framework/application/ApplicationMenuText.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/Command.h"
#include "platform/kernel/Clock.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"

namespace {

// Points at the running fixture's log and is null between tests, so an IdleNode may be run only
// while an ApplicationTest is set up.
std::vector<std::string>* gIdleLog = nullptr;

// Logs its name and the phase of each pass. Frequency 0 makes it due at every pass, and tests that
// need a wait set another frequency afterwards.
class IdleNode : public THandlerNode {
 public:
  explicit IdleNode(std::string name) : name_(std::move(name)) { SetIdleFrequency(0); }
  bool DoIdle(int phase) override {
    gIdleLog->push_back(name_ + ":" + std::to_string(phase));
    return false;
  }

 private:
  std::string name_;
};

// A behaviour that counts its idle passes; it may say it has no work.
class CountingBehaviour : public TAttachedHandler {
 public:
  explicit CountingBehaviour(uint32_t frequency, bool hasWork = true) : hasWork_(hasWork) {
    SetIdleFrequency(frequency);
  }
  // Changes only the answer about when work is due. DoIdle is left alone, so a behaviour without
  // work is not waited for but still runs when a pass comes.
  uint32_t NextIdleTime() const override { return hasWork_ ? TAttachedHandler::NextIdleTime() : kNeverIdle; }
  bool DoIdle(int) override {
    ++runs;
    return false;
  }
  int runs = 0;

 private:
  bool hasWork_;
};

// Counts the target notifications, which lets a test tell a real change from a repeated one.
class CountingApplication : public TApplication {
 public:
  void TargetChanged() override { ++targetChanges; }
  int targetChanges = 0;
};

class ApplicationTest : public testing::Test {
 protected:
  // The log pointer is set before the application exists, so an idle handler has somewhere to
  // write from the start. The application is made with new because TearDown ends it through Free.
  void SetUp() override {
    gIdleLog = &log;
    app = new CountingApplication;
    app->Init(FourCC("VXUT"));
  }
  // The application is freed while the test's services are still in place; the table is reset only
  // after that.
  void TearDown() override {
    app->Free();
    GetApplicationServices() = ApplicationServices{};
    gIdleLog = nullptr;
  }
  std::vector<std::string> log;
  CountingApplication* app = nullptr;
};

TEST_F(ApplicationTest, IdlePassRunsIdleChainFromHeadThenTargetChain) {
  IdleNode first("first"), second("second"), view("view");
  app->InstallIdleHandler(&first, true);
  app->InstallIdleHandler(&second, true);
  // Linking the view to the application makes a target chain that starts at the view. Installing
  // puts a handler at the head, so the second one installed runs first and the target chain
  // follows the idle chain.
  view.SetNextHandler(app);
  app->SetTarget(&view);
  app->RunIdlePass(0);
  EXPECT_EQ(log, (std::vector<std::string>{"second:0", "first:0", "view:0"}));
  // The view is a local and the application lives until TearDown, so the target is cleared before
  // the view goes out of scope.
  app->SetTarget(nullptr);
}

TEST_F(ApplicationTest, RemovingIdleHandlersKeepsTheRestOfTheChain) {
  IdleNode a("a"), b("b"), c("c"), stranger("stranger");
  // Each node goes in at the head, which makes the chain c, b, a. Taking out b tests a removal
  // from the middle, and taking out c later tests a removal of the head.
  for (IdleNode* node : {&a, &b, &c}) app->InstallIdleHandler(node, true);
  app->InstallIdleHandler(&stranger, false);  // not in the chain: nothing changes
  app->InstallIdleHandler(&b, false);
  app->RunIdlePass(1);
  EXPECT_EQ(log, (std::vector<std::string>{"c:1", "a:1"}));
  app->InstallIdleHandler(&c, false);
  EXPECT_EQ(app->IdleChain(), &a);
}

TEST_F(ApplicationTest, IdleWorkIsDueWhenTheIdlePassWouldRunIt) {
  UseVirtualClock(true);
  // Puts the real clock back when the test ends, since the virtual clock would otherwise stay on
  // for later tests.
  struct RestoreClock {
    ~RestoreClock() { UseVirtualClock(false); }
  } restore;
  // One tick is 16 units of the virtual clock, so atTick(100) sets it to 1600.
  auto atTick = [](uint32_t tick) { SetVirtualClock(DWORD(tick) * 16); };
  atTick(100);
  EXPECT_EQ(app->TicksUntilIdleWork(), kNeverIdle);

  // A behaviour that has never run is run once its frequency has passed
  // since tick 0, and is not due before.
  auto* hourly = new CountingBehaviour(3600);
  app->AttachHandler(hourly);
  // Due at tick 3600 and now at tick 100, which leaves 3500.
  EXPECT_EQ(app->TicksUntilIdleWork(), 3500u);
  atTick(3599);
  EXPECT_EQ(app->TicksUntilIdleWork(), 1u);
  app->RunIdlePass(1);
  EXPECT_EQ(hourly->runs, 0);
  // The limit itself counts as due: with exactly 3600 ticks passed the wait is 0 and the pass runs
  // the behaviour. Its next run is then counted from this tick, giving 3600 again.
  atTick(3600);
  EXPECT_EQ(app->TicksUntilIdleWork(), 0u);
  app->RunIdlePass(1);
  EXPECT_EQ(hourly->runs, 1);
  EXPECT_EQ(app->TicksUntilIdleWork(), 3600u);

  // One that runs at every pass but says it has no work is not waited for,
  // and still runs with the passes that come; a disabled one is not waited for.
  auto* quiet = new CountingBehaviour(0, false);
  app->AttachHandler(quiet);
  auto* disabled = new CountingBehaviour(0);
  disabled->SetEnabled(false);
  app->AttachHandler(disabled);
  // Either new behaviour would bring the wait down to 0 if it were counted, so an unchanged 3600
  // shows that both are left out.
  EXPECT_EQ(app->TicksUntilIdleWork(), 3600u);
  app->RunIdlePass(1);
  EXPECT_EQ(quiet->runs, 1);

  // A handler in the idle chain is due its frequency after it last ran.
  IdleNode outline("outline");
  outline.SetIdleFrequency(6);
  app->InstallIdleHandler(&outline, true);
  app->RunIdlePass(1);
  atTick(3602);
  // The outline ran at tick 3600 and is due at 3606, so 4 ticks remain at 3602. The hourly
  // behaviour still has 3598 to go, and the shortest wait is the answer.
  EXPECT_EQ(app->TicksUntilIdleWork(), 4u);

  // An application that asked for idle time: now.
  app->SetIdleFrequency(0);
  EXPECT_EQ(app->TicksUntilIdleWork(), 0u);
  app->SetIdleFrequency(kNeverIdle);
  // The outline is a local, so it leaves the chain before it is destroyed.
  app->InstallIdleHandler(&outline, false);
}

TEST_F(ApplicationTest, SetTargetNoneMeansTheApplicationAndRepeatsAreNotReported) {
  THandlerNode view;
  view.SetNextHandler(app);
  EXPECT_EQ(app->GetTarget(), app);
  app->SetTarget(&view);
  // Setting the same target again gives no notification, so the count stays at 1. Going back to
  // none is a change and makes it 2, although GetTarget then answers the application and not null.
  app->SetTarget(&view);
  EXPECT_EQ(app->targetChanges, 1);
  app->SetTarget(nullptr);
  EXPECT_EQ(app->GetTarget(), app);
  EXPECT_EQ(app->targetChanges, 2);
}

TEST_F(ApplicationTest, UndoTextIsCutToFourCharactersOnlyWhenItStartsWithUOrR) {
  std::string shown;
  auto& services = GetApplicationServices();
  services.setCommandText = [&](int32_t command, const std::string& text) {
    EXPECT_EQ(command, kUndoCommand);
    shown = text;
  };
  std::string undoText = "Undo Brightness";
  // Id 60 gives the undo text and any other id the redo text, so the test can change the undo
  // wording between calls.
  services.libraryString = [&](uint16_t id, size_t) { return id == 60 ? undoText : std::string("Redo it"); };
  app->SetUndoItemText(true, 0);
  EXPECT_EQ(shown, "Undo");
  app->SetUndoItemText(false, 0);
  EXPECT_EQ(shown, "Redo");
  EXPECT_FALSE(app->UndoItemSaysUndo());
  // This text starts with A, so it is shown whole; a cut to four characters would leave "Annu".
  undoText = "Annuler la commande";
  app->SetUndoItemText(true, 0);
  EXPECT_EQ(shown, "Annuler la commande");
}

TEST_F(ApplicationTest, QuitClosesDocumentWindowsThenPostsQuit) {
  int windows = 2;
  auto& services = GetApplicationServices();
  services.documentWindowCount = [&] { return windows; };
  // The application's own Close command stands in for a document closing.
  struct Closer : THandlerNode {
    int* windows;
    int32_t DoMenuCommand(CommandNumber command) override {
      if (command == kCloseCommand) --*windows;
      return 0;
    }
  } closer;
  // As the target, the closer gets the Close command ahead of the application. Each command takes
  // one window off the count, so two are needed to go from 2 to 0 before the quit goes on.
  closer.windows = &windows;
  closer.SetNextHandler(app);
  app->SetTarget(&closer);
  void* mutex = nullptr;
  services.setGoingDownMutex = [&](void* m) { mutex = m; };
  app->Close();
  EXPECT_EQ(windows, 0);
  EXPECT_TRUE(app->Quitting());
  EXPECT_TRUE(QuitInProgress());
  EXPECT_NE(mutex, nullptr);
  app->SetTarget(nullptr);
}

// Quit claims the clipboard once, before the clipboard is handed over; a
// cancel there ends the quit before any window closes.
TEST_F(ApplicationTest, QuitPreparesTheClipboardOnceBeforeHandingItOver) {
  auto& services = GetApplicationServices();
  std::vector<std::string> steps;
  services.claimClipboardForPrivateData = [&](TBaseObject*) { steps.push_back("claim"); };
  services.handOverClipboardAtExit = [&] {
    steps.push_back("hand over");
    RaiseFailure(kUserCancelled, 0);
  };
  services.documentWindowCount = [&] {
    steps.push_back("close");
    return 0;
  };
  // Preparing with false does nothing yet: no step has been logged at this point.
  app->PrepareClipboardForQuit(false);
  EXPECT_TRUE(steps.empty());
  // The first quit claims and then fails in the hand-over; the second skips the claim but tries
  // the hand-over again. "close" is missing from the steps because the failure leaves the quit
  // before the windows are counted.
  EXPECT_FAILURE(kUserCancelled, app->DoMenuCommand(kQuitAppCommand));
  EXPECT_FAILURE(kUserCancelled, app->DoMenuCommand(kQuitAppCommand));
  EXPECT_EQ(steps, (std::vector<std::string>{"claim", "hand over", "hand over"}));
  EXPECT_FALSE(app->Quitting());
}

TEST_F(ApplicationTest, CancelledSaveQuestionLeavesTheProgramRunning) {
  auto& services = GetApplicationServices();
  services.documentWindowCount = [] { return 1; };
  struct Refuser : THandlerNode {
    // Raises the cancel in place of closing, as when the user cancels a question about saving. The
    // failure has to pass out through Close.
    int32_t DoMenuCommand(CommandNumber) override { RaiseFailure(kUserCancelled, 0); }
  } refuser;
  refuser.SetNextHandler(app);
  app->SetTarget(&refuser);
  bool mutexMade = false;
  services.setGoingDownMutex = [&](void*) { mutexMade = true; };
  EXPECT_EQ(CatchAnyFailure([&] { app->Close(); }).error, kUserCancelled);
  // A cancelled quit must leave no trace: neither flag is set and no mutex is handed over, so the
  // program can carry on and be asked to quit again later.
  EXPECT_FALSE(QuitInProgress());
  EXPECT_FALSE(app->Quitting());
  EXPECT_FALSE(mutexMade);
  app->SetTarget(nullptr);
}

TEST_F(ApplicationTest, QuitDoesNotSpinWhenNothingClosesTheLastWindow) {
  auto& services = GetApplicationServices();
  // The count stays at 1 whatever is sent, so a loop that waited for zero would hang this test.
  // Close has to notice that nothing changed and quit with the window still counted.
  services.documentWindowCount = [] { return 1; };
  app->Close();  // the application alone does not answer Close
  EXPECT_TRUE(app->Quitting());
}

TEST_F(ApplicationTest, ErrorAlertNamesTheCommandOrTheListItem) {
  int16_t shownAlert = 0;
  std::array<std::string, 4> shown;
  auto& services = GetApplicationServices();
  services.showAlert = [&](int16_t alert, const std::array<std::string, 4>& p) {
    shownAlert = alert;
    shown = p;
  };
  // Only 1015 has a text. An empty text is how a command without a menu item looks to ShowError,
  // which then picks alert 130 instead of 129.
  services.commandText = [](int32_t command) { return command == 1015 ? std::string("Levels") : std::string(); };
  app->ShowError(kUserCancelled, 1015);
  app->ShowError(0, 1015);
  // Still 0 after both calls: neither a user cancel nor error 0 shows an alert.
  EXPECT_EQ(shownAlert, 0);
  app->ShowError(-108, 1015);
  EXPECT_EQ(shownAlert, 129);
  EXPECT_EQ(shown[2], "Levels");
  app->ShowError(-108, 2000);  // a command without a menu item
  EXPECT_EQ(shownAlert, 130);
}

TEST(ApplicationCommandLineTest, ParsesWhatToOpen) {
  struct Case {
    const char* text;
    bool open;
    bool print;
    const char* path;
  };
  // A separate -t stops the opening even after a path, while "-t" inside a folder or file name is
  // ordinary text. Spaces within a path are kept, but a second path starting with its own drive is
  // dropped. With -p and no path, print is set and open is not.
  const Case cases[] = {
      {"", false, false, ""},
      {"-t", false, false, ""},
      {"C:\\a.kqd -t", false, false, ""},
      {"C:\\my-test\\a.kqd", true, false, "C:\\my-test\\a.kqd"},
      {"C:\\x-t.jpg", true, false, "C:\\x-t.jpg"},
      {"-p C:\\a.jpg", true, true, "C:\\a.jpg"},
      {"-p ", false, true, ""},
      {"C:\\one.jpg D:\\two.jpg", true, false, "C:\\one.jpg"},
      {"C:\\My Images\\photo one.kqd", true, false, "C:\\My Images\\photo one.kqd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CommandLineRequest request = ParseCommandLine(c.text);
    EXPECT_EQ(request.open, c.open);
    EXPECT_EQ(request.print, c.print);
    EXPECT_EQ(request.path, c.path);
  }
}

// Runs without the fixture, so it installs its services and has to reset them itself.
TEST(ApplicationCommandLineTest, OpensFirstPathAndPostsPrint) {
  auto& services = GetApplicationServices();
  std::vector<std::string> opened;
  std::vector<int32_t> posted;
  services.openDocumentFromCommand = [&](int32_t command, int32_t, const std::string& path) {
    EXPECT_EQ(command, kOpenPathCommand);
    opened.push_back(path);
    return 0;
  };
  services.postFrameCommand = [&](int32_t command) { posted.push_back(command); };
  // A shortcut opens the file it points at.
  TempDrive drive('S');
  const std::vector<uint8_t> link = MakeShellLinkBytes(ShellLinkLayout{});
  drive.WriteHostFile("c.LNK", std::string(link.begin(), link.end()));
  EXPECT_EQ(OpenFilesFromCommandLine("-p C:\\a.jpg"), 0);
  // The -t line answers -1 and adds nothing to the opened list. The other three open one path
  // each, with the shortcut replaced by its target and ".lnkfile" left as an ordinary extension.
  EXPECT_EQ(OpenFilesFromCommandLine("-t C:\\b.jpg"), -1);
  EXPECT_EQ(OpenFilesFromCommandLine(drive.Path("c.LNK")), 0);
  EXPECT_EQ(OpenFilesFromCommandLine("C:\\d.lnkfile"), 0);
  EXPECT_EQ(opened, (std::vector<std::string>{"C:\\a.jpg", "C:\\Pictures\\Holiday\\beach.jpg", "C:\\d.lnkfile"}));
  EXPECT_EQ(posted, (std::vector<int32_t>{kPrintCommand}));
  services.openDocumentFromCommand = [](int32_t, int32_t, const std::string&) -> int32_t {
    RaiseFailure(-43, 0);
  };
  EXPECT_EQ(OpenFilesFromCommandLine("-p C:\\gone.jpg"), -1);  // caught here; no Print
  EXPECT_EQ(posted.size(), 1u);
  // The lambdas installed above capture locals of this test, so the table is reset before they go
  // out of scope.
  GetApplicationServices() = ApplicationServices{};
}

TEST(ApplicationMenuTextTest, StripsDotsMarksAndKeyText) {
  struct Case {
    const char* in;
    bool doubleByte;
    const char* out;
  };
  // A doubled & becomes one literal &, and the tab and the key text after it are dropped. With
  // doubleByte set, the whole "(&L)" goes; without it only the mark does, which leaves "(L)".
  const Case cases[] = {
      {"&Open...\tCtrl+O", false, "Open"},
      {"Save && Close", false, "Save & Close"},
      {"Levels(&L)...", true, "Levels"},
      {"Levels(&L)...", false, "Levels(L)"},
  };
  for (const Case& c : cases) {
    CountedString text(c.in);
    StripMenuDecorations(text, c.doubleByte);
    EXPECT_EQ(text.ToString(), c.out) << c.in;
  }
}

}  // namespace
