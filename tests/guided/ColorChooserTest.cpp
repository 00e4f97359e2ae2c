// The guided colour chooser as a person meets it: it opens under the mouse
// with the swatches, a click on a swatch chooses it, a click beside the
// swatches closes it with nothing chosen, and Background Color makes the
// swatch the foreground colour. Also the painting tools' hints and the zoom
// of a guided palette.
#include <gtest/gtest.h>

#include <vector>

#include "color/PaintColors.h"
#include "guided/ClueCards.h"
#include "guided/ColorChooser.h"
#include "guided/GuideEngine.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedBrushGrid.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedPalettes.h"
#include "guided/GuidedSwatches.h"
#include "guided/ToolHints.h"
#include "painting/BrushTip.h"
#include "painting/BrushList.h"
#include "painting/BrushesPanel.h"
#include "platform/user/Input.h"
#include "tests/guided/GuidedScript.h"
#include "editing/Tool.h"
#include "appframe/InfoBoxControl.h"
#include "appframe/StatusBar.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PalettePanel.h"
#include "toolbox/WindowParts.h"

namespace {

using namespace guided_script;

// Opens the guided colour chooser, the painting hints and guided windows in the running program
// and checks what clicks leave behind. RunColorChooser returns only when the chooser it opened has
// closed, so the steps after that call run inside it, and its answer lands in variables that are
// checked after RunGuided. ClickChooserCell turns a swatch index into a screen click whose effect
// shows in a later step. The paint colour and the selected tool belong to the program, so several
// tests set a known colour first. These two constants fix the mouse position, where the chooser
// puts its top left corner.
constexpr int kMouseX = 300, kMouseY = 260;

// Clicks the middle of swatch cell index (12 to a row) of the open chooser;
// a cell past the swatches is a click beside them.
void ClickChooserCell(int32_t index) {
  TVXSwatchesPanel* chooser = OpenColorChooser();
  // The chooser has to be open already. A failed assertion leaves only this helper, and the step
  // that called it goes on.
  ASSERT_NE(chooser, nullptr);
  TView* grid = chooser->Grid();
  // The rectangle is computed from the index alone and exists for cells without a swatch too.
  // Index 96 is row 96 / 12 = 8, column 0, while the 48 swatches end in row 3, counting from 0.
  const LongRect cell = TColorListView::CellRect(index);
  // Vertical comes first in a LongPoint, while the POINT below takes the horizontal value first.
  const LongPoint at = grid->LocalToRootPoint({(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2});
  POINT p{at.h, at.v};
  ClientToScreen(grid->GetWindow()->PortWindow(), &p);
  InjectClick(p.x, p.y);
}

// Compares the colour space and the three components an RGB colour uses; two colours in different
// spaces are never the same here, even if they would look alike.
bool SameRgb(const TColorValue& a, const TColorValue& b) {
  return a.space == b.space && a.k1 == b.k1 && a.k2 == b.k2 && a.k3 == b.k3;
}

// Red and orange are the colours of chooser cells 0 and 1. Green is set by the tests directly, so
// it can be told apart from a swatch that was clicked.
const TColorValue kRed = TColorValue::RGB8(255, 0, 0);
const TColorValue kOrange = TColorValue::RGB8(255, 128, 0);
const TColorValue kGreen = TColorValue::RGB8(0, 160, 0);

// Runs the chooser twice, first with a swatch chosen and then with a click beside the swatches,
// and tries to open another one during the second run. Each run has a colour and a flag of its
// own, so the later runs cannot cover up the first answer.
TEST(ColorChooserTest, ASwatchClickedIsChosenAndAClickBesideThemChoosesNothing) {
  TColorValue first, second, again;
  // The flags start at the opposite of the expected answers, so a call that never returned its
  // result is noticed.
  bool firstChosen = false, secondChosen = true, againChosen = true;
  TTool* before = nullptr;
  const int result = RunGuided(
      "guided-colour-chooser",
      {[&] {
         GetClueCardHolder().AllOff();
         before = SelectedTool();
         // Starts from blue, so the red foreground found later must have come from the chooser.
         SetPaintColor(true, TColorValue::RGB8(0, 0, 255), false);
         // The chooser opens at the mouse, so the mouse is put in place a step before the chooser
         // runs.
         InjectMouseMove(kMouseX, kMouseY);
       },
       [&] { firstChosen = RunColorChooser(first, 1); },  // the next steps run inside it
       [&] {
         TVXSwatchesPanel* chooser = OpenColorChooser();
         ASSERT_NE(chooser, nullptr);
         EXPECT_TRUE(chooser->Waiting());
         CountedString title;
         chooser->GetTitle(title);
         EXPECT_EQ(title.ToString(), "Colors");
         EXPECT_EQ(chooser->List().Count(), 48) << "the swatches of the Swatches palette";
         auto* window = dynamic_cast<TVXPaletteModal*>(chooser->GetWindow());
         ASSERT_NE(window, nullptr);
         EXPECT_TRUE(window->Running());
         const LongRect outer = window->OuterFrame();
         EXPECT_EQ(outer.left, kMouseX);
         EXPECT_EQ(outer.top, kMouseY);
         EXPECT_EQ(SelectedTool(), GetToolShortcuts().eyedropper) << "the colour-picking tool while it waits";
         // Comes last in the step because it ends the chooser's run; the checks above need the
         // chooser open.
         ClickChooserCell(0);
       },
       [&] {
         EXPECT_EQ(OpenColorChooser(), nullptr);
         EXPECT_EQ(SelectedTool(), before) << "the tool comes back";
         EXPECT_TRUE(SameRgb(GetPaintColor(true), kRed)) << "mode 1 answers as the Swatches palette";
         InjectMouseMove(kMouseX, kMouseY);
       },
       [&] { secondChosen = RunColorChooser(second, 1); },
       [&] {
         // A second chooser only brings the open one forward.
         TVXSwatchesPanel* open = OpenColorChooser();
         // Returns at once with false and leaves its colour in no colour space, while the chooser
         // already open keeps waiting for the click below.
         againChosen = RunColorChooser(again, 1);
         EXPECT_EQ(OpenColorChooser(), open);
         ClickChooserCell(12 * 8);  // rows 5 to 10 hold no swatch
       },
       [&] { EXPECT_EQ(OpenColorChooser(), nullptr); }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(firstChosen);
  EXPECT_TRUE(SameRgb(first, kRed));
  EXPECT_FALSE(secondChosen);
  EXPECT_EQ(second.space, kNoColorSpace);
  EXPECT_FALSE(againChosen);
  EXPECT_EQ(again.space, kNoColorSpace);
}

// The colour is read from the program's foreground and not from a return value, since the menu
// command runs the chooser itself, in mode 0.
TEST(ColorChooserTest, BackgroundColorMakesTheSwatchTheForegroundColour) {
  program_script::AnswerNewImage(32, 32);
  TColorValue foreground;
  const int result = RunGuided(
      "guided-background-colour",
      {[] {
         GetClueCardHolder().AllOff();
         SetPaintColor(true, TColorValue::RGB8(0, 0, 255), false);
       },
       program_script::NewDocument(),
       [] {
         Perform(10003);
         InjectMouseMove(kMouseX, kMouseY);
       },
       [] {
         SendMenuCommand(10180);
         // Carries out the command inside this step. The chooser then waits in here, and the next
         // step clicks in it.
         gApplication->ProcessPendingCommands();
       },
       [] {
         ASSERT_NE(OpenColorChooser(), nullptr);
         EXPECT_EQ(OpenColorChooser()->Mode(), 0);
         ClickChooserCell(1);
       },
       [&] {
         EXPECT_EQ(OpenColorChooser(), nullptr);
         // Read after the chooser has closed; blue was set at the start, so orange shows that cell
         // 1 was taken over.
         foreground = GetPaintColor(true);
       }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(SameRgb(foreground, kOrange));
}

TEST(ColorChooserTest, EachPaintingToolOpensItsHintAndHidesTheColourWhereItPaintsNone) {
  struct Case {
    int32_t command;
    // A pointer to a member lets one loop find the right tool for each command. It is followed
    // only after the program has started, when GetToolShortcuts has the tools.
    TTool* ToolShortcuts::*tool;
    const char* title;
  };
  const Case cases[] = {{10046, &ToolShortcuts::paintbrush, "Brush"},
                        {10049, &ToolShortcuts::smudge, "Smudge"},
                        {10050, &ToolShortcuts::eraser, "Eraser"}};
  program_script::AnswerNewImage(32, 32);
  const int result = RunGuided(
      "guided-painting-hints",
      {[] {
         GetClueCardHolder().AllOff();
         SetPaintColor(true, kGreen, false);
         // The grid exists before any hint has opened but refuses use; the loop below expects it
         // enabled after each painting command.
         ASSERT_NE(GuideBrushGrid(), nullptr);
         EXPECT_FALSE(GuideBrushGrid()->IsEnabled()) << "no hint yet: the grid is not usable";
       },
       program_script::NewDocument(), [] { Perform(10003); },
       [&] {
         for (const Case& c : cases) {
           Perform(c.command);
           ASSERT_NE(GetToolShortcuts().*c.tool, nullptr) << c.title;
           EXPECT_EQ(SelectedTool(), GetToolShortcuts().*c.tool) << c.title;
           TPalettePanel* hint = GuideHintPanel();
           ASSERT_NE(hint, nullptr) << c.title;
           EXPECT_TRUE(GuideHintWindow()->IsShown()) << c.title;
           CountedString title;
           hint->GetTitle(title);
           EXPECT_EQ(title.ToString(), c.title);
           // The brushes panel with its colour button, shown only where the tool paints a colour.
           EXPECT_EQ(hint, static_cast<TPalettePanel*>(GetBrushesPanel())) << c.title;
           // Command 10046, the paintbrush, is the only one of the three that paints a colour, so
           // the button and its label must be hidden for smudge and eraser.
           const bool colours = c.command == 10046;
           auto* button = dynamic_cast<TVXColorButton*>(hint->FindSubView(FourCC("Btn1")));
           ASSERT_NE(button, nullptr) << c.title;
           EXPECT_EQ(button->IsShown(), colours) << c.title;
           EXPECT_EQ(button->IsEnabled(), colours) << c.title;
           EXPECT_EQ(hint->FindSubView(FourCC("stat"))->IsShown(), colours) << c.title;
           if (colours) {
             EXPECT_TRUE(SameRgb(button->Color(), kGreen));
           }
           ASSERT_NE(GuideBrushGrid(), nullptr) << c.title;
           EXPECT_TRUE(GuideBrushGrid()->IsEnabled()) << "marked usable: " << c.title;
         }
         Perform(10044);
         EXPECT_EQ(GuideHintPanel(), nullptr) << "the crop tool closes the hint";
         // Opens the hint once more after the crop tool closed it. The hint window only borrows
         // the brushes panel, and closing it must not destroy the panel.
         Perform(10046);
         EXPECT_NE(GuideHintPanel(), nullptr) << "the borrowed panel is still there after its hint closed";
       }});
  EXPECT_EQ(result, 0);
}

// Uses the grid both ways, by giving it a mouse press and by asking TakesClick without pressing.
// The results are kept in variables, and the expected brushes are looked up after the run, when
// the number of columns is known.
TEST(ColorChooserTest, TheBrushHintsGridGivesItsBrushesToThePaintbrushButNotItsLastTwoCells) {
  program_script::AnswerNewImage(32, 32);
  int32_t clicked = -1, first = -1, columns = 0, rows = 0;
  std::vector<bool> takes;
  const int result = RunGuided(
      "guided-brush-grid",
      {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(), [] { Perform(10003); },
       [&] {
         Perform(10046);
         TVXBrushListView* grid = GuideBrushGrid();
         ASSERT_NE(grid, nullptr);
         TTool* brush = GetToolShortcuts().paintbrush;
         // Cells are 32 on a side and the point is vertical first: 48 / 32 gives row 1 and 112 /
         // 32 gives column 3, which is index columns + 3 in the brush list.
         grid->HandleMouseDown({32 + 16, 3 * 32 + 16}, nullptr, 0);  // row 1, column 3
         // Despite its name, the value is compared with a brush's Id below and not with its
         // position in the list.
         clicked = brush->GetBrushIndex();
         // Goes back to the first brush, so the grid's selection is 0 and the tool holds the Id of
         // the brush at position 0.
         SelectFirstGuideBrush();
         first = brush->GetBrushIndex();
         EXPECT_EQ(grid->Selected(), 0);
         columns = grid->ColumnCount();
         rows = grid->RowCount();
         // The reverse of the press above: it turns an index into a point 5 inside the cell. With
         // 6 columns, index 8 is row 1, column 2, and gives {37, 69}.
         const auto cell = [&](int32_t index) { return LongPoint{index / columns * 32 + 5, index % columns * 32 + 5}; };
         // The second argument is the number of clicks, so the last entry asks about a double
         // click on a cell that is otherwise usable. The cells are counted back from columns *
         // rows, whatever the size of the grid.
         takes = {grid->TakesClick(cell(0), 1), grid->TakesClick(cell(columns * rows - 3), 1),
                  grid->TakesClick(cell(columns * rows - 2), 1), grid->TakesClick(cell(columns * rows - 1), 1),
                  grid->TakesClick(cell(1), 2)};
         // Switches the grid off for one question and then on again, so the refusal comes from the
         // grid's state alone: the same cell took a click above.
         grid->SetEnabledAndRedraw(false, false);
         takes.push_back(grid->TakesClick(cell(0), 1));
         grid->SetEnabledAndRedraw(true, false);
       }});
  EXPECT_EQ(result, 0);
  const int32_t expectedClicked = GetBrushList().BrushAt(columns + 3)->Id();
  EXPECT_EQ(clicked, expectedClicked);
  EXPECT_EQ(first, GetBrushList().BrushAt(0)->Id());
  // The first cell and the third from last take a click; the last two, a
  // double click and any click on an unusable grid do not.
  EXPECT_EQ(takes, (std::vector<bool>{true, true, false, false, false, false}));
}

// Covers the other way to end a run, in which no swatch is clicked. The colour chosen has to be
// the foreground colour at the moment the pick is committed.
TEST(ColorChooserTest, AColourPickedWithTheEyedropperWhileTheChooserWaitsIsChosen) {
  TColorValue chosen;
  bool wasChosen = false;
  const int result = RunGuided(
      "guided-chooser-picked",
      {[] {
         GetClueCardHolder().AllOff();
         InjectMouseMove(kMouseX, kMouseY);
       },
       [&] { wasChosen = RunColorChooser(chosen, 1); },
       [] {
         ASSERT_NE(OpenColorChooser(), nullptr);
         // What the eyedropper does as the button goes up over the photo.
         SetPaintColor(true, kGreen, false);
         // The chooser must have put a function here while it waits; calling an empty one would
         // throw, so this is asserted before the call.
         ASSERT_TRUE(GetPaintColorServices().commitPendingPickerColor);
         // Marks the pick as finished, but the chooser's loop sees it only when it next wakes,
         // hence the mouse move that follows.
         GetPaintColorServices().commitPendingPickerColor();
         InjectMouseMove(kMouseX - 40, kMouseY);  // as the release would, wakes the chooser's loop
       },
       [] {},
       [] { EXPECT_EQ(OpenColorChooser(), nullptr); }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(wasChosen);
  EXPECT_TRUE(SameRgb(chosen, kGreen));
}

// The two zoom calls go out and then back in. The first frame has to be remembered by the window,
// since nothing passes it in again.
TEST(ColorChooserTest, AGuidedPaletteZoomedOutAndBackReturnsToItsFrame) {
  LongRect before, zoomed, after;
  const int result = RunGuided("guided-palette-zoom", {[&] {
                                 TFloatPalette* window = NewGuideWindow();
                                 // Top, left, bottom, right: the window starts 50 high and 220
                                 // wide, a size that differs from the zoomed one in both
                                 // directions.
                                 window->SetFrame({40, 200, 90, 420}, false);
                                 before = window->GetFrame();
                                 window->ZoomToLimit(kPartZoomOut);
                                 zoomed = window->GetFrame();
                                 window->ZoomToLimit(kPartZoomIn);
                                 after = window->GetFrame();
                                 // The window was made by this test and shown by no guide, so the
                                 // test has to free it as well.
                                 CloseAndFreeGuidedWindow(window);
                               }});
  EXPECT_EQ(result, 0);
  // Zoomed out, the window is 322 - 148 = 174 high and 347 - 139 = 208 wide, and its top left
  // corner has moved too. The check after this one shows that all four edges come back.
  EXPECT_EQ(zoomed, (LongRect{148, 139, 322, 347}));
  EXPECT_EQ(after, before);
}

// A preferences dialog names the colour button in its template: the class
// table builds it, a click on it runs the chooser, and the swatch chosen is
// the button's colour, drawn in its swatch; a click beside the swatches
// keeps the colour it had.
TEST(ColorChooserTest, APreferencesColourButtonFromItsTemplateKeepsTheColourChosen) {
  // The window, the button and the click position are needed by several steps, so they live
  // outside the script. The button belongs to the window and may be used only until the window
  // closes.
  TWindow* window = nullptr;
  TVXPreferencesColorButton* button = nullptr;
  POINT middle{};
  TColorValue chosen, kept;
  const int result = RunGuided(
      "guided-preferences-colour",
      {[&] {
         GetClueCardHolder().AllOff();
         // Writes a window with one child view in the form the view builder reads, so the button
         // is created from its class name alone, as it would be for a dialog.
         ViewTemplateWriter t;
         t.Add({.id = FourCC("wind"), .v = 200, .h = 300, .height = 80, .width = 120, .signature = FourCC("wind"),
                .className = "TWindow"})
             .WindowFields(0, 0x2C18, kNoFourCC, "Preferences");  // freed when closed
         t.Add({.superview = FourCC("wind"), .id = FourCC("colr"), .v = 20, .h = 40, .height = 28, .width = 28,
                .signature = FourCC("ptch"), .className = "TVXPreferencesColorButton"})
             .ControlFields({})
             .Value(0);
         MemoryHandle handle = nullptr;
         // The stream reads from the handle that is filled in here. The stream is therefore freed
         // first and the handle disposed of only afterwards, when the views have been built.
         TStreamBase* stream = t.Stream(handle);
         // The builder returns a general view; the cast gives null if the template's root did not
         // become a window, and the assertion below stops the step.
         window = dynamic_cast<TWindow*>(GetViewBuilder()->BuildFromStream(nullptr, nullptr, stream, {}));
         stream->Free();
         DisposeMemoryHandle(handle);
         ASSERT_NE(window, nullptr);
         window->FinishBuildTree(nullptr);
         window->Open();
         window->SetShown(true, true);
         button = dynamic_cast<TVXPreferencesColorButton*>(window->FindSubView(FourCC("colr")));
         ASSERT_NE(button, nullptr) << "the class table built no preferences colour button";
         // Green first, so that the red found after the choice cannot be the button's starting
         // colour.
         button->SetColor(kGreen);
         // The button is 28 on a side, so {14, 14} is its middle. The same screen point serves for
         // both clicks and for reading the pixel.
         const LongPoint at = button->LocalToRootPoint({14, 14});
         middle = {at.h, at.v};
         ClientToScreen(window->PortWindow(), &middle);
         InjectClick(middle.x, middle.y);
       },
       [&] {
         ASSERT_NE(OpenColorChooser(), nullptr) << "the click ran no chooser";
         ClickChooserCell(0);
       },
       [&] {
         button->GetColor(chosen);
         // The new colour reaches the screen when the button is drawn again, so the pixel is read
         // only after that.
         program_script::DrawAtIdle();
         program_script::SaveScreen("guided-preferences-colour");
         EXPECT_EQ(program_script::ScreenPixel(middle.x, middle.y), 0xFF0000u) << "the swatch shows the colour chosen";
         // Runs the chooser a second time with red as the button's colour; the next step clicks
         // beside the swatches.
         InjectClick(middle.x, middle.y);
       },
       [&] { ClickChooserCell(12 * 8); },
       [&] {
         EXPECT_EQ(OpenColorChooser(), nullptr);
         button->GetColor(kept);
         // Closing also frees the window, and its button with it, so both colours were copied out
         // before this.
         window->Close();
       }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(SameRgb(chosen, kRed));
  EXPECT_TRUE(SameRgb(kept, kRed)) << "nothing chosen leaves the colour";
}

// The brush's colour chosen through the colour button of its hint window:
// the paintbrush stays the tool, its help stays in the status bar, and the
// Change window drawn again where the chooser was leaves the tool alone; a
// tab of that window clicked closes the hint and gives the pointer back.
TEST(ColorChooserTest, AColourChosenForTheBrushLeavesThePaintbrushCurrent) {
  program_script::AnswerNewImage(32, 32);
  // Answers "?" when the field cannot be read, which can never start with "Paintbrush: ", so a
  // missing status bar fails the check and does not pass unnoticed.
  auto statusText = [] {
    InfoBoxFieldState field;
    return GetInfoBoxField(GetStatusWindow(), kStatusTextField, field) ? std::string(field.text) : std::string("?");
  };
  // The tool is noted at three moments: after the colour was chosen, after the window was drawn
  // again, and after a tab was clicked. Only the last may differ from the paintbrush.
  TTool* afterChoice = nullptr;
  TTool* afterRedraw = nullptr;
  TTool* afterTab = nullptr;
  std::string statusAfterChoice;
  // The two flags start at the wrong answers: the hint must be there after the redraw and gone
  // after the tab click.
  bool hintAfterRedraw = false, hintAfterTab = true;
  TColorValue chosen;
  const int result = RunGuided(
      "guided-brush-colour",
      {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(), [] { Perform(10003); },
       [] { Perform(10046); },
       [] {
         ASSERT_NE(GuideHintPanel(), nullptr);
         auto* button = dynamic_cast<TVXColorButton*>(GuideHintPanel()->FindSubView(FourCC("Btn1")));
         ASSERT_NE(button, nullptr);
         const LongRect extent = button->GetExtent();
         // The middle is taken from the button's real extent, so the click hits it whatever size
         // the template gives it.
         const LongPoint at =
             button->LocalToRootPoint({(extent.top + extent.bottom) / 2, (extent.left + extent.right) / 2});
         POINT p{at.h, at.v};
         ClientToScreen(button->GetWindow()->PortWindow(), &p);
         InjectClick(p.x, p.y);
       },
       [] { ClickChooserCell(0); },  // inside the chooser's run
       [&] {
         program_script::DrawAtIdle();
         // Read first, before the redraw and the tab click below, which could each change the
         // tool.
         afterChoice = SelectedTool();
         statusAfterChoice = statusText();
         chosen = GetPaintColor(true);
         // Finds the window that command 10003 opened; it is kept under the number of that
         // command.
         auto* window = dynamic_cast<TFloatPalette*>(GetGuideShell()->CachedGuideWindow(10003));
         ASSERT_NE(window, nullptr);
         // Forces the whole window to draw, tabs included, and the idle drawing after it carries
         // that out. This shows that drawing a tab is not taken for choosing it.
         window->ForceRedraw();
         program_script::DrawAtIdle();
         afterRedraw = SelectedTool();
         hintAfterRedraw = GuideHintPanel() != nullptr;
         // A real tab click comes last, since it closes the hint and selects the pointer, which
         // would spoil the readings above.
         ASSERT_TRUE(GuideTitleOf(window)->ClickTab(2));
         afterTab = SelectedTool();
         hintAfterTab = GuideHintPanel() != nullptr;
       }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(afterChoice, GetToolShortcuts().paintbrush);
  // Only the beginning is compared, so the help text after the tool's name may change without
  // breaking the test.
  EXPECT_EQ(statusAfterChoice.rfind("Paintbrush: ", 0), 0u) << statusAfterChoice;
  EXPECT_TRUE(SameRgb(chosen, kRed));
  EXPECT_EQ(afterRedraw, GetToolShortcuts().paintbrush) << "drawing the tabs changes no tool";
  EXPECT_TRUE(hintAfterRedraw);
  EXPECT_EQ(afterTab, GetToolShortcuts().pointer);
  EXPECT_FALSE(hintAfterTab);
}

}  // namespace
