// The transparency background dialog and the quick mask options, built from
// the program's resources: the grid size dims and enables the colour
// patches, the colour pairs set both colours, Preview shows each change at
// once and Cancel puts back what was there; the quick mask options edit the
// default the next quick mask takes, or the document's quick mask, whose
// mask is inverted when what it marks changes.
#include <gtest/gtest.h>

#include "tests/appframe/DialogClicks.h"
#include "tests/appframe/ResourceDialogFixture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/CheckerOptionsDialog.h"
#include "color/ColorPatch.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/PatternPreview.h"
#include "framework/controls/Popup.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/views/WindowServices.h"
#include "imagedata/commands/QuickMaskOptions.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMStartup.h"
#include "imagedata/document/ChannelInfo.h"
#include "imagedata/document/ImageDocument.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/ColorTable.h"
#include "toolbox/PatternPixels.h"
#include "color/ColorTables.h"
#include "platform/comdlg/ColorDialog.h"
#include "platform/user/WindowPaint.h"
#include "tests/support/FailureTesting.h"
#include "tests/support/GoldenImage.h"
#include "tests/appframe/DialogStepRunner.h"
#include "tests/program/DialogTestSupport.h"

namespace {

// Drives the background dialog and the quick mask options through scripted steps and checks the
// global records they edit. The fixture saves the background settings and services in SetUp and
// puts them back in TearDown; the quick mask fixture builds on it and does the same for the
// default quick mask record. A test gives Run the call that opens the dialog and a list of steps,
// which run while the dialog's loop waits. Views exist only during that time, so steps copy what
// they see into locals of the test and the expectations read those after Run returns. The pattern
// and channel name tests open no dialog.
class BackgroundDialogTest : public ResourceDialogFixture {
 protected:
  void SetUp() override {
    ResourceDialogFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before more is set up.
    if (IsSkipped()) return;
    InstallCheckerOptionsDialog();
    // Held in an optional so that it is built after the base fixture is ready and destroyed before
    // the base is torn down.
    identity_.emplace();
    // Both globals are saved before the lines below replace them.
    savedBackground_ = CurrentBackground();
    savedServices_ = GetBackgroundServices();
    CurrentBackground() = BackgroundSettings();
    // Default settings with the grid on are the known start; the first test builds the same value
    // again to check what Cancel restores.
    CurrentBackground().gridOn = 1;
    // Both callbacks capture the fixture, so TearDown must put the old services back before it
    // dies. The flag is read at each call, which lets a test change it between two dialogs.
    GetBackgroundServices().anyDocumentShowsBackground = [this] { return documentShows_; };
    GetBackgroundServices().invalidateBackgroundDocuments = [this] { ++invalidated_; };
  }
  void TearDown() override {
    SetMessageWaitHook(nullptr);
    CurrentBackground() = savedBackground_;
    GetBackgroundServices() = savedServices_;
    identity_.reset();
    ResourceDialogFixture::TearDown();
  }

  // The helpers below look the dialog up afresh at each call and use it unchecked, so call them
  // only from steps, while a dialog is up.
  static TTGDialog* Dialog() { return CurrentDialog(); }
  static TView* View(FourCharCode key) { return Dialog()->FindSubView(key); }
  static HWND Item(FourCharCode key) {
    TView* view = View(key);
    return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
  }
  // The cast is not checked: the key must name a control, and in PopupItem a popup.
  static bool Dimmed(FourCharCode key) { return dynamic_cast<TControl*>(View(key))->IsDimmed(); }
  static int16_t PopupItem(FourCharCode key) { return dynamic_cast<TPopup*>(View(key))->GetCurrentItem(); }
  static void SavePicture(const std::string& name) { ExpectDialogMatchesGolden(Dialog(), name); }
  // Runs the dialog with the steps, one each time the loop waits, then
  // presses the button (until the dialog has gone).
  CaughtFailure Run(std::function<void()> dialogRun, std::vector<std::function<void()>> steps,
                    FourCharCode last = FourCC("ok  ")) {
    CaughtFailure caught;
    // The window is passed as a lookup because the dialog does not exist until dialogRun opens it.
    // The failure is caught inside the action, so a cancel, which raises, does not unwind through
    // the step runner.
    RunDialogSteps({.window = DialogWindowOf([this] { return Dialog(); }),
                    .steps = std::move(steps),
                    .press = [this, last] { ClickControl(Item(last)); }},
                   [&] { caught = CatchAnyFailure(dialogRun); });
    return caught;
  }

  bool documentShows_ = true;
  // Counts over the whole test and is not reset between two dialogs.
  int invalidated_ = 0;
  BackgroundSettings savedBackground_;
  BackgroundServices savedServices_;
  std::optional<IdentityMonitorTables> identity_;
};

TEST_F(BackgroundDialogTest, PreviewShowsEachChangeAndCancelPutsBackWhatWasThere) {
  TViewBuilder builder;
  // One snapshot of the dialog and the settings. The preview flags start as the opposite of what
  // the opened dialog must show, so a step that did not run fails the test.
  struct Seen {
    int16_t size = 0, pair = 0;
    bool firstDimmed = false, secondDimmed = false, previewDimmed = true, previewChecked = false;
    BackgroundSettings current;
  } opened, none, large, red, picked;
  // Clicks and snapshots are separate steps, so the dialog's loop gets to run between a click and
  // the reading of its effect.
  auto seen = [&] {
    return Seen{Dialog()->GetRadioIndexByKey(FourCC("size")), PopupItem(FourCC("cpop")), Dimmed(FourCC("col1")),
                Dimmed(FourCC("col2")), Dimmed(FourCC("prev")),
                dynamic_cast<TCheckBox*>(View(FourCC("prev")))->IsChecked(), CurrentBackground()};
  };
  const CaughtFailure cancelled = Run([] { RunCheckerOptionsDialog(nullptr); },
                                      {
                                          [&] {
                                            SavePicture("background-dialog.png");
                                            opened = seen();
                                          },
                                          [&] { ClickControl(Item(FourCC("gnon"))); },
                                          [&] { none = seen(); },
                                          [&] { ClickControl(Item(FourCC("glrg"))); },
                                          [&] { large = seen(); },
                                          [&] { OpenPopupList(Item(FourCC("cpop"))); },
                                          [&] { PickPopupItem(Item(FourCC("cpop")), 7); },
                                          [&] { red = seen(); },
                                          // A colour of the picker's for the first patch: no pair any more.
                                          [&] {
                                            // The answer has to be queued before the mouse
                                            // command, since that command opens the colour
                                            // chooser.
                                            QueueColorChooserAccept(RGB(0, 128, 0));
                                            // (The fixture has no application to route the mouse.)
                                            View(FourCC("col1"))->MakeMouseCommand({4, 4}, nullptr, 0);
                                          },
                                          [&] { picked = seen(); },
                                      },
                                      FourCC("cncl"));
  // Cancel leaves the dialog by raising a failure with error 0, so raised is true although nothing
  // went wrong.
  EXPECT_TRUE(cancelled.raised);
  EXPECT_EQ(cancelled.error, 0) << "Cancel is the silent failure";
  // Medium grid of the light pair, previewed in the open documents.
  EXPECT_EQ(opened.size, 3);
  // The popup finds its item from the colours: the default settings match item 3.
  EXPECT_EQ(opened.pair, 3);
  EXPECT_FALSE(opened.firstDimmed || opened.secondDimmed || opened.previewDimmed);
  EXPECT_TRUE(opened.previewChecked);
  // No grid: both colours dimmed, the documents show no grid at once.
  EXPECT_EQ(none.size, 1);
  EXPECT_TRUE(none.firstDimmed && none.secondDimmed);
  EXPECT_EQ(none.current.gridOn, 0);
  // A size again: the colours come back, the grid is 16 pixels.
  EXPECT_FALSE(large.firstDimmed || large.secondDimmed);
  EXPECT_EQ(large.current.gridOn, 1);
  EXPECT_EQ(large.current.gridSize, 16);
  // The red pair: white and light red.
  EXPECT_EQ(red.pair, 7);
  // Index 1 of a colour is red and index 2 green. White and light red both have red 255, so the
  // green of 204 tells the second one apart.
  EXPECT_EQ(red.current.first[1], 255);
  EXPECT_EQ(red.current.second[1], 255);
  EXPECT_EQ(red.current.second[2], 204);
  EXPECT_EQ(ColorChooserRequestCount(), 1);
  // The picked green matches no pair, so the popup goes to item 1. Only the first colour changes:
  // its green is 128 from the chooser, while the second keeps 204 from the red pair.
  EXPECT_EQ(picked.pair, 1);
  EXPECT_EQ(picked.current.first[2], 128);
  EXPECT_EQ(picked.current.second[2], 204);
  // Cancel put back the settings the dialog started with.
  EXPECT_TRUE(SameBackground(CurrentBackground(), [] {
    BackgroundSettings s;
    s.gridOn = 1;
    return s;
  }()));
  // A lower bound, one for each of the four changes made above; further invalidations, such as for
  // the restore, are allowed.
  EXPECT_GE(invalidated_, 4);

  // Without a document that can show the background, Preview is dimmed;
  // OK keeps the choice.
  documentShows_ = false;
  // Both start as the opposite of the expected values, so the first step must have run for the
  // test to pass.
  bool previewDimmed = false, previewChecked = true;
  const CaughtFailure confirmed = Run([] { RunCheckerOptionsDialog(nullptr); },
                                      {
                                          [&] {
                                            previewDimmed = Dimmed(FourCC("prev"));
                                            previewChecked = dynamic_cast<TCheckBox*>(View(FourCC("prev")))->IsChecked();
                                          },
                                          [&] { ClickControl(Item(FourCC("gsml"))); },
                                      });
  ASSERT_FALSE(confirmed.raised) << confirmed.error;
  EXPECT_TRUE(previewDimmed);
  EXPECT_FALSE(previewChecked);
  EXPECT_EQ(CurrentBackground().gridSize, 4);
  EXPECT_EQ(CurrentBackground().gridOn, 1);
}

// The checkerboard of the preview: cells of the grid size alternate the two
// colours, starting with the first at the top left.
TEST(CheckerPatternTest, CellsAlternateTheTwoColours) {
  const uint8_t first[4] = {0, 255, 255, 255}, second[4] = {0, 10, 20, 30};
  // Size 0 means no grid and gives no pattern, so there is nothing to dispose of.
  EXPECT_EQ(NewCheckerPattern(0, first, second), nullptr);
  for (int16_t size : {4, 8, 16}) {
    PixelPatternRecord* pattern = NewCheckerPattern(size, first, second);
    ASSERT_NE(pattern, nullptr);
    // One bit per pixel, the leftmost in the top bit, and 4 bytes per row, which makes 32 pixels:
    // room for two cells of 16. For size 8, pixel (8, 0) is in byte 1 and shifted by 7, the first
    // pixel of the second cell.
    auto bit = [&](int x, int y) { return (pattern->data[size_t(y * 4 + x / 8)] >> (7 - x % 8)) & 1; };
    EXPECT_EQ(bit(0, 0), 0) << size;
    // The last pixel of the first cell; together with the next two checks it pins the cell's edge
    // exactly.
    EXPECT_EQ(bit(size - 1, size - 1), 0) << size;
    EXPECT_EQ(bit(size, 0), 1) << size;
    EXPECT_EQ(bit(0, size), 1) << size;
    EXPECT_EQ(bit(size, size), 0) << size;
    // Multiplying by 257 widens 8 bits to 16 by repeating the byte: 20 becomes 5140, and 255 would
    // become 65535.
    EXPECT_EQ(pattern->pixels->colorTable->entries[1].green, 20 * 257);
    // The caller owns the pattern and disposes of it in each round.
    DisposePixelPattern(pattern);
  }
}

// Adds the default quick mask record to what is saved and restored, so each test starts from the
// reset defaults.
class QuickMaskOptionsTest : public BackgroundDialogTest {
 protected:
  void SetUp() override {
    BackgroundDialogTest::SetUp();
    if (IsSkipped()) return;
    // Saved before the reset, which would otherwise overwrite the values to restore.
    saved_ = QuickMaskDefaultRecord();
    ResetChannelDefaultRecords();
  }
  void TearDown() override {
    QuickMaskDefaultRecord() = saved_;
    BackgroundDialogTest::TearDown();
  }
  ChannelInfo saved_;
};

TEST_F(QuickMaskOptionsTest, WithoutAQuickMaskTheDefaultTakesTheChoice) {
  TViewBuilder builder;
  int16_t kind = 0;
  int32_t opacity = 0;
  TColorValue shown;
  const CaughtFailure run = Run([] { DoQuickMaskOptions(nullptr); },
                                {
                                    [&] {
                                      SavePicture("quick-mask-options.png");
                                      kind = Dialog()->GetRadioIndexByKey(FourCC("kind"));
                                      opacity = Dialog()->GetFixedPointValue(FourCC("opac"));
                                      dynamic_cast<TColorPatch*>(View(FourCC("ptch")))->GetColor(shown);
                                    },
                                    [&] { ClickControl(Item(FourCC("sele"))); },
                                    [&] {
                                      // Setting the text directly bypasses the keyboard, so the
                                      // clock is moved on and the field gets an idle step before
                                      // OK is pressed.
                                      SetWindowText(Item(FourCC("opac")), "75");
                                      AdvanceVirtualClock(1000);
                                      IdleStep(View(FourCC("opac")), 1);
                                    },
                                });
  ASSERT_FALSE(run.raised) << run.error;
  // This is the radio button's index, which the size group above counts from 1 (no grid), not the
  // kind stored in the record.
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(opacity, 50);
  EXPECT_EQ(shown.GetRGB8().r, 255);
  EXPECT_EQ(shown.GetRGB8().g, 0);
  // With no view passed, OK writes to the default record.
  EXPECT_EQ(QuickMaskDefaultRecord().kind, 0);
  EXPECT_EQ(QuickMaskDefaultRecord().opacity, 75);

  // Cancel changes nothing.
  const CaughtFailure cancelled =
      Run([] { DoQuickMaskOptions(nullptr); }, {[&] { ClickControl(Item(FourCC("mask"))); }}, FourCC("cncl"));
  EXPECT_TRUE(cancelled.raised);
  EXPECT_EQ(cancelled.error, 0);
  // The first dialog left kind at 0, and the step clicked the other button, so a value stored
  // despite Cancel would show here.
  EXPECT_EQ(QuickMaskDefaultRecord().kind, 0);
}

TEST_F(QuickMaskOptionsTest, ChangingWhatTheQuickMaskMarksInvertsIt) {
  TViewBuilder builder;
  // Declared first so that the drive outlives the virtual memory set up on its path.
  TempDrive scratch('S');
  GetVMStartupServices().applicationMemory = [] { return int64_t(2097152); };
  ASSERT_FALSE(CatchAnyFailure([&] { VMSetUp(scratch.Path(), ""); }).raised);
  auto* document = new TImageDocument;
  // The test keeps its own reference to the plane the document uses as its mask, so it can read
  // the pixels after the dialog.
  PlaneRef plane;
  const CaughtFailure made = CatchAnyFailure([&] {
    document->Initialize(nullptr, -1);
    // The resolution is 72 in 16.16 fixed point, hence the shift.
    document->InitializeImage(30, 30, kModeRGB, 8, 72 << 16, 3, false);
    plane = NewTiledPlane(document->BoundsRef(), 8);
    plane->FillAll(10);
    document->EnterQuickMask(plane, QuickMaskDefaultRecord(), 1);
  });
  ASSERT_FALSE(made.raised) << made.error;
  auto* view = new TView;
  view->InitView(document, nullptr, {0, 0}, {30, 30}, 0, 0);
  if (!GetWindowServices().addView) document->AddView(view);
  const int16_t index = document->QuickMaskChannelIndex();
  const CaughtFailure run = Run([&] { DoQuickMaskOptions(view); }, {[&] { ClickControl(Item(FourCC("sele"))); }});
  EXPECT_FALSE(run.raised) << run.error;
  EXPECT_EQ(document->GetChannelInfo(index)->kind, 0);
  // Changing the kind inverts the mask: 255 - 10 = 245.
  EXPECT_EQ(plane->GetPixel(5, 5), 245);
  // The same kind again leaves the mask as it is.
  const CaughtFailure again = Run([&] { DoQuickMaskOptions(view); }, {});
  // No steps, so only OK is pressed. A second inversion would bring the pixel back to 10.
  EXPECT_FALSE(again.raised) << again.error;
  EXPECT_EQ(plane->GetPixel(5, 5), 245);
  // The order matters: the test's reference goes first, then the document with its own planes, and
  // only then the virtual memory they rely on.
  plane = PlaneRef();
  document->Free();
  VMShutDown();
  // Removes the memory callback so that later tests do not inherit it.
  GetVMStartupServices() = {};
}

TEST_F(QuickMaskOptionsTest, CompositeChannelNamesByMode) {
  struct Case {
    ImageMode mode;
    bool upper;
    const char* name;
  } cases[] = {{kModeRGB, false, "RGB"}, {kModeCMYK, false, "CMYK"}, {kModeLab, false, "Lab"},
               {kModeLab, true, "LAB"},  {kModeGrayscale, false, ""}, {kModeIndexed, true, ""}};
  for (const Case& c : cases) {
    // The name starts out non-empty, so the rows that expect an empty name prove that the call
    // clears it.
    CountedString name("x");
    GetCompositeChannelName(c.mode, name, c.upper);
    EXPECT_EQ(name.ToString(), c.name) << int(c.mode);
  }
}

}  // namespace
