// What the engine asks of the running activity: the tip after a photo was
// opened on the photo source tab and after a JPEG save, the command number
// of a resize of the whole photo, and whether the move tool may move; and
// the preparation (everything selected and floated) before a shadow or a
// gradient.
#include <gtest/gtest.h>

#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuideCompoundCommands.h"
#include "guided/GuideEngine.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedPalettes.h"
#include "guided/ToolHints.h"
#include "platform/user/WindowManager.h"
#include "imagedata/document/ImageDocument.h"
#include "imageviews/RasterView.h"
#include "operations/GeometryCommand.h"
#include "tests/guided/GuidedScript.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;
using program_script::FirstView;

constexpr int32_t kShareWindow = 9996;
constexpr int32_t kFixWindow = 9994;
constexpr int32_t kWallpaperActivity = 10906;
constexpr int32_t kWebPhotoActivity = 10900;
constexpr int32_t kTouchUpActivity = 10008;
constexpr int32_t kForScreenCommand = 10903;
constexpr int32_t kEndActivity = 10200;

TActivityPanelHandler* Activity() { return GetGuideShell()->Activity(); }

// The number of the photo's last command (its view's or its own).
int32_t LastCommandNumber() {
  TUndoableCommand* last = FirstView()->GetLastCommand();
  if (last == nullptr) last = FirstDocument()->GetLastCommand();
  return last != nullptr ? last->GetCommandNumber() : 0;
}

size_t Queued() { return size_t(gApplication->GetCommandQueue().GetSize()); }

// The card shown now (inside its modal run) is closed; whether one showed.
bool TakeShownCard() {
  const bool showing = GetClueCardHolder().Showing();
  GetClueCardHolder().CloseWindow();
  return showing;
}

TEST(ActivityHooksTest, TheEngineAsksTheActivityThatRuns) {
  struct {
    int32_t resizeWithout = 0, resizeBeforeScreen = 0, resizeOfScreen = 0, resizeAfter = 0;
    bool moveWithout = false, moveAtStep8 = true, moveAtStep7 = false;
    bool saveTipOfWebPhoto = false, saveTipOfTouchUp = true;
    size_t queuedWithTab4 = 0, queuedWithTab3 = 0;
    bool openTipAtTab3 = false;
  } seen;
  program_script::AnswerNewImage(300, 400);
  std::vector<Step> steps{program_script::NewDocument(), [&] {
                            GetClueCardHolder().AllOff();
                            FirstDocument()->SetResolution(144 << 16);
                            seen.resizeWithout = CurrentActivityResizeCommandNumber();
                            seen.moveWithout = AskActivityMoveFlag();
                            Perform(kShareWindow);
                            Perform(kWallpaperActivity);
                          }};
  // Wallpaper: no move on its desktop step (8); its resize for the screen
  // carries "Reducing Resolution", once.
  steps.push_back([&] {
    ASSERT_NE(Activity(), nullptr);
    Activity()->SetStep(8);
    seen.moveAtStep8 = AskActivityMoveFlag();
    Activity()->SetStep(7);
    seen.moveAtStep7 = AskActivityMoveFlag();
    seen.resizeBeforeScreen = CurrentActivityResizeCommandNumber();
    Perform(kForScreenCommand);
    gApplication->ProcessPendingCommands();
    seen.resizeOfScreen = LastCommandNumber();
    seen.resizeAfter = CurrentActivityResizeCommandNumber();
    Perform(kEndActivity);
  });
  // Web Photo wants the tip after a JPEG save; Touch Up does not.
  steps.push_back([&] {
    gApplication->ProcessPendingCommands();
    Perform(kWebPhotoActivity);
  });
  steps.push_back([&] {
    GetClueCardHolder().SetOn(kJPEGSavedClueCard, true);
    gApplication->ShowSaveClueCardIfWanted();
    gApplication->ProcessPendingCommands();
  });
  steps.push_back([&] { seen.saveTipOfWebPhoto = TakeShownCard(); });
  steps.push_back([&] {
    Perform(kEndActivity);
    gApplication->ProcessPendingCommands();
    Perform(kFixWindow);
    Perform(kTouchUpActivity);
  });
  steps.push_back([&] {
    const size_t queuedBeforeSave = Queued();
    gApplication->ShowSaveClueCardIfWanted();
    seen.saveTipOfTouchUp = Queued() != queuedBeforeSave;
    // The tip after an open: only on the photo source tab, once the step
    // was done there.
    GetClueCardHolder().SetOn(kPhotoOpenedClueCard, true);
    TFloatPalette* window = Activity()->PanelWindow();
    GuideTitleOf(window)->ClickTab(3);
    GuideTitleOf(window)->ClickTab(4);
    gApplication->ProcessPendingCommands();
    const size_t before = Queued();
    Activity()->NoteStepDone();
    gApplication->ShowPendingStepClueCard();
    seen.queuedWithTab4 = Queued() - before;
    GuideTitleOf(window)->ClickTab(3);
    gApplication->ProcessPendingCommands();
    Activity()->NoteStepDone();
    gApplication->ShowPendingStepClueCard();
    seen.queuedWithTab3 = Queued() - before;
    gApplication->ProcessPendingCommands();
  });
  steps.push_back([&] {
    seen.openTipAtTab3 = TakeShownCard();
    GetClueCardHolder().AllOff();
    Perform(kEndActivity);
  });
  steps.push_back([] { gApplication->ProcessPendingCommands(); });
  EXPECT_EQ(RunGuided("activity-hooks", steps), 0);
  EXPECT_EQ(seen.resizeWithout, kImageSizeCommand);
  EXPECT_TRUE(seen.moveWithout);
  EXPECT_FALSE(seen.moveAtStep8) << "Wallpaper moves nothing on its desktop step";
  EXPECT_TRUE(seen.moveAtStep7);
  EXPECT_EQ(seen.resizeBeforeScreen, kImageSizeCommand);
  EXPECT_EQ(seen.resizeOfScreen, 20007) << "the resize for the screen is Reducing Resolution";
  EXPECT_EQ(seen.resizeAfter, kImageSizeCommand) << "once only";
  EXPECT_TRUE(seen.saveTipOfWebPhoto);
  EXPECT_FALSE(seen.saveTipOfTouchUp);
  EXPECT_EQ(seen.queuedWithTab4, 0u) << "no tip away from the photo source";
  EXPECT_EQ(seen.queuedWithTab3, 1u);
  EXPECT_TRUE(seen.openTipAtTab3);
}

// The preparation selects and floats all of the photo as one command, which
// one Undo takes back whole.
TEST(ActivityHooksTest, ThePreparationSelectsAndFloatsEverythingAsOneCommand) {
  struct State {
    bool selection = false, floated = false;
    int32_t last = 0;
  };
  auto read = [] {
    TImageDocument* document = FirstDocument();
    return State{document->HasSelection(), document->GetFloat() != nullptr, LastCommandNumber()};
  };
  State prepared, undone;
  program_script::AnswerNewImage(40, 50);
  const int result = RunGuided("activity-preparation",
                               {program_script::NewDocument(),
                                [&] {
                                  PostPreparationCommand(FirstView());
                                  gApplication->ProcessPendingCommands();
                                  prepared = read();
                                  SendMenuCommand(101);
                                  gApplication->ProcessPendingCommands();
                                  undone = read();
                                }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(prepared.selection);
  EXPECT_TRUE(prepared.floated);
  EXPECT_EQ(prepared.last, kGuideSelectAllCompound);
  EXPECT_FALSE(undone.selection);
  EXPECT_FALSE(undone.floated);
}

// The hint window of a painting tool goes with the last photo, and a photo
// made while an activity runs shows its title below the activity's window.
TEST(ActivityHooksTest, TheHintGoesWithTheLastPhotoAndANewPhotosTitleShows) {
  bool hintWithPhoto = false, hintWithoutPhoto = true;
  LONG titleTop = 0, activityBottom = 1;
  program_script::AnswerNewImage(300, 400);
  std::vector<Step> steps{program_script::NewDocument(), [] { Perform(10003); }};
  steps.push_back([&] {
    Perform(10046);  // the Change window's brush
    hintWithPhoto = GuideHintWindow() != nullptr;
    FirstDocument()->SetChangeCount(0);
    FirstDocument()->CloseAndFree();
  });
  steps.push_back([&] {
    gApplication->ProcessPendingCommands();
    hintWithoutPhoto = GuideHintWindow() != nullptr;
    GetClueCardHolder().AllOff();
    Perform(kFixWindow);
    Perform(kTouchUpActivity);
  });
  steps.push_back(program_script::NewDocument());
  steps.push_back([&] {
    RECT r{};
    GetWindowRect(GetParent(FirstView()->GetWindow()->PortWindow()), &r);
    titleTop = r.top;
    activityBottom = LONG(Activity()->PanelWindow()->OuterFrame().bottom);
    Perform(kEndActivity);
  });
  steps.push_back([] { gApplication->ProcessPendingCommands(); });
  EXPECT_EQ(RunGuided("activity-hint-and-title", steps), 0);
  EXPECT_TRUE(hintWithPhoto);
  EXPECT_FALSE(hintWithoutPhoto) << "the brushes stayed with no photo open";
  EXPECT_GE(titleTop, activityBottom) << "the photo's title lies under the activity's window";
}

}  // namespace
