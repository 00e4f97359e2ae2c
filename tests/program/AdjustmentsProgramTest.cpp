// Adjustments as the program performs them from the command path: Invert
// (the number the guided activities send) shows the negative and Edit >
// Undo the photo again; Brightness/Contrast, Color Balance and
// Hue/Saturation of the Quality menu perform with the values typed into
// their dialogs.
#include <gtest/gtest.h>

#include "framework/commands/Command.h"
#include "operations/adjustments/AdjustmentCommand.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "appframe/CommandEntry.h"
#include "tests/operations/PreviewDialogScript.h"
#include "tests/program/ProgramScript.h"
#include "tests/appframe/DialogClicks.h"

namespace {

using namespace program_script;

constexpr int32_t kHeight = 90, kWidth = 120;

// Screen pixels of the view that differ from the pattern mapped by f.
template <class Map>
int WrongOnScreen(TRasterView* view, Map&& f) {
  // Counts mismatches at every third row and column, 30 * 40 = 1200 pixels for the 90 by 120
  // image. The map is applied to the three planes separately, so it suits images whose samples are
  // the shown colours.
  const POINT at = ViewOnScreen(view);
  int wrong = 0;
  for (int32_t v = 0; v < kHeight; v += 3)
    for (int32_t h = 0; h < kWidth; h += 3) {
      const uint32_t expected =
          Rgb(f(PatternSample(0, v, h)), f(PatternSample(1, v, h)), f(PatternSample(2, v, h)));
      wrong += ScreenPixel(at.x + h, at.y + v) != expected;
    }
  return wrong;
}

// Sends the command by the menu's path and draws before returning, so that the caller can read the
// screen straight away.
void Perform(int32_t command) {
  MenuCommandEntry(command);
  ProcessPendingCommands();
  ProcessPendingCommands();
  DrawAtIdle();
}

TEST(AdjustmentsProgramTest, InvertShowsTheNegativeAndUndoThePhotoAgain) {
  const auto same = [](uint8_t v) { return v; };
  // 255 is odd, so no sample equals its own negative: a screen left unchanged would count as wrong
  // at all the sampled pixels.
  const auto negative = [](uint8_t v) { return uint8_t(255 - v); };
  AnswerNewImage(kHeight, kWidth);
  EXPECT_EQ(RunScript("adjustments-invert",
                      {NewDocument(), [] { FillPattern(FirstDocument()); },
                       [&] {
                         TRasterView* view = FirstView();
                         // A failed ASSERT returns from this lambda, which keeps the null view
                         // from being used below.
                         ASSERT_NE(view, nullptr);
                         DrawAtIdle();
                         // The starting picture is checked first; otherwise a later mismatch could
                         // come from the drawing and not from the command.
                         ASSERT_EQ(WrongOnScreen(view, same), 0);
                         Perform(kInvertCommand);
                         SaveScreen("adjustments-inverted");
                         EXPECT_EQ(WrongOnScreen(view, negative), 0) << "the negative shows";
                         Perform(kUndoCommand);
                         SaveScreen("adjustments-undone");
                         EXPECT_EQ(WrongOnScreen(view, same), 0) << "undo shows the photo again";
                         // The same command a second time takes back the undo, so the negative is
                         // expected again.
                         Perform(kUndoCommand);
                         EXPECT_EQ(WrongOnScreen(view, negative), 0) << "redo shows the negative again";
                       }}),
            0);
}

// Here the samples are indices and the colours come from the table. The test builds a table with
// three different ramps, so that a mix-up of its channels would show on the screen.
TEST(AdjustmentsProgramTest, InvertOfAnIndexedImageRedrawsItThroughTheInvertedColourTable) {
  AnswerNewImage(kHeight, kWidth, kModeIndexed, 1);
  EXPECT_EQ(RunScript("adjustments-indexed",
                      {NewDocument(),
                       [] {
                         // A colour table of the pattern's colours by index.
                         TImageDocument* document = FirstDocument();
                         auto& table = document->ColorTable();
                         // The table holds 256 reds, then 256 greens, then 256 blues. Index 100
                         // becomes red 100, green 155 and blue 50.
                         for (int i = 0; i < 256; ++i) {
                           table[size_t(i)] = uint8_t(i);
                           table[256 + size_t(i)] = uint8_t(255 - i);
                           table[512 + size_t(i)] = uint8_t(i / 2);
                         }
                         FillPattern(document);
                         // The views take the new colour table.
                         document->EachView([](TView* v) { GetImageViewServices().updateDisplay(v, true); });
                       },
                       [&] {
                         TRasterView* view = FirstView();
                         ASSERT_NE(view, nullptr);
                         const POINT at = ViewOnScreen(view);
                         // WrongOnScreen does not fit here, because one sample gives all three
                         // channels. This count takes the index from plane 0 and works out the
                         // colour with the same formulas that filled the table.
                         const auto wrong = [&](bool inverted) {
                           int n = 0;
                           for (int32_t v = 0; v < kHeight; v += 3)
                             for (int32_t h = 0; h < kWidth; h += 3) {
                               const uint8_t i = PatternSample(0, v, h);
                               uint8_t r = i, g = uint8_t(255 - i), b = uint8_t(i / 2);
                               // Index 100 is then expected as red 155, green 100 and blue 205.
                               if (inverted) r = uint8_t(255 - r), g = uint8_t(255 - g), b = uint8_t(255 - b);
                               n += ScreenPixel(at.x + h, at.y + v) != Rgb(r, g, b);
                             }
                           return n;
                         };
                         DrawAtIdle();
                         ASSERT_EQ(wrong(false), 0);
                         Perform(kInvertCommand);
                         SaveScreen("adjustments-indexed-inverted");
                         EXPECT_EQ(wrong(true), 0) << "the view shows the inverted colour table";
                         Perform(kUndoCommand);
                         EXPECT_EQ(wrong(false), 0) << "undo shows the old colours";
                       }}),
            0);
}

// Opens the adjustment's dialog from its menu command; the dialog runs in
// the steps that follow.
Step OpenDialogOf(int32_t command) {
  // The command is captured by value, since the step runs after this function has returned.
  return [command] {
    DrawAtIdle();
    MenuCommandEntry(command);
  };
}

// Presses OK in the open preview dialog. The steps that look at the result come after it, when the
// dialog has had its click.
Step ClickOk() {
  return [] {
    DrawAtIdle(20);
    // Stops the step if no dialog is open, before a control is looked up in it.
    ASSERT_NE(OpenPreviewDialog(), nullptr);
    // The control's name is four characters long, so the two trailing spaces belong to it.
    ClickControl(preview_script::Window("ok  "));
  };
}

TEST(AdjustmentsProgramTest, BrightnessContrastPerformsWithTheValuesTypedInItsDialog) {
  // The sum is an int, so it is capped and does not wrap: 230 + 40 = 270 gives 255. The 40 must
  // match the value typed into the dialog below.
  const auto brighter = [](uint8_t v) { return uint8_t(std::min(255, v + 40)); };
  AnswerNewImage(kHeight, kWidth);
  EXPECT_EQ(RunScript("adjustments-brightness",
                      {NewDocument(), [] { FillPattern(FirstDocument()); }, OpenDialogOf(kBrightnessContrastCommand),
                       [] {
                         DrawAtIdle(4);
                         ASSERT_NE(OpenPreviewDialog(), nullptr);
                         preview_script::Type("briF", "40");
                       },
                       ClickOk(),
                       [&] {
                         DrawAtIdle();
                         SaveScreen("adjustments-brighter");
                         EXPECT_EQ(WrongOnScreen(FirstView(), brighter), 0);
                         AdjustSettingsUnit().ReadBlock(nullptr);
                       }}),
            0);
}

// Both adjustments run on one document without an undo between them, so Hue/Saturation starts from
// the balanced picture.
TEST(AdjustmentsProgramTest, ColorBalanceAndHueSaturationPerformWithTheValuesTypedInTheirDialogs) {
  AnswerNewImage(kHeight, kWidth);
  // Set before the script runs, because the dialog opens within it.
  AdjustSettingsUnit().lastPreserveLuminosity = 0;
  // These two outlive the steps: the screen position is found in one step and used again in the
  // last.
  POINT at{};
  // The count starts at -1, so the check after the script fails if the last step never got as far
  // as counting.
  int coloured = -1;
  EXPECT_EQ(RunScript("adjustments-colour",
                      {NewDocument(), [] { FillPattern(FirstDocument()); }, OpenDialogOf(kColorBalanceCommand),
                       [] {
                         DrawAtIdle(4);
                         ASSERT_NE(OpenPreviewDialog(), nullptr);
                         // Midtones toward red: the red of a middle level rises.
                         preview_script::Type("txt1", "60");
                       },
                       ClickOk(),
                       [&] {
                         DrawAtIdle();
                         SaveScreen("adjustments-balanced");
                         at = ViewOnScreen(FirstView());
                         // Red is in bits 16 to 23 of the screen pixel. The test asks for a level
                         // above 110 at column 100, row 10, and not for an exact value.
                         EXPECT_GT(int((ScreenPixel(at.x + 100, at.y + 10) >> 16) & 0xFF), 100 + 10);
                       },
                       OpenDialogOf(kHueSaturationCommand),
                       [] {
                         DrawAtIdle(4);
                         ASSERT_NE(OpenPreviewDialog(), nullptr);
                         // Saturation -100: every pixel grey.
                         preview_script::Type("satF", "-100");
                       },
                       ClickOk(),
                       [&] {
                         DrawAtIdle();
                         SaveScreen("adjustments-grey");
                         // Counting starts from 0 here, replacing the -1 that stands for a step
                         // not reached.
                         coloured = 0;
                         // Every fifth row and column is looked at, 18 * 24 = 432 pixels.
                         for (int32_t v = 0; v < kHeight; v += 5)
                           for (int32_t h = 0; h < kWidth; h += 5) {
                             const uint32_t p = ScreenPixel(at.x + h, at.y + v);
                             // A pixel is grey when red and green both equal blue. The whole
                             // condition adds at most 1, so a pixel of 200, 190, 180 counts once
                             // although two channels differ.
                             coloured += ((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF);
                           }
                       }}),
            0);
  EXPECT_EQ(coloured, 0);
  AdjustSettingsUnit().ReadBlock(nullptr);
}

}  // namespace
