// The adjustment dialogs on a document shown by the whole program: opened by
// their menu commands, previewed in the document and in the proxy, OK
// posting one undoable adjustment, Cancel leaving the document as it was,
// the display-ramp preview's fall-back to pixels, and colours sampled in
// the image shown through the adjustment.
#include <gtest/gtest.h>

#include <string>

#include "colour/PaintColors.h"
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
#include "tests/shell/DialogClicks.h"
#include "tests/shell/program/ProgramScript.h"

namespace {

using namespace program_script;
using namespace preview_script;

constexpr WPARAM kUndoCommandId = 101;
constexpr WPARAM kBrightnessCommandId = 1803;

Step MenuCommand(WPARAM command) {
  return [command] { PostMessage(GetFrameWindow(), WM_COMMAND, command, 0); };
}

TAdjustmentDialog* Dialog() { return dynamic_cast<TAdjustmentDialog*>(OpenPreviewDialog()); }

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
  if (proxy == nullptr || proxy->Zoom() != 1) return false;
  const LongRect visible = proxy->GetVisibleRect();
  if (!visible.ContainsPoint({v, h})) return false;
  const LongPoint corner = proxy->LocalToRootPoint({v, h});
  POINT at{corner.h, corner.v};
  ClientToScreen(Dialog()->PortWindow(), &at);
  pixel = ScreenPixel(at.x, at.y);
  return true;
}

uint8_t Brighter(int value, int by) { return uint8_t(std::min(value + by, 255)); }

class AdjustmentDialogsTest : public ::testing::Test {
 protected:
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
  const int exit = RunScript(
      "adjustment-brightness-cancel",
      {NewDocument(), [] { FillPattern(FirstDocument()); }, [&] { before = DocumentBytes(); },
       MenuCommand(kBrightnessCommandId),
       [&] {
         DrawAtIdle(4);
         opened = dynamic_cast<TBrightnessDialog*>(Dialog()) != nullptr;
         ASSERT_TRUE(opened);
         Type("briF", "50");
       },
       [&] {
         DrawAtIdle(20);
         previewed = Sample(0, 5, 7);
         SaveScreen("adjustment-brightness-dialog");
         // The box off: the document at once has its pixels back, the proxy
         // keeps the result.
         ClickControl(Window("prev"));
       },
       [&] {
         DrawAtIdle(20);
         boxOff = Sample(0, 5, 7);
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
         lastBrightness = AdjustSettingsUnit().lastBrightness;
         lastContrast = AdjustSettingsUnit().lastContrast;
         TUndoableCommand* last = FirstView()->GetLastCommand();
         undoable = last != nullptr && last->CanUndo() ? last->GetCommandNumber() : 0;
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
         ClickControl(Window("ok  "));
       },
       [&] {
         DrawAtIdle(4);
         afterNeutral = DocumentBytes();
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(undoable, kBrightnessContrastCommand);
  uint8_t table[256];
  BuildBrightnessContrastTable(pivot, -20, 10, false, table);
  EXPECT_EQ(afterOk, table[40]) << "green 40 through the table around the pivot " << pivot;
  EXPECT_EQ(afterUndo, before);
  EXPECT_EQ(afterNeutral, before);
  EXPECT_EQ(lastBrightness, -20) << "OK remembers the values";
  EXPECT_EQ(lastContrast, 10);
}

}  // namespace
