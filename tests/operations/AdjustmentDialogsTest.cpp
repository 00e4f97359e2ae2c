// The adjustment dialogs on a document shown by the whole program: opened by
// their menu commands, previewed in the document and in the proxy, OK
// posting one undoable adjustment, Cancel leaving the document as it was,
// the display-ramp preview's fall-back to pixels, and colours sampled in
// the image shown through the adjustment.
#include <gtest/gtest.h>

#include <string>

#include "color/PaintColors.h"
#include "framework/controls/EditSlider.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/PlaneRows.h"
#include "operations/PreviewProxy.h"
#include "operations/adjustments/AdjustmentDialog.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "operations/adjustments/BrightnessContrast.h"
#include "operations/adjustments/BrightnessDialog.h"
#include "operations/adjustments/TableAdjustments.h"
#include "tests/operations/PreviewDialogScript.h"
#include "tests/appframe/DialogClicks.h"
#include "tests/program/ProgramScript.h"
#include "framework/dialogs/TGDialog.h"
#include "tools/EyedropperTools.h"

namespace {

using namespace program_script;
using namespace preview_script;

constexpr WPARAM kUndoCommandId = 101;
constexpr WPARAM kBrightnessCommandId = 1803;

// Posted and not sent: the step returns at once and the command runs from the message queue, so a
// dialog it opens does not hold up the step.
Step MenuCommand(WPARAM command) {
  return [command] { PostMessage(GetFrameWindow(), WM_COMMAND, command, 0); };
}

// Null when no preview dialog is open and also when the open one is of another kind.
TAdjustmentDialog* Dialog() { return dynamic_cast<TAdjustmentDialog*>(OpenPreviewDialog()); }

// Copies a rectangle of one pixel out of the document's present plane, so it sees a preview drawn
// into the document as well as an applied change.
uint8_t Sample(int16_t channel, int32_t v, int32_t h) {
  ChannelPlanes planes;
  FirstDocument()->GetTargetChannelRefs(planes);
  uint8_t sample = 0;
  CopyPlaneRowsOut(*planes[channel], {v, h, v + 1, h + 1}, &sample, 1);
  return sample;
}

// The proxy's screen pixel over the document pixel (v, h), when it shows it.
bool ProxyPixel(int32_t v, int32_t h, uint32_t& pixel) {
  TProxyView* proxy = Dialog() != nullptr ? Dialog()->Proxy() : nullptr;
  // Only at zoom 1 does one screen pixel stand for one document pixel. On each false return pixel
  // is left as it was, so callers check the result first.
  if (proxy == nullptr || proxy->Zoom() != 1) return false;
  const LongRect visible = proxy->GetVisibleRect();
  if (!visible.ContainsPoint({v, h})) return false;
  const LongPoint corner = proxy->LocalToRootPoint({v, h});
  POINT at{corner.h, corner.v};
  // The root point is relative to the dialog's window, while ScreenPixel is given screen
  // coordinates.
  ClientToScreen(Dialog()->PortWindow(), &at);
  pixel = ScreenPixel(at.x, at.y);
  return true;
}

// The sum is made as an int and stopped at 255: 230 and 50 give 255, where a byte alone would wrap
// to 24.
uint8_t Brighter(int value, int by) { return uint8_t(std::min(value + by, 255)); }

class AdjustmentDialogsTest : public ::testing::Test {
 protected:
  // The settings unit is shared and the first test leaves its box off, so each test starts with
  // the preview switched on again.
  void SetUp() override {
    AnswerNewImage(60, 80);
    AdjustSettingsUnit().brightnessPreview = 1;
  }
};

TEST_F(AdjustmentDialogsTest, BrightnessPreviewsInTheDocumentAndTheProxyAndCancelLeavesEveryByte) {
  std::vector<uint8_t> before, afterCancel;
  uint8_t previewed = 0, boxOff = 0;
  uint32_t proxyOff = 0;
  bool proxyShown = false, opened = false;
  // The steps share the locals captured by reference, and the values are judged after the script
  // has ended.
  const int exit = RunScript(
      "adjustment-brightness-cancel",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, [&] { before = DocumentBytes(); },
       MenuCommand(kBrightnessCommandId),
       [&] {
         DrawAtIdle(4);
         opened = dynamic_cast<TBrightnessDialog*>(Dialog()) != nullptr;
         // A failed ASSERT leaves this step only, so the outcome is also kept in opened for the
         // check at the end.
         ASSERT_TRUE(opened);
         Type("briF", "50");
       },
       [&] {
         DrawAtIdle(20);
         // The pattern has red 7 and green 5 at row 5, column 7, so +50 should make red 57 here.
         previewed = Sample(0, 5, 7);
         SaveScreen("adjustment-brightness-dialog");
         // The box off: the document at once has its pixels back, the proxy
         // keeps the result.
         ClickControl(Window("prev"));
       },
       [&] {
         DrawAtIdle(20);
         boxOff = Sample(0, 5, 7);
         // Read before Cancel is clicked, as the proxy belongs to the open dialog.
         proxyShown = ProxyPixel(5, 7, proxyOff);
         ClickControl(Window("cncl"));
       },
       [&] {
         DrawAtIdle(4);
         afterCancel = DocumentBytes();
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_TRUE(opened);
  EXPECT_EQ(previewed, 7 + 50);
  EXPECT_EQ(boxOff, 7);
  ASSERT_TRUE(proxyShown);
  EXPECT_EQ(proxyOff, Rgb(7 + 50, 5 + 50, Brighter(PatternSample(2, 5, 7), 50)));
  EXPECT_EQ(afterCancel, before) << "Cancel leaves every byte as it was";
  // Cancel drops the adjustment but not the box: the setting was 1 in SetUp and the click made it
  // 0.
  EXPECT_EQ(AdjustSettingsUnit().brightnessPreview, 0) << "the box's state is kept";
  EXPECT_EQ(OpenPreviewDialog(), nullptr);
  EXPECT_EQ(CurrentAdjustmentDialog(), nullptr);
}

TEST_F(AdjustmentDialogsTest, OkPostsOneUndoableAdjustmentAndOkWithoutAChangePostsNothing) {
  std::vector<uint8_t> before, afterUndo, afterNeutral;
  uint8_t afterOk = 0;
  int16_t pivot = -1, lastBrightness = 0, lastContrast = 0;
  CommandNumber undoable = 0;
  const int exit = RunScript(
      "adjustment-brightness-ok",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, [&] { before = DocumentBytes(); },
       MenuCommand(kBrightnessCommandId),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         // Kept while the dialog is open, because the expected table is built only after the
         // script.
         pivot = static_cast<TBrightnessDialog*>(Dialog())->Pivot();
         Type("briF", "-20");
         Type("conF", "10");
       },
       [&] {
         DrawAtIdle(20);
         ClickControl(Window("ok  "));
       },
       [&] {
         DrawAtIdle(4);
         afterOk = Sample(1, 40, 3);
         // Read before the dialog is opened a second time, so they are the values of the first OK.
         lastBrightness = AdjustSettingsUnit().lastBrightness;
         lastContrast = AdjustSettingsUnit().lastContrast;
         TUndoableCommand* last = FirstView()->GetLastCommand();
         // Stays 0 when there is no last command or it cannot be undone, so the check below covers
         // both.
         undoable = last != nullptr && last->CanUndo() ? last->GetCommandNumber() : 0;
         // The undo runs from the message queue after this step returns, which is why its result
         // is read in the next one.
         PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0);
       },
       [&] {
         DrawAtIdle(4);
         afterUndo = DocumentBytes();
       },
       MenuCommand(kBrightnessCommandId),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         // Nothing was typed, so OK has a neutral adjustment to deal with, and the document must
         // still equal the state after the undo.
         ClickControl(Window("ok  "));
       },
       [&] {
         DrawAtIdle(4);
         afterNeutral = DocumentBytes();
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(undoable, kBrightnessContrastCommand);
  uint8_t table[256];
  // The expected level comes from the table builder itself, with the pivot the dialog used. What
  // is tested is thus that -20, 10 and the pivot arrive at the document, not the table's
  // arithmetic.
  BuildBrightnessContrastTable(pivot, -20, 10, false, table);
  EXPECT_EQ(afterOk, table[40]) << "green 40 through the table around the pivot " << pivot;
  EXPECT_EQ(afterUndo, before);
  EXPECT_EQ(afterNeutral, before);
  EXPECT_EQ(lastBrightness, -20) << "OK remembers the values";
  EXPECT_EQ(lastContrast, 10);
}

// A Brightness/Contrast applied, the dialog opened again, a value previewed
// and Cancel pressed: the applied change is still the one Undo takes back.
TEST_F(AdjustmentDialogsTest, CancelLeavesTheEarlierChangeUndoable) {
  std::vector<uint8_t> before, applied, afterCancel, afterUndo;
  uint8_t previewed = 0;
  CommandNumber undoable = 0;
  const int exit = RunScript(
      "adjustment-cancel-keeps-undo",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, [&] { before = DocumentBytes(); },
       MenuCommand(kBrightnessCommandId),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         Type("briF", "20");
       },
       [&] {
         DrawAtIdle(20);
         ClickControl(Window("ok  "));
       },
       [&] {
         DrawAtIdle(4);
         // The state between the two dialogs, which Cancel must return to; before is the state
         // Undo must return to.
         applied = DocumentBytes();
       },
       MenuCommand(kBrightnessCommandId),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         Type("briF", "50");
       },
       [&] {
         DrawAtIdle(20);
         previewed = Sample(0, 5, 7);
         ClickControl(Window("cncl"));
       },
       [&] {
         DrawAtIdle(4);
         // Copied before the undo is posted, so it shows what Cancel alone left behind.
         afterCancel = DocumentBytes();
         TUndoableCommand* last = FirstView()->GetLastCommand();
         undoable = last != nullptr && last->CanUndo() ? last->GetCommandNumber() : 0;
         PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0);
       },
       [&] {
         DrawAtIdle(4);
         afterUndo = DocumentBytes();
       }});
  EXPECT_EQ(exit, 0);
  // Were the first adjustment without effect, the comparisons after this would prove nothing.
  ASSERT_NE(applied, before);
  // The second dialog starts from the applied pixels: 7 became 27, and the preview makes it 77.
  EXPECT_EQ(previewed, 7 + 20 + 50) << "the preview showed over the applied change";
  EXPECT_EQ(afterCancel, applied);
  EXPECT_EQ(undoable, kBrightnessContrastCommand) << "Undo still names the applied change";
  EXPECT_EQ(afterUndo, before) << "and takes it back";
}

// With the 'prev' box off and previews through the screen's ramp wanted, a
// display without a loadable ramp (none found, or one found that refuses
// every ramp) leaves the preview to pixels: nothing is loaded, the proxy
// shows the brighter photo and the document keeps its own.
TEST_F(AdjustmentDialogsTest, WithoutALoadableRampAChangeIsPreviewedInPixels) {
  struct Case {
    const char* name;
    int16_t found;
  };
  // With 0 no device is reported; with 2 one is, and loadRamp below then turns down what it is
  // given.
  for (const Case& c : {Case{"no-device", 0}, Case{"refusing-device", 2}}) {
    SCOPED_TRACE(c.name);
    AnswerNewImage(60, 80);
    DisplayRampServices& services = GetDisplayRampServices();
    // A copy of the whole set of services, as the reference above reaches the shared one that is
    // changed here.
    const DisplayRampServices saved = services;
    int asked = 0, loads = 0, restores = 0;
    uint8_t animation = 0;
    services.findRampDevice = [&](TView*) {
      ++asked;
      return c.found;
    };
    services.readRamp = [](ColorTableRows&) {};
    // Returning false is the refusal; the count shows whether loading was tried at all.
    services.loadRamp = [&](const ColorTableRows&) {
      ++loads;
      return false;
    };
    services.restoreRamp = [&] { ++restores; };
    std::vector<uint8_t> before, during;
    uint32_t proxy = 0;
    bool proxyShown = false, pixels = false;
    // Starts at -1 so that the 0 expected below can only come from the dialog.
    int16_t rampKind = -1;
    const std::string name = std::string("adjustment-ramp-") + c.name;
    const int exit = RunScript(
        name.c_str(),
        {NewDocument(),
         [&] {
           FillPattern(FirstDocument());
           before = DocumentBytes();
           // Replaces the 1 from SetUp before the dialog is opened, so it comes up with its box
           // off.
           AdjustSettingsUnit().brightnessPreview = 0;
           animation = CurrentPreferences().tableAnimation;
           CurrentPreferences().tableAnimation = 1;
         },
         MenuCommand(kBrightnessCommandId),
         [&] {
           DrawAtIdle(4);
           ASSERT_NE(Dialog(), nullptr);
           Type("briF", "50");
         },
         [&] {
           DrawAtIdle(20);
           // The dialog's state, its proxy and the document are all read before the click on
           // Cancel.
           rampKind = Dialog()->RampKind();
           pixels = Dialog()->PreviewsPixels();
           proxyShown = ProxyPixel(5, 7, proxy);
           during = DocumentBytes();
           ClickControl(Window("cncl"));
         },
         [] { DrawAtIdle(4); }});
    // The replaced services refer to locals of this round, so they are put back before those go
    // out of scope.
    services = saved;
    CurrentPreferences().tableAnimation = animation;
    EXPECT_EQ(exit, 0);
    EXPECT_GT(asked, 0) << "the display is asked for its ramp";
    // Both ways count: without a device loadRamp must not be called, and with the refusing one it
    // must have been called at least once.
    EXPECT_EQ(loads > 0, c.found != 0);
    // As no load succeeded there is nothing to put back, and a restore would be a mistake.
    EXPECT_EQ(restores, 0) << "no ramp was changed";
    EXPECT_EQ(rampKind, 0);
    EXPECT_TRUE(pixels);
    ASSERT_TRUE(proxyShown);
    EXPECT_EQ(proxy, Rgb(7 + 50, 5 + 50, Brighter(PatternSample(2, 5, 7), 50)));
    EXPECT_EQ(during, before) << "with the box off the document keeps its pixels";
  }
}

// The eyedropper's sample of the photo, taken with Brightness +50 typed and
// the 'prev' box off, reaches the dialog, which makes the colour as the
// adjustment makes it the paint colour. (The sample is taken as the
// eyedropper's tracker takes it: a click in the image while the dialog is
// up does not reach the image's view yet.)
TEST_F(AdjustmentDialogsTest, AnEyedropperSampleSetsTheAdjustedColourAsPaintColour) {
  Levels8 painted{}, afterCancel{};
  bool sampled = false, taken = false;
  const int exit = RunScript(
      "adjustment-eyedropper",
      {NewDocument(),
       [] {
         FillPattern(FirstDocument());
         AdjustSettingsUnit().brightnessPreview = 0;
       },
       MenuCommand(kBrightnessCommandId),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         Type("briF", "50");
       },
       [&] {
         DrawAtIdle(20);
         TColorValue colour;
         // The box is off, so the sample is the unadjusted photo, red 7 and green 5. The dialog
         // has to add the 50 exactly once: from an adjusted sample red would come out as 107 and
         // not 57.
         sampled = FirstView()->SampleColorAtPoint({5, 7}, colour, EyedropperSampleSize());
         taken = ForwardToCurrentDialog(&colour, false);
         // Read right after the sample is handed over and again after Cancel, to show that closing
         // the dialog does not take the colour back.
         painted = GetPaintColor(true).GetRGB8();
         ClickControl(Window("cncl"));
       },
       [&] {
         DrawAtIdle(4);
         afterCancel = GetPaintColor(true).GetRGB8();
       }});
  EXPECT_EQ(exit, 0);
  ASSERT_TRUE(sampled);
  EXPECT_TRUE(taken) << "the dialog takes the sample";
  EXPECT_EQ(painted.r, 7 + 50);
  EXPECT_EQ(painted.g, 5 + 50);
  EXPECT_EQ(painted.b, Brighter(PatternSample(2, 5, 7), 50));
  EXPECT_EQ(afterCancel.r, painted.r) << "the paint colour stays after Cancel";
}

}  // namespace
