// The Layer Options dialog with live preview on a layered document shown by
// the whole program: the opacity previewed in the document, Cancel taking
// it back, OK posting one undoable command, the band popup of each image
// mode and the blend-if ranges read back as they were given or edited.
#include <gtest/gtest.h>

#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/TriangleSlider.h"
#include "imagedata/commands/LayerOptionsCommand.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/BlendRangeCluster.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/LayerOptionsDialog.h"
#include "platform/user/Input.h"
#include "tests/appframe/DialogClicks.h"
#include "tests/operations/PreviewDialogScript.h"
#include "tests/program/ProgramScript.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/Failure.h"

namespace {

using namespace program_script;
using namespace preview_script;

// Drives the Layer Options dialog the way a person would, as lists of steps that RunScript plays
// in the running program. A step opens the dialog, and the following steps type into it, click and
// sample the composite while the call that opened it has not yet returned. The steps store what
// they see in locals of the test, which are compared after RunScript returns. Changes need idle
// time before they can be seen, so most steps begin with DrawAtIdle. The background is layer 0 and
// the black layer added by the script is layer 1.
constexpr WPARAM kUndoCommandId = 101;

// Null both when no dialog is open and when the open one is of another type, so the steps check it
// before they type.
TSheetOptionsDialog* Dialog() { return dynamic_cast<TSheetOptionsDialog*>(OpenPreviewDialog()); }

// On the white background a black opaque layer named "Top", made as New
// Layer makes it (the command done at once, and committed).
Step AddBlackLayer() {
  // Nothing happens until the script plays the step; by then NewDocument, listed before it, has
  // made the document.
  return [] {
    SheetOptions options;
    options.SetName(CountedString("Top"));
    TNewLayerCommand* command = NewAddLayerCommand(FirstView(), &options, 0, -1, false);
    ASSERT_NE(command, nullptr);
    // The command is done and committed directly instead of being posted, so the undo in the tests
    // meets the options command and not this one.
    ASSERT_FALSE(CatchAnyFailure([&] { command->DoIt(); }).raised);
    command->Commit();
    command->Free();
    ASSERT_EQ(Image()->CountLayers(), 2);
    const SheetRef& layer = Image()->GetSheet(1);
    // Three colour planes of 0 make black, and a transparency plane of 255 makes the layer fully
    // opaque.
    for (int16_t c = 0; c < 3; ++c) layer->GetColorRef(c, kLivePlanes)->FillAll(0);
    layer->GetTransparencyRef(kLivePlanes)->FillAll(255);
    // The planes were written directly, so the composite must be told that it is out of date, or
    // CompositeRed could read the old white.
    Image()->InvalidateComposite();
    FirstDocument()->InvalidateAllChannels(false);
  };
}

// Layer Options for layer 1 as the Layers palette asks for it; the failure's
// code is kept (1 when none).
struct OptionsRun {
  // Stays -1 until DoLayerOptions returns. Afterwards 1 means OK, 0 means Cancel and another value
  // is the error code.
  int result = -1;
  int16_t layer = 1;
  Step Start() {
    // The step holds a pointer to this object, so the object must outlive the script. The layer is
    // read when the step runs and may be set until then.
    return [this] {
      const CaughtFailure caught = CatchAnyFailure([this] { DoLayerOptions(FirstView(), layer); });
      result = caught.raised ? caught.error : 1;
    };
  }
};

// In the open dialog: opacity 20% and the group box clicked on.
Step ChangeOpacityAndGroup() {
  return [] {
    // Gives the dialog time to come up before it is looked for.
    DrawAtIdle(4);
    ASSERT_NE(Dialog(), nullptr);
    Type("opac", "20");
    ClickControl(Window("prot"));
  };
}

class LayerOptionsDialogTest : public ::testing::Test {
 protected:
  // Prepares the answer to the New dialog that the NewDocument step brings up.
  void SetUp() override { AnswerNewImage(40, 50); }
};

TEST_F(LayerOptionsDialogTest, OpacityIsPreviewedAndOkPostsOneUndoableCommand) {
  OptionsRun run;
  uint8_t before = 0, previewed = 0, afterOk = 0, afterUndo = 0;
  uint8_t opacityAfterOk = 0, opacityAfterUndo = 0;
  std::string name;
  const int exit = RunScript(
      "layer-options-ok",
      {NewDocument(), AddBlackLayer(),
       [&] {
         DrawAtIdle(4);
         // Taken before the dialog opens, this shows that the opaque layer hides the white
         // background completely.
         before = CompositeRed();
       },
       run.Start(),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         char text[64] = {};
         GetWindowText(Window("name"), text, sizeof text);
         name = text;
         Type("opac", "50");
       },
       [&] {
         // The steps that read a preview wait with 20, where the others use 4, so that the preview
         // can be drawn first.
         DrawAtIdle(20);
         previewed = CompositeRed();
         SaveScreen("layer-options-dialog");
         // Controls are named by four characters, so the short name is padded with two blanks.
         ClickControl(Window("ok  "));
       },
       [&] {
         DrawAtIdle(4);
         afterOk = CompositeRed();
         opacityAfterOk = Image()->GetSheet(1)->options.opacity;
         // Posted and not sent: the undo is handled after this step has returned, and the next
         // step reads its effect.
         PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0);
       },
       [&] {
         DrawAtIdle(4);
         afterUndo = CompositeRed();
         opacityAfterUndo = Image()->GetSheet(1)->options.opacity;
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(name, "Top");
  EXPECT_EQ(before, 0);
  // 50% is stored as 128 of 255, which leaves 127 of the white background's 255.
  EXPECT_NEAR(previewed, 127, 1) << "half the black layer over white";
  // OK must leave exactly the colour that was previewed, without a jump when the command replaces
  // the preview.
  EXPECT_EQ(afterOk, previewed);
  EXPECT_EQ(opacityAfterOk, 128);
  EXPECT_EQ(afterUndo, 0);
  EXPECT_EQ(opacityAfterUndo, 255);
  EXPECT_EQ(OpenPreviewDialog(), nullptr);
}

// At 1:2 the preview works on the document's reduced copy, and the document
// window draws from that copy: the previewed opacity is on the screen while
// the dialog is up, and the full-size composite is not rebuilt for it.
TEST_F(LayerOptionsDialogTest, OpacityIsPreviewedOnTheScreenAtOneToTwo) {
  OptionsRun run;
  // The starting values differ from the expected ones, so a step that never ran cannot pass for a
  // success.
  uint32_t before = 1, previewed = 0;
  int16_t copyFactor = 1;
  int32_t fullBuilt = -1, copyBuilt = 0;
  // Reads a point three pixels inside the view from the real screen, since the composite alone
  // would not show what the window draws.
  const auto pixel = [] {
    const POINT at = ViewOnScreen(FirstView());
    return ScreenPixel(at.x + 3, at.y + 3);
  };
  const int exit = RunScript("layer-options-half",
                             {NewDocument(), AddBlackLayer(), [] { FirstView()->SetZoom(-2, true); },
                              [&] {
                                DrawAtIdle(4);
                                before = pixel();
                              },
                              run.Start(),
                              [&] {
                                DrawAtIdle(4);
                                ASSERT_NE(Dialog(), nullptr);
                                Type("opac", "50");
                                // The count so far is the baseline; the next step subtracts it,
                                // which leaves the pieces built because of the preview.
                                fullBuilt = Image()->CompositePiecesBuilt();
                              },
                              [&] {
                                DrawAtIdle(20);
                                fullBuilt = Image()->CompositePiecesBuilt() - fullBuilt;
                                // The reduced copy is examined before the click on Cancel, while
                                // the preview is still up.
                                copyFactor = FirstDocument()->PreviewCopyFactor();
                                // Without a copy copyBuilt stays 0 and the check after the script
                                // fails, instead of a null pointer being followed here.
                                if (TLayeredImage* copy = FirstDocument()->PreviewCopy())
                                  copyBuilt = copy->CompositePiecesBuilt();
                                previewed = pixel();
                                SaveScreen("layer-options-half");
                                ClickControl(Window("cncl"));
                              }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(copyFactor, -2);
  EXPECT_GT(copyBuilt, 0);
  EXPECT_EQ(fullBuilt, 0);
  EXPECT_NEAR(int(previewed & 0xFF), 127, 1) << "half the black layer over white";
  // The multiplication repeats the low byte in all three components, 0x7F becoming 0x7F7F7F, so
  // the pixel must be a neutral grey.
  EXPECT_EQ(previewed, (previewed & 0xFF) * 0x010101u);
}

TEST_F(LayerOptionsDialogTest, CancelTakesThePreviewBackAndChangesNothing) {
  OptionsRun run;
  uint8_t previewed = 0, afterCancel = 0;
  SheetOptions afterOptions;
  // Starts at 1, so that the expected 0 must really have been read from the document.
  uint8_t groupAfter = 1;
  const int exit = RunScript("layer-options-cancel",
                             {NewDocument(), AddBlackLayer(), run.Start(),
                              ChangeOpacityAndGroup(),
                              [&] {
                                DrawAtIdle(20);
                                previewed = CompositeRed();
                                ClickControl(Window("cncl"));
                              },
                              [&] {
                                DrawAtIdle(4);
                                afterCancel = CompositeRed();
                                Image()->GetLayerOptions(1, afterOptions);
                                // The group setting is read by a call of its own, separate from
                                // the layer's options.
                                groupAfter = Image()->GetLayerListFlag(1);
                              }});
  EXPECT_EQ(exit, 0);
  // Cancel leaves DoLayerOptions by raising a failure with code 0, which OptionsRun keeps apart
  // from the 1 of a normal return.
  EXPECT_EQ(run.result, 0) << "Cancel is the silent failure";
  // At 20% much of the white shows through. Without this check a preview that never appeared would
  // look like one taken back.
  EXPECT_NE(previewed, 0);
  EXPECT_EQ(afterCancel, 0);
  EXPECT_EQ(afterOptions.opacity, 255);
  EXPECT_EQ(groupAfter, 0);
}

TEST_F(LayerOptionsDialogTest, ResetRestoresTheOldValuesAndTheBottomLayersGroupBoxIsDimmed) {
  OptionsRun top, bottom;
  // Set before the script runs, so the second dialog opens on the background.
  bottom.layer = 0;
  uint8_t previewed = 0, afterReset = 0;
  std::string opacityAfterReset;
  bool groupAfterReset = true, bottomGroupDimmed = false;
  SheetOptions bottomOptions;
  const int exit = RunScript(
      "layer-options-reset",
      {NewDocument(), AddBlackLayer(), top.Start(),
       ChangeOpacityAndGroup(),
       [&] {
         DrawAtIdle(20);
         previewed = CompositeRed();
         // Cancel with Alt held resets the dialog.
         Dialog()->RequestPreview();
       },
       [&] {
         DrawAtIdle(20);
         // The dialog is still open here; black shows that the preview followed the values back to
         // full opacity.
         afterReset = CompositeRed();
         char text[16] = {};
         GetWindowText(Window("opac"), text, sizeof text);
         opacityAfterReset = text;
         groupAfterReset = static_cast<TCheckBox*>(Item("prot"))->IsChecked();
         // OK after a reset must still end normally, with the result 1.
         ClickControl(Window("ok  "));
       },
       bottom.Start(),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         bottomGroupDimmed = static_cast<TControl*>(Item("prot"))->IsDimmed();
         // The opacity of the bottom layer can be changed although its group box is dimmed.
         Type("opac", "40");
       },
       [&] {
         DrawAtIdle(20);
         ClickControl(Window("ok  "));
       },
       [&] {
         DrawAtIdle(4);
         Image()->GetLayerOptions(0, bottomOptions);
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(top.result, 1);
  EXPECT_NE(previewed, 0);
  EXPECT_EQ(afterReset, 0);
  EXPECT_EQ(opacityAfterReset, "100");
  EXPECT_FALSE(groupAfterReset);
  EXPECT_EQ(bottom.result, 1);
  EXPECT_TRUE(bottomGroupDimmed);
  // 40% of 255 is 102.
  EXPECT_EQ(bottomOptions.opacity, 102);
}

TEST_F(LayerOptionsDialogTest, BandsOfEachModeAndRangesReadBack) {
  OptionsRun run;
  // What the band popup offers for one image mode, item by item, and whether its first item is the
  // composite.
  struct Bands {
    std::vector<int16_t> ranges;
    std::vector<std::string> names;
    bool compositeFirst = false;
  };
  Bands rgb, cmyk, grey;
  SheetOptions given, back, edited;
  int16_t bandAfterKey = -1;
  bool whiteSplit = false, whiteJoined = false;
  int16_t bandAfterTypedKey = -1;
  // Popup items are numbered from 1. The lists are appended to, so every call needs an empty
  // Bands.
  const auto read = [](TBandPopup* popup, Bands& bands) {
    for (int16_t item = 1; item <= popup->CountItems(); ++item) {
      bands.ranges.push_back(popup->RangeOfItem(item));
      CountedString text;
      popup->GetItemText(item, text);
      bands.names.push_back(text.ToString());
    }
    bands.compositeFirst = popup->FirstIsComposite();
  };
  // Makes a document that is never shown and serves only to set up the popup. The caller must free
  // it.
  const auto other = [](ImageMode mode, int16_t channels) {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    document->SetImageAttributes({10, 10}, mode, 8, channels, -108);
    return document;
  };
  const int exit = RunScript(
      "layer-options-bands",
      {NewDocument(), AddBlackLayer(), run.Start(),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         auto* cluster = dynamic_cast<TBlendRangeCluster*>(Item("rang"));
         auto* popup = dynamic_cast<TBandPopup*>(Item("band"));
         ASSERT_NE(cluster, nullptr);
         ASSERT_NE(popup, nullptr);
         read(popup, rgb);
         for (const auto& [mode, channels, bands] :
              {std::tuple{kModeCMYK, int16_t(4), &cmyk}, std::tuple{kModeGrayscale, int16_t(1), &grey}}) {
           TImageDocument* document = other(mode, channels);
           // The open dialog's own popup is set up again for each foreign document, which saves
           // opening a dialog per mode.
           popup->SetUpBands(*document);
           read(popup, *bands);
           document->Free();
         }
         // Ranges given come back as they were, through every band.
         for (int16_t slot = 0; slot < kBlendIfSlotCount; ++slot)
           given.ranges[size_t(slot)] = {int16_t(slot), int16_t(slot + 10), int16_t(200 + slot), int16_t(250)};
         // Hands the cluster the RGB document again after the trials with the other modes. The
         // values differ from slot to slot, slot 2 getting 2, 12, 202 and 250, so mixed-up slots
         // would show.
         cluster->SetValues(*FirstDocument(), given, false);
         cluster->GetValues(back);
         // Edit the red band's underlying white readouts, choose green by
         // its key, and the edits are kept.
         ASSERT_TRUE(cluster->SelectBandByDigit('1'));
         // The white pair of range 1 was 201 and 250. With the upper value at 240 the two still
         // differ, so the triangle is split and its halves have no partner.
         Type("dst4", "240");
         auto* sliders = dynamic_cast<TSliderSet*>(Item("dsld"));
         ASSERT_NE(sliders, nullptr);
         whiteSplit = sliders->GetSlider(3)->Partner() == nullptr;
         // Both halves of the white triangle at one value: they move as one.
         Type("dst3", "240");
         whiteJoined = sliders->GetSlider(3)->Partner() == sliders->GetSlider(4);
         ASSERT_TRUE(cluster->SelectBandByDigit('2'));
         bandAfterKey = cluster->Band();
         // Read after the switch to green, so the red edits must have been stored when the band
         // changed.
         cluster->GetValues(edited);
         // Ctrl+3 as a person types it: the third channel, blue.
         InjectKeyStroke('3', {VK_CONTROL});
       },
       [&] {
         DrawAtIdle(2);
         auto* cluster = dynamic_cast<TBlendRangeCluster*>(Item("rang"));
         ASSERT_NE(cluster, nullptr);
         // The injected key is handled after the step that sent it, which is why the band is read
         // here.
         bandAfterTypedKey = cluster->Band();
         ClickControl(Window("cncl"));
       },
       [] { DrawAtIdle(4); }});
  EXPECT_EQ(exit, 0);
  // A band's number is the index of its first range: red is 0, green 2, blue 4 and the composite
  // 8. The range after it belongs to the underlying layers, so the red edits land in range 1.
  EXPECT_EQ(rgb.ranges, (std::vector<int16_t>{8, 0, 2, 4}));
  EXPECT_EQ(rgb.names, (std::vector<std::string>{"Gray", "Red", "Green", "Blue"}));
  EXPECT_TRUE(rgb.compositeFirst);
  EXPECT_EQ(cmyk.ranges, (std::vector<int16_t>{8, 0, 2, 4, 6}));
  // A grayscale document has a single band, so there is no composite in front of it.
  EXPECT_EQ(grey.ranges, (std::vector<int16_t>{0}));
  EXPECT_FALSE(grey.compositeFirst);
  EXPECT_TRUE(back.ranges == given.ranges);
  EXPECT_EQ(bandAfterKey, 2);
  EXPECT_EQ(bandAfterTypedKey, 4);
  // Of range 1 just the white values change, 201 and 250 both becoming 240; the black values 1 and
  // 11 must survive.
  BlendIfRange red = given.ranges[1];
  red.whiteLow = 240;
  red.whiteHigh = 240;
  EXPECT_TRUE(whiteSplit);
  EXPECT_TRUE(whiteJoined);
  EXPECT_TRUE(edited.ranges[1] == red);
  // Range 0, red of the layer itself, must not be touched by edits of the underlying readouts.
  EXPECT_TRUE(edited.ranges[0] == given.ranges[0]);
}

TEST_F(LayerOptionsDialogTest, QuickOpacityAndModeChangesAreUndoable) {
  std::vector<int> opacities, modes;
  // Used directly as a step after each change. It waits first, then adds one entry to both lists,
  // so their order is the order of the script.
  const auto see = [&] {
    DrawAtIdle(4);
    opacities.push_back(Image()->GetSheet(1)->options.opacity);
    modes.push_back(Image()->GetSheet(1)->options.blendMode);
  };
  const auto undo = [] { PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0); };
  const int exit = RunScript("layer-options-quick",
                             {NewDocument(), AddBlackLayer(), [] { SetLayerOpacity(FirstView(), 1, 100); }, see,
                              [] { SetLayerBlendMode(FirstView(), 1, kBlendScreen); }, see,
                              // The same mode again posts nothing: undo takes the screen mode back.
                              [] { SetLayerBlendMode(FirstView(), 1, kBlendScreen); }, undo, see});
  EXPECT_EQ(exit, 0);
  // SetLayerOpacity takes the stored scale of 0 to 255, not a percentage. The last 100 shows that
  // the undo took back the mode alone.
  EXPECT_EQ(opacities, (std::vector<int>{100, 100, 100}));
  // Had the repeated screen mode posted a command, the undo would have removed that one and the
  // last entry would still be screen.
  EXPECT_EQ(modes, (std::vector<int>{kBlendNormal, kBlendScreen, kBlendNormal}));
}

}  // namespace
