// Compositing Options on a floating selection shown by the whole program:
// opened by its menu command, the opacity and mode previewed in the
// document, OK posting one undoable change, Cancel leaving the float as it
// was; the command offered only for a float over the view's targets; the
// preview check box kept by the 'cmpc' unit.
#include <gtest/gtest.h>

#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/commands/CompositingChangeCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/BlendRangeCluster.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/CompositingOptionsDialog.h"
#include "platform/user/Input.h"
#include "framework/commands/MenuServices.h"
#include "tests/color/StreamBytes.h"
#include "tests/appframe/DialogClicks.h"
#include "tests/operations/PreviewDialogScript.h"
#include "tests/program/ProgramScript.h"
#include "toolbox/Failure.h"
#include "imageviews/ViewMenuState.h"

namespace {

using namespace program_script;
using namespace preview_script;

constexpr WPARAM kUndoCommandId = 101;

// The command is posted, not sent, so the step returns before the command is handled; what it
// opens is looked at in the next step.
Step MenuCommand(WPARAM command) {
  return [command] { PostMessage(GetFrameWindow(), WM_COMMAND, command, 0); };
}

// Null both when no preview dialog is open and when the open one is of another class.
TCompositingOptionsDialog* Dialog() { return dynamic_cast<TCompositingOptionsDialog*>(OpenPreviewDialog()); }

// The pointer leads into the live float and is null without one. The steps copy the value at once,
// because a later preview, OK or undo changes what it points to.
const FloatBlendSettings* FloatSettings() {
  const TFloatImage* floating = Image()->GetFloat();
  return floating != nullptr ? &floating->Blend() : nullptr;
}

// On the white background a black opaque layer, its top left corner lifted
// into a floating selection (the lift committed).
Step BlackFloat() {
  return [] {
    TNewLayerCommand* layerCommand = NewAddLayerCommand(FirstView(), nullptr, 0, -1, false);
    ASSERT_NE(layerCommand, nullptr);
    ASSERT_FALSE(CatchAnyFailure([&] { layerCommand->DoIt(); }).raised);
    layerCommand->Commit();
    layerCommand->Free();
    const SheetRef& layer = Image()->GetSheet(1);
    // The planes are filled directly, behind the image's back, so the composite has to be
    // invalidated afterwards or the old picture would still be drawn.
    for (int16_t c = 0; c < 3; ++c) layer->GetColorRef(c, kLivePlanes)->FillAll(0);
    layer->GetTransparencyRef(kLivePlanes)->FillAll(255);
    Image()->InvalidateComposite();
    PlaneRef selection = NewTiledPlane({0, 0, 20, 20}, 8);
    selection->FillAll(255);
    // The lift takes its area from the document's selection, so the selection has to be set before
    // the command is made.
    FirstDocument()->SetSelection(selection);
    FloatImageRef floating;
    TFloatSelectionCommand* lift = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] { lift = NewFloatSelectionCommand(1, FirstView(), false, floating); }).raised);
    ASSERT_FALSE(CatchAnyFailure([&] { lift->DoIt(); }).raised);
    // The lift is run by hand and finished here. A later Undo is then expected to take back the
    // dialog's change and leave the float in place.
    lift->Commit();
    lift->Free();
    ASSERT_TRUE(Image()->HasFloat());
    FirstDocument()->InvalidateAllChannels(false);
  };
}

// Whether the view's menu set-up offers Compositing Options.
bool Offered() {
  // The answer is caught by swapping the menu service's enable function for one that watches a
  // single command while SetupMenus runs. A command that is never mentioned counts as not offered.
  ViewMenuState state;
  BuildViewMenuState(*FirstView(), state);
  bool enabled = false;
  auto& services = GetMenuServices();
  const auto saved = services.setCommandEnabled;
  services.setCommandEnabled = [&](int32_t command, bool on) {
    if (command == kCompositingOptionsCommand) enabled = on;
  };
  CompositingPrefsUnit().SetupMenus(state);
  // The replacement refers to the local variable enabled, so it must be gone from the shared
  // services before this function returns.
  services.setCommandEnabled = saved;
  return enabled;
}

class CompositingOptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { AnswerNewImage(40, 50); }
};

TEST_F(CompositingOptionsDialogTest, OpacityAndModeArePreviewedAndOkPostsOneUndoableChange) {
  // The steps only record what they see, and the checks on the records follow once RunScript has
  // returned. These variables must outlive the script, since the steps hold references to them.
  uint8_t before = 0, previewed = 0, afterOk = 0, afterUndo = 0;
  FloatBlendSettings afterOkSettings, afterUndoSettings;
  bool offered = false, hasRanges = false;
  CommandNumber undoable = 0;
  const int exit = RunScript(
      "compositing-options-ok",
      {NewDocument(), BlackFloat(),
       [&] {
         DrawAtIdle(4);
         before = CompositeRed();
         offered = Offered();
       },
       MenuCommand(kCompositingOptionsCommand),
       [&] {
         DrawAtIdle(4);
         ASSERT_NE(Dialog(), nullptr);
         hasRanges = Item("rang") != nullptr;
         Type("opac", "50");
       },
       [&] {
         DrawAtIdle(20);
         // Read while the dialog is still open, so this is the preview and not the result of OK.
         previewed = CompositeRed();
         SaveScreen("compositing-options-dialog");
         ClickControl(Window("ok  "));
       },
       [&] {
         DrawAtIdle(4);
         afterOk = CompositeRed();
         afterOkSettings = *FloatSettings();
         TUndoableCommand* last = FirstView()->GetLastCommand();
         // Zero stands for no command as well as for one that cannot be undone, so the single
         // comparison below covers presence, undo and identity.
         undoable = last != nullptr && last->CanUndo() ? last->GetCommandNumber() : 0;
         PostMessage(GetFrameWindow(), WM_COMMAND, kUndoCommandId, 0);
       },
       [&] {
         DrawAtIdle(4);
         afterUndo = CompositeRed();
         afterUndoSettings = *FloatSettings();
       }});
  EXPECT_EQ(exit, 0);
  EXPECT_TRUE(offered);
  EXPECT_TRUE(hasRanges) << "an RGB float takes part in blend-if";
  EXPECT_EQ(before, 0);
  // The float was cut out of the black layer, so the white background shows through: 255 - 128 =
  // 127.
  EXPECT_NEAR(previewed, 127, 1) << "half the black float over white";
  EXPECT_EQ(afterOk, previewed);
  // 50 percent of 255 is 127.5, stored as 128.
  EXPECT_EQ(afterOkSettings.opacity, 128);
  EXPECT_EQ(undoable, kCompositingOptionsCommand);
  EXPECT_EQ(afterUndo, 0);
  EXPECT_EQ(afterUndoSettings.opacity, 255);
  EXPECT_EQ(OpenPreviewDialog(), nullptr);
}

TEST_F(CompositingOptionsDialogTest, CancelLeavesTheFloatAsItWas) {
  uint8_t previewed = 0, afterCancel = 0;
  BlendMode previewedMode = 0;
  FloatBlendSettings was, after;
  const int exit = RunScript("compositing-options-cancel",
                             {NewDocument(), BlackFloat(),
                              [&] { was = *FloatSettings(); },
                              MenuCommand(kCompositingOptionsCommand),
                              [&] {
                                DrawAtIdle(4);
                                ASSERT_NE(Dialog(), nullptr);
                                // The float's pixels over a layer it was cut from.
                                auto* mode = static_cast<TPopup*>(Item("mode"));
                                BlendMode screen = kBlendScreen;
                                mode->SetCurrentItem(FindBlendModeInList(screen, BlendModeListWithClear), true);
                                // The popup was set by the script and not by a user's click, so
                                // the dialog is handed the choice event here to act on the new
                                // mode.
                                Dialog()->DoEvent(kPopupChoiceEvent, mode, nullptr);
                                Type("opac", "20");
                              },
                              [&] {
                                DrawAtIdle(20);
                                previewed = CompositeRed();
                                // The mode is read from the float's settings because the sampled
                                // pixel does not reveal it: 255 x 0.8 = 204 is what the opacity
                                // alone would give.
                                previewedMode = FloatSettings()->blendMode;
                                ClickControl(Window("cncl"));
                              },
                              [&] {
                                DrawAtIdle(4);
                                afterCancel = CompositeRed();
                                after = *FloatSettings();
                              }});
  EXPECT_EQ(exit, 0);
  EXPECT_NEAR(previewed, 204, 1) << "a fifth of the black float over white";
  EXPECT_EQ(previewedMode, kBlendScreen);
  EXPECT_EQ(afterCancel, 0);
  // The whole settings are compared, so mode and opacity both have to be back.
  EXPECT_EQ(after, was);
  EXPECT_EQ(OpenPreviewDialog(), nullptr);
}

TEST_F(CompositingOptionsDialogTest, OfferedOnlyForAFloatOverTheTargets) {
  // Each flag starts as the opposite of what is expected, so a step that did not run cannot pass
  // unnoticed.
  bool withoutFloat = true, withFloat = false;
  const int exit = RunScript("compositing-options-offered",
                             {NewDocument(), [&] { withoutFloat = Offered(); }, BlackFloat(),
                              [&] { withFloat = Offered(); }});
  EXPECT_EQ(exit, 0);
  EXPECT_FALSE(withoutFloat);
  EXPECT_TRUE(withFloat);
}

TEST_F(CompositingOptionsDialogTest, ThePlainTemplateHasNoRanges) {
  bool plain = false, hasRanges = true, hasOpacity = false;
  const int exit = RunScript("compositing-options-plain", {[&] {
                               TWindow* window = GetViewBuilder()->CreateWindowFromTemplate(
                                   kCompositingOptionsPlainTemplate, nullptr);
                               ASSERT_NE(window, nullptr);
                               window->OpenSubviews();
                               // The plain template has to build the same dialog class, which
                               // therefore must cope with a window that lacks the ranges item.
                               plain = dynamic_cast<TCompositingOptionsDialog*>(window) != nullptr;
                               hasRanges = window->FindSubView(FourCC("rang")) != nullptr;
                               hasOpacity = window->FindSubView(FourCC("opac")) != nullptr;
                               // The window is closed in the same step that made it, so none is
                               // left open when the script ends.
                               window->CloseWindow();
                             }});
  EXPECT_EQ(exit, 0);
  EXPECT_TRUE(plain);
  EXPECT_FALSE(hasRanges);
  EXPECT_TRUE(hasOpacity);
}

TEST(CompositingPrefsUnitTest, ThePreviewBoxRoundTripsAndIsOnWithoutABlock) {
  TCompositingPrefsUnit& unit = CompositingPrefsUnit();
  EXPECT_EQ(unit.Key(), FourCC("cmpc"));
  EXPECT_EQ(unit.Version(), 1);
  // Set to 0 first, so that the 1 after reading without a block can only come from the default.
  unit.PreviewOn() = 0;
  ASSERT_FALSE(CatchAnyFailure([&] { unit.ReadBlock(nullptr); }).raised);
  EXPECT_EQ(unit.PreviewOn(), 1);
  for (uint8_t value : {0, 1}) {
    unit.PreviewOn() = value;
    const std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& writer) { unit.WriteBlock(writer); });
    EXPECT_EQ(bytes, std::vector<uint8_t>{value});
    // The opposite value is put in before reading, so the match below proves that the byte was
    // really read back.
    unit.PreviewOn() = uint8_t(1 - value);
    ASSERT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& reader) { unit.ReadBlock(&reader); }).raised);
    EXPECT_EQ(unit.PreviewOn(), value);
  }
  // The unit is shared by the whole program, so the box is left on, as it is without a block.
  unit.PreviewOn() = 1;
}

}  // namespace
