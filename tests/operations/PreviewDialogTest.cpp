// The live-preview dialog base on a document shown by the whole program: the
// preview check box, restarts after value changes, the settings pushed before
// each preview and after OK, Cancel, and the dialog's end on every path.
#include <gtest/gtest.h>

#include "tests/operations/PreviewTestSupport.h"

#include "framework/controls/Button.h"
#include "imagedata/PlaneRows.h"
#include "operations/PreviewProxy.h"
#include "operations/PreviewTasks.h"
#include "platform/user/Input.h"
#include "tests/program/ProgramScript.h"
#include "tests/appframe/DialogClicks.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/Failure.h"

namespace {

using namespace program_script;

// Drives the live-preview dialog inside the running program with scripted steps and checks
// document pixels, screen pixels and the record of stored settings. Each test makes a new image,
// fills it with a pattern and starts a DialogRun. That call returns only when the dialog ends, so
// the steps after it run while the dialog is up, and its result is known only later. Steps put
// what they see into locals, which are checked once the script is over. In the record, 0 is a
// store before a preview and 1 the store after OK.
constexpr WPARAM kUndoCommandId = 101;

Step NewDocument() {
  return [] { PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0); };
}

// Fetches the planes anew on each call and reads the document itself, so a preview swapped into it
// is seen here whatever the screen shows at that moment.
uint8_t DocumentSample(int16_t channel, int32_t v, int32_t h) {
  ChannelPlanes planes;
  FirstDocument()->GetTargetChannelRefs(planes);
  uint8_t sample = 0;
  CopyPlaneRowsOut(*planes[channel], {v, h, v + 1, h + 1}, &sample, 1);
  return sample;
}

// Null both when no preview dialog is open and when the open one is of another class.
TTestPreviewDialog* Dialog() { return dynamic_cast<TTestPreviewDialog*>(OpenPreviewDialog()); }

HWND Item(FourCharCode id) {
  TView* view = Dialog() != nullptr ? Dialog()->FindSubView(id) : nullptr;
  return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
}

// Runs the dialog for a new command on the first view as an operation's
// menu command would: on success the command is posted, on failure it is
// freed. Answers the failure's code (1 when none).
struct DialogRun {
  // Goes in as the first state of the preview box and comes back as its last one.
  uint8_t previewOn = 1;
  // Stays -1 until the dialog has ended, so a run that never finished cannot be taken for a
  // Cancel, which gives 0.
  int result = -1;
  bool tileByTile = false;  // the preview command rather than the plain operation
  bool withProxy = false;
  TImageOpCommand* command = nullptr;
  // The step holds this object by address and reads the flags only when it runs, so the DialogRun
  // has to outlive the script.
  Step Start() {
    return [this] {
      TTestPreviewDialog* dialog = NewTestPreviewDialog(withProxy);
      ASSERT_NE(dialog, nullptr);
      if (tileByTile) {
        auto* map = new TTableMap;
        map->InitSimple(2000, FirstView());
        command = map;
      } else {
        command = new TTableInvert;
        command->InitImageOp(2000, FirstView(), nullptr);
      }
      static TDialogPosition position(FourCC("tstP"));
      const CaughtFailure caught =
          CatchAnyFailure([&] { dialog->RunPreviewDialog(FirstView(), command, position, previewOn); });
      if (caught.raised) {
        // The preview may still be in the document when the dialog ends in a failure, so it is
        // taken out while the command still exists.
        command->Preview(false);
        command->Free();
        command = nullptr;
        result = caught.error;
      } else {
        // The command is handed to the application, which carries it out later. Tests therefore
        // let some idle passes go by before they sample the result.
        gApplication->PostCommand(command);
        result = 1;
      }
    };
  }
};

class PreviewDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TTestPreviewDialog::Reset();
    // An image of 60 rows and 80 columns; tests that need a larger one give a new answer before
    // their script runs.
    AnswerNewImage(60, 80);
  }
};

TEST_F(PreviewDialogTest, PreviewRestartsAfterChangesAndOkPostsTheSameCommand) {
  DialogRun run;
  std::vector<int> storesAtFirst, storesAfterQuickChanges, storesAfterPause;
  uint8_t previewed = 0, changed = 0, afterOk = 0, afterUndo = 0, sampleUnder = 0;
  bool linked = false;
  // Looks the dialog up at each call, because none exists yet when this is defined.
  const auto event = [](EventCode code) { Dialog()->DoEvent(code, nullptr, nullptr); };
  const int exit = RunScript(
      "preview-dialog-ok",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, run.Start(),
       // The dialog is up: the first idle passes run the preview.
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         linked = FirstDocument()->PreviewDialog() == Dialog();
         storesAtFirst = TTestPreviewDialog::stores;
         previewed = DocumentSample(0, 5, 7);
         // The last pixel of the 60 by 80 image, expected to be 255 - 79 = 176, so the plain
         // operation's preview has to reach the far corner too.
         sampleUnder = DocumentSample(0, 59, 79);
       },
       // Changes 6 ticks apart cause one restart, 15 ticks after the last.
       [&] {
         // With level 200 the sample at column 7 goes from 255 - 7 = 248 to 200 - 7 = 193 once the
         // restart has run, which tells the second preview from the first.
         TTestPreviewDialog::level = 200;
         event(kPreviewValueChangedEvent);
         DrawAtIdle(3);
         event(kPreviewValueTypedEvent);
         DrawAtIdle(3);
         storesAfterQuickChanges = TTestPreviewDialog::stores;
         // The three passes after the second change are still inside the delay, so the record has
         // only the first store. These ten outlast it and add a single store for both changes.
         DrawAtIdle(10);
         storesAfterPause = TTestPreviewDialog::stores;
         changed = DocumentSample(0, 5, 7);
       },
       [&] { ClickControl(Item(FourCC("ok  "))); },
       [&] {
         DrawAtIdle(4);
         afterOk = DocumentSample(0, 5, 7);
         PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0);
       },
       [&] {
         DrawAtIdle(4);
         afterUndo = DocumentSample(0, 5, 7);
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(linked);
  EXPECT_EQ(storesAtFirst, std::vector<int>({0}));
  EXPECT_EQ(previewed, 255 - 7);
  EXPECT_EQ(sampleUnder, uint8_t(255 - 79));
  EXPECT_EQ(storesAfterQuickChanges, std::vector<int>({0}));
  EXPECT_EQ(storesAfterPause, std::vector<int>({0, 0}));
  EXPECT_EQ(changed, 200 - 7);
  // Two stores before previews and then the one for OK; neither carrying out the posted command
  // nor undoing it adds another.
  EXPECT_EQ(TTestPreviewDialog::stores, std::vector<int>({0, 0, 1}));
  EXPECT_EQ(run.previewOn, 1);
  EXPECT_EQ(afterOk, 200 - 7);
  EXPECT_EQ(afterUndo, 7);
  EXPECT_EQ(TTestPreviewDialog::alive, 0);
  EXPECT_EQ(OpenPreviewDialog(), nullptr);
}

TEST_F(PreviewDialogTest, TheEndOfASliderDragRestartsAtTheNextIdlePass) {
  DialogRun run;
  std::vector<int> storesWhileDragging, storesAfterRelease;
  const auto event = [](EventCode code) { Dialog()->DoEvent(code, nullptr, nullptr); };
  const int exit = RunScript("preview-dialog-release",
                             {NewDocument(), [] { FillPattern(FirstDocument()); }, run.Start(),
                              [&] {
                                DrawAtIdle(4);
                                ASSERT_NE(Dialog(), nullptr);
                                TTestPreviewDialog::level = 100;
                                event(kPreviewValueChangedEvent);
                                DrawAtIdle(1);
                                storesWhileDragging = TTestPreviewDialog::stores;
                                // Released one tick after the last move: no wait for the delay.
                                event(kPreviewSliderReleasedEvent);
                                // One pass is too short for the delay to run out, so a store seen
                                // now comes from the release.
                                DrawAtIdle(1);
                                storesAfterRelease = TTestPreviewDialog::stores;
                                ClickControl(Item(FourCC("cncl")));
                              },
                              [] { DrawAtIdle(4); }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(storesWhileDragging, std::vector<int>({0})) << "the move alone waits for the delay";
  EXPECT_EQ(storesAfterRelease, std::vector<int>({0, 0}));
}

TEST_F(PreviewDialogTest, AMouseDownWhileThePreviewComputesPutsTheAreaOffUntilItIsDrawnLater) {
  AnswerNewImage(300, 400);
  DialogRun run;
  run.tileByTile = true;
  bool injected = false;
  uint32_t before = 0, later = 0;
  // Static members outlive a test, so a value left by an earlier one must not pass for one from
  // this run.
  TTableMap::raisedWhileComputing = 0;
  TTableMap::whileComputing = [&] {
    // Only the first computation is interrupted. Later ones have to run to their end, or the area
    // would never be drawn with the preview.
    if (injected) return;
    injected = true;
    // A click on the dialog's face, as a person starts to do something else.
    RECT r{};
    GetWindowRect(Dialog()->PortWindow(), &r);
    InjectClick(r.left + 6, r.bottom - 6);
    AdvanceVirtualClock(1000);
  };
  const int exit = RunScript(
      "preview-dialog-interrupted",
      {NewDocument(), [] { FillPattern(FirstDocument()); },
       [&] {
         DrawAtIdle(4);
         const POINT at = ViewOnScreen(FirstView());
         // The x offset is the column and y the row, so this is document pixel (2, 3): red 3 and
         // green 2 before the preview, 252 and 253 with it.
         before = ScreenPixel(at.x + 3, at.y + 2);
       },
       run.Start(),
       [&] {
         DrawAtIdle(40);
         const POINT at = ViewOnScreen(FirstView());
         later = ScreenPixel(at.x + 3, at.y + 2);
         ClickControl(Item(FourCC("cncl")));
       },
       [] { DrawAtIdle(4); }});
  // The hook refers to locals of this test, so it is cleared before they go out of scope.
  // Otherwise the next table map to compute would reach variables that no longer exist.
  TTableMap::whileComputing = nullptr;
  EXPECT_EQ(exit, 0);
  EXPECT_TRUE(injected);
  EXPECT_EQ(TTableMap::raisedWhileComputing, 1000);
  EXPECT_EQ(before, Rgb(3, 2, PatternSample(2, 2, 3)));
  // The interrupted draw left the old pixels; the area, queued, is drawn again.
  EXPECT_EQ(later, Rgb(255 - 3, 255 - 2, 255 - PatternSample(2, 2, 3))) << "drawn with the preview later";
}

TEST_F(PreviewDialogTest, ThePreviewBoxSwitchesTheDocumentAndCancelLeavesItAsItWas) {
  DialogRun run;
  run.previewOn = 0;
  uint8_t startOff = 0, boxOn = 0, boxOff = 0;
  std::vector<int> storesOff, storesOn;
  bool boxStartedClear = false;
  const int exit = RunScript(
      "preview-dialog-cancel",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, run.Start(),
       [&] {
         // Twenty passes outlast the restart delay, so an empty record means that no preview ran,
         // not that one was still waiting.
         DrawAtIdle(20);
         ASSERT_NE(Dialog(), nullptr);
         boxStartedClear = !Dialog()->PreviewBox()->IsChecked();
         startOff = DocumentSample(1, 9, 3);
         storesOff = TTestPreviewDialog::stores;
         ClickControl(Item(FourCC("prev")));
       },
       [&] {
         DrawAtIdle(4);
         boxOn = DocumentSample(1, 9, 3);
         storesOn = TTestPreviewDialog::stores;
         ClickControl(Item(FourCC("prev")));
       },
       [&] {
         DrawAtIdle(4);
         boxOff = DocumentSample(1, 9, 3);
         // This third click leaves the box on, so Cancel comes while a preview is shown, and
         // previewOn has to return as 1 although it went in as 0.
         ClickControl(Item(FourCC("prev")));
       },
       [&] {
         DrawAtIdle(4);
         ClickControl(Item(FourCC("cncl")));
       },
       [] { DrawAtIdle(4); }});
  EXPECT_EQ(exit, 0);
  EXPECT_TRUE(boxStartedClear);
  EXPECT_EQ(startOff, 9) << "with the preview off the document keeps its pixels";
  EXPECT_TRUE(storesOff.empty()) << "nothing to preview without the box or a proxy";
  EXPECT_EQ(boxOn, 255 - 9);
  EXPECT_EQ(storesOn, std::vector<int>({0}));
  EXPECT_EQ(boxOff, 9);
  EXPECT_EQ(run.result, 0) << "Cancel is the silent failure";
  EXPECT_EQ(run.previewOn, 1) << "the box's last state is kept for the next use";
  EXPECT_EQ(TTestPreviewDialog::alive, 0);
  EXPECT_EQ(OpenPreviewDialog(), nullptr);
}

// A preview changes the document's planes only while the dialog is up:
// after Cancel, with the box on or off, Undo still takes the command done
// before back.
TEST_F(PreviewDialogTest, ACancelledPreviewLeavesTheCommandDoneBeforeUndoable) {
  for (const uint8_t previewOn : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(previewOn != 0 ? "box on" : "box off");
    // SetUp runs once for the test, not for each turn of this loop, so the static state and the
    // image answer are set again here.
    TTestPreviewDialog::Reset();
    AnswerNewImage(60, 80);
    DialogRun first, second;
    second.previewOn = previewOn;
    bool undoableBefore = false;
    uint8_t afterUndo = 0;
    const int exit = RunScript(
        "preview-dialog-commits",
        {NewDocument(), [] { FillPattern(FirstDocument()); }, first.Start(),
         [] {
           DrawAtIdle(4);
           ClickControl(Item(FourCC("ok  ")));
         },
         [&] {
           DrawAtIdle(4);
           // Asked before the second dialog opens, so that a later failure to undo can be traced
           // to the cancelled preview and not to the first command.
           TUndoableCommand* last = FirstView()->GetLastCommand();
           undoableBefore = last != nullptr && last->CanUndo();
         },
         second.Start(),
         [] {
           DrawAtIdle(20);
           ClickControl(Item(FourCC("cncl")));
         },
         [] {
           DrawAtIdle(4);
           PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0);
         },
         [&] {
           DrawAtIdle(4);
           afterUndo = DocumentSample(0, 5, 7);
         }});
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(first.result, 1);
    EXPECT_TRUE(undoableBefore);
    // The first command turned 7 into 255 - 7 = 248, and Undo has to bring back the 7 after the
    // second command was cancelled.
    EXPECT_EQ(afterUndo, 7);
  }
}

TEST_F(PreviewDialogTest, SettingsThatAreNotValidEndOkInTheSilentFailure) {
  DialogRun run;
  run.withProxy = true;
  run.tileByTile = true;
  uint8_t afterRun = 0;
  const int exit = RunScript("preview-dialog-invalid",
                             {NewDocument(), [] { FillPattern(FirstDocument()); }, run.Start(),
                              [&] {
                                DrawAtIdle(4);
                                // Turned invalid only after the first preview has run, so that OK
                                // fails with a preview in the document that has to be taken out.
                                TTestPreviewDialog::valid = false;
                                ClickControl(Item(FourCC("ok  ")));
                              },
                              [&] {
                                DrawAtIdle(4);
                                afterRun = DocumentSample(2, 4, 4);
                              }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(run.result, 0);
  // The store for OK is on record although the run then ends in a failure.
  EXPECT_EQ(TTestPreviewDialog::stores, std::vector<int>({0, 1}));
  EXPECT_EQ(afterRun, PatternSample(2, 4, 4)) << "the caller took the preview out";
  EXPECT_EQ(TTestPreviewDialog::alive, 0);
}

TEST_F(PreviewDialogTest, APreviewCommandIsComputedWhereTheViewDrawsAndOkFinishesIt) {
  AnswerNewImage(300, 400);
  DialogRun run;
  run.tileByTile = true;
  uint8_t drawn = 0, afterOk = 0, afterUndo = 0;
  uint32_t onScreen = 0;
  size_t computedWhileUp = 0;
  const int exit = RunScript(
      "preview-dialog-tiles",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, run.Start(),
       [&] {
         // The restart only marks the result shown; the tiles come in as the
         // view draws them.
         DrawAtIdle(40);
         drawn = DocumentSample(0, 2, 3);
         const POINT at = ViewOnScreen(FirstView());
         onScreen = ScreenPixel(at.x + 3, at.y + 2);
         // Read while the dialog is still up, because after OK the command is in the application's
         // hands. The cast holds because tileByTile makes the command a TTableMap.
         computedWhileUp = static_cast<TTableMap*>(run.command)->computed.size();
         ClickControl(Item(FourCC("ok  ")));
       },
       [&] {
         DrawAtIdle(4);
         // The far corner of the image: after OK its tile has to be done whether or not the view
         // ever drew it.
         afterOk = DocumentSample(0, 299, 399);
         PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0);
       },
       [&] {
         DrawAtIdle(4);
         afterUndo = DocumentSample(0, 2, 3);
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(drawn, 255 - 3);
  EXPECT_EQ(onScreen, Rgb(255 - 3, 255 - 2, 255 - PatternSample(2, 2, 3)));
  EXPECT_GT(computedWhileUp, 0u);
  EXPECT_EQ(afterOk, uint8_t(255 - PatternSample(0, 299, 399)));
  EXPECT_EQ(afterUndo, 3);
}

TEST_F(PreviewDialogTest, TheProxyShowsTheResultWhileTheDocumentKeepsItsPixels) {
  AnswerNewImage(300, 400);
  DialogRun run;
  run.tileByTile = true;
  run.withProxy = true;
  // With the box off the document asks for no preview, so whatever is computed here is for the
  // proxy.
  run.previewOn = 0;
  // The start values are ones the checks reject, so a step that never ran cannot pass for a
  // success.
  bool built = false, minusDimmed = true, plusDimmed = true;
  int16_t minZoom = 0, zoomAfterMinus = 0;
  std::string readout, readoutAfterMinus;
  int wrongInProxy = -1;
  uint8_t documentUnder = 0;
  int32_t sampleV = 0, sampleH = 0;
  const int exit = RunScript(
      "preview-dialog-proxy",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, run.Start(),
       [&] {
         DrawAtIdle(40);
         TProxyView* proxy = Dialog() != nullptr ? static_cast<TProxyView*>(Dialog()->Proxy()) : nullptr;
         built = proxy != nullptr && OpenProxyView() == proxy;
         if (!built) return;
         SaveScreen("preview-dialog-proxy");
         minZoom = proxy->GetMinZoom();
         minusDimmed = static_cast<TControl*>(Dialog()->FindSubView(FourCC("minu")))->IsDimmed();
         plusDimmed = static_cast<TControl*>(Dialog()->FindSubView(FourCC("plus")))->IsDimmed();
         char text[32] = {};
         GetWindowText(Item(FourCC(" mag")), text, sizeof text);
         readout = text;
         // Every proxy pixel on the screen is the mapped document pixel.
         const LongRect visible = proxy->GetVisibleRect();
         const LongPoint corner = proxy->LocalToRootPoint(visible.Corner(0));
         // LongPoint holds v and h, while POINT takes x first, so the two are swapped. The corner
         // goes from the proxy's own coordinates to those of the dialog window, and then to the
         // screen's.
         POINT at{corner.h, corner.v};
         ClientToScreen(Dialog()->PortWindow(), &at);
         wrongInProxy = 0;
         for (int32_t y = 0; y < visible.bottom - visible.top; ++y)
           for (int32_t x = 0; x < visible.right - visible.left; ++x) {
             // At 1:1 the proxy's local coordinates are document coordinates, so the visible
             // rectangle names the document pixels directly. The comparison therefore has to come
             // before the click that zooms out.
             const int32_t v = visible.top + y, h = visible.left + x;
             wrongInProxy += ScreenPixel(at.x + x, at.y + y) !=
                             Rgb(uint8_t(255 - PatternSample(0, v, h)), uint8_t(255 - PatternSample(1, v, h)),
                                 uint8_t(255 - PatternSample(2, v, h)));
           }
         sampleV = visible.top;
         sampleH = visible.left;
         // The document pixel shown in the proxy's top left corner: mapped there, yet still the
         // plain pattern in the document.
         documentUnder = DocumentSample(0, sampleV, sampleH);
         ClickControl(Item(FourCC("minu")));
       },
       [&] {
         DrawAtIdle(10);
         if (!built) return;
         zoomAfterMinus = static_cast<TProxyView*>(Dialog()->Proxy())->Zoom();
         char text[32] = {};
         GetWindowText(Item(FourCC(" mag")), text, sizeof text);
         readoutAfterMinus = text;
         ClickControl(Item(FourCC("cncl")));
       },
       [] { DrawAtIdle(4); }});
  EXPECT_EQ(exit, 0);
  ASSERT_TRUE(built);
  // Negative zooms are reductions, with -2 read out as 1:2. At 1:4 the 400 columns would take 100
  // pixels, more than the 98 there are; at 1:5 they take 80, so -5 is the first that fits.
  EXPECT_EQ(minZoom, -5) << "400 wide in 98 pixels";
  EXPECT_FALSE(minusDimmed);
  EXPECT_FALSE(plusDimmed);
  EXPECT_EQ(readout, "1:1");
  EXPECT_EQ(wrongInProxy, 0);
  EXPECT_EQ(documentUnder, PatternSample(0, sampleV, sampleH)) << "with the preview off the document keeps its pixels";
  // One click on the minus button goes from 1:1 straight to 1:2, held as -2.
  EXPECT_EQ(zoomAfterMinus, -2);
  EXPECT_EQ(readoutAfterMinus, "1:2");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(OpenProxyView(), nullptr);
  EXPECT_EQ(TTestPreviewDialog::alive, 0);
}

}  // namespace
