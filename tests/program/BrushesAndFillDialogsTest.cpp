// The Brushes palette, the brush options dialogs, the painting tools'
// option views and the Selection Fill and Outline dialogs as a person uses
// them in the running program: bad numbers typed into a dialog give one
// alert each and leave it up; the palette's click gives the brush to the
// tool; Define Brush adds the selection as a brush.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/TGDialog.h"
#include "painting/BrushTip.h"
#include "painting/BrushList.h"
#include "painting/BrushListView.h"
#include "painting/BrushOptionsDialogs.h"
#include "tools/BrushTools.h"
#include "painting/BrushesPanel.h"
#include "painting/ComputedBrush.h"
#include "painting/FillDialogs.h"
#include "painting/FillSettings.h"
#include "painting/Gradient.h"
#include "tools/PaintingOptions.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/WindowPaint.h"
#include "appframe/CommandEntry.h"
#include "appframe/EventFailures.h"
#include "tests/program/ProgramScript.h"
#include "tests/program/ToolTracking.h"
#include "tests/appframe/DialogClicks.h"
#include "tools/OptionsPanel.h"
#include "editing/Tool.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "tests/appframe/DialogStepRunner.h"

namespace {

using namespace program_script;

constexpr int32_t kHeight = 60, kWidth = 80;
constexpr int32_t kSelectAllCommand = 1017, kDeselectCommand = 1016;
constexpr int32_t kFillCommand = 1042, kOutlineCommand = 1043;
constexpr int32_t kShowBrushesCommand = 1025;

uint8_t Red(int32_t v, int32_t h) { return FirstDocument()->GetChannelRef(0)->GetPixel(v, h); }

void Choose(int32_t command) {
  gApplication->SetupMenus();
  MenuCommandEntry(command);
  ProcessPendingCommands();
  DrawAtIdle(5);
}

TView* DialogView(const char (&id)[5]) {
  TTGDialog* dialog = CurrentDialog();
  return dialog != nullptr ? dialog->FindSubView(FourCC(id)) : nullptr;
}
HWND DialogItem(const char (&id)[5]) {
  TView* view = DialogView(id);
  return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
}
void Type(const char (&id)[5], const char* text) {
  SetWindowText(DialogItem(id), text);
  if (auto* field = dynamic_cast<TFixedPoint*>(DialogView(id))) field->DoIdle(1);
  AdvanceVirtualClock(1000);
}
void ClickOK() { ClickControl(DialogItem("ok  ")); }

struct DialogRun {
  int alerts = 0;
  std::string texts;
  bool ended = false;
};

// Runs the action; while its dialog is up the steps run one per wait (an
// alert that comes up is counted and answered first).
DialogRun RunWithDialog(const std::function<void()>& action, std::vector<std::function<void()>> steps) {
  DialogRun run;
  const size_t count = steps.size();
  const size_t ran = RunDialogSteps({.first =
                                         [&run] {
                                           const std::string alert = AnswerAlert();
                                           if (alert.empty()) return false;
                                           ++run.alerts;
                                           run.texts += alert;
                                           return true;
                                         },
                                     .window = DialogWindowOf([] { return CurrentDialog(); }),
                                     .steps = std::move(steps),
                                     .giveUp = [] { ClickControl(DialogItem("cncl")); },
                                     .after = ScriptWaitHook()},
                                    action);
  run.ended = ran == count;
  return run;
}

DialogRun ChooseWithDialog(int32_t command, std::vector<std::function<void()>> steps) {
  return RunWithDialog([command] { Choose(command); }, std::move(steps));
}

TEST(BrushesAndFillDialogsTest, OutlineAndFillTakeTheirNumbersAndRefuseBadOnes) {
  AnswerNewImage(kHeight, kWidth);
  const ToolShortcuts& t = GetToolShortcuts();
  DialogRun outline, fill, background;
  uint8_t edge = 0, inside = 0, outside = 0, filled = 0, outsideAfterFill = 0;
  int16_t storedWidth = 0;
  bool backgroundUnchanged = false;
  std::vector<Step> steps{NewDocument(), [&] {
    DrawAtIdle();
    Drag(t.marquee, {10, 10}, {50, 70});
    // Half opacity over the selection; an empty opacity is refused first.
    fill = ChooseWithDialog(kFillCommand, {[] { Type("opac", ""); }, ClickOK, [] { Type("opac", "50"); }, ClickOK});
    DrawAtIdle();
    filled = Red(30, 40);
    Choose(kUndoCommand);
    DrawAtIdle();
    outsideAfterFill = Red(3, 3);
    // Width 0, letters and 40 are refused with one alert each, then 3.
    outline = ChooseWithDialog(kOutlineCommand, {[] { Type("wide", "0"); }, ClickOK, [] { Type("wide", "abc"); },
                                                 ClickOK, [] { Type("wide", "40"); }, ClickOK,
                                                 [] { Type("wide", "3"); }, ClickOK});
    DrawAtIdle();
    storedWidth = GetFillSettings().outlineWidth;
    edge = Red(10, 40);
    inside = Red(30, 40);
    outside = Red(3, 3);
    // The background without a selection: alert 10008, nothing filled.
    Choose(kDeselectCommand);
    background = ChooseWithDialog(kFillCommand, {[] { ClickControl(DialogItem("fbck")); }, ClickOK});
    DrawAtIdle();
    backgroundUnchanged = Red(3, 3) == 255 && Red(30, 40) == 255;
    SaveScreen("fill-and-outline");
  }};
  EXPECT_EQ(RunScript("fill-and-outline", steps), 0);
  EXPECT_TRUE(outline.ended);
  EXPECT_EQ(outline.alerts, 3) << outline.texts;
  EXPECT_EQ(storedWidth, 3);
  EXPECT_LT(edge, 64) << "the outline lies along the selection's edge";
  EXPECT_EQ(inside, 255);
  EXPECT_EQ(outside, 255);
  EXPECT_TRUE(fill.ended);
  EXPECT_EQ(fill.alerts, 1) << fill.texts;
  EXPECT_NEAR(filled, 128, 3) << "half the foreground's black over white";
  EXPECT_EQ(outsideAfterFill, 255);
  EXPECT_EQ(background.alerts, 1) << background.texts;
  EXPECT_NE(background.texts.find("Select part"), std::string::npos) << background.texts;
  EXPECT_TRUE(backgroundUnchanged);
}

// Brush Options as its command runs it: a cancel ends it silently.
void EditAsTheCommandDoes(TBrushListView* grid) {
  RunReportingFailures([grid] { grid->EditSelectedBrush(); });
}

int PaintedRows(int32_t h) {
  int n = 0;
  for (int32_t v = 0; v < kHeight; ++v) n += Red(v, h) < 64 ? 1 : 0;
  return n;
}

TEST(BrushesAndFillDialogsTest, ThePaletteGivesItsBrushesToTheToolAndEditsThem) {
  AnswerNewImage(kHeight, kWidth);
  const ToolShortcuts& t = GetToolShortcuts();
  bool shown = false, softForBrush = false, hardForPencil = true;
  int32_t columns16 = 0, rows16 = 0, columns4 = 0, rows4 = 0;
  int32_t chosenId = -1, wantedId = -2, thin = 0, wide = 0;
  int32_t countBefore = 0, afterDefine = 0, afterDelete = 0, selectedAfterDelete = -2;
  int16_t scale = 0, shownDiameter = 0, angleShown = 0;
  int16_t diameterAfterCancel = 0, angleAfterOK = 0;
  DialogRun cancelled, accepted;
  std::vector<Step> steps{NewDocument(), [&] {
    DrawAtIdle();
    SelectTool(t.paintbrush);
    TBrushesPanel* panel = GetBrushesPanel();
    ASSERT_NE(panel, nullptr);
    // View > Palettes > Show Brushes, unless the palette shows already.
    if (panel->GetPalette() == nullptr || !panel->GetPalette()->IsShown()) Choose(kShowBrushesCommand);
    shown = panel->GetPalette() != nullptr && panel->GetPalette()->IsShown();
    DrawAtIdle();
    SaveScreen("brushes-palette");
    TBrushListView* grid = panel->Grid();
    ASSERT_NE(grid, nullptr);
    softForBrush = grid->SoftThumbnails();
    // A click on the large soft brush (the 14th) gives it to the paintbrush.
    wantedId = GetBrushList().BrushAt(13)->Id();
    const LongRect cell = grid->CellRect(13);
    grid->DoMouseDown({cell.top + 5, cell.left + 5}, 1);
    chosenId = t.paintbrush->GetBrushIndex();
    if (panel->GetPalette() != nullptr) panel->GetPalette()->SetShown(false, true);
    DrawAtIdle();
    t.paintbrush->SetBrushIndex(GetBrushList().BrushAt(4)->Id());
    Drag(t.paintbrush, {15, 5}, {15, 75});
    thin = PaintedRows(40);
    t.paintbrush->SetBrushIndex(wantedId);
    Drag(t.paintbrush, {45, 5}, {45, 75});
    wide = PaintedRows(40) - thin;
    SelectTool(t.pencil);
    hardForPencil = grid->SoftThumbnails();
    SelectTool(t.paintbrush);

    // The grid's shape for 16 and for 4 brushes on 200 pixels.
    const LongRect frame = grid->GetFrame();
    grid->SetFrame({frame.top, frame.left, frame.top + 63, frame.left + 200}, false);
    columns16 = grid->ColumnCount();
    rows16 = grid->RowCount();

    // Brush Options on the soft 21-pixel brush: 200 shows scale 4 (a
    // 50-pixel preview); Cancel leaves the brush; 270 degrees is refused,
    // -90 taken.
    t.paintbrush->SetBrushIndex(GetBrushList().BrushAt(10)->Id());
    grid->SyncWithTool();
    auto* brush = dynamic_cast<TComputedBrush*>(GetBrushList().BrushAt(grid->Selected()));
    ASSERT_NE(brush, nullptr);
    cancelled = RunWithDialog([grid] { EditAsTheCommandDoes(grid); }, {[&] {
                                   auto* dialog = dynamic_cast<TComputedOptionsDialog*>(CurrentDialog());
                                   ASSERT_NE(dialog, nullptr);
                                   Type("dfld", "200");
                                 },
                                 [&] {
                                   auto* dialog = dynamic_cast<TComputedOptionsDialog*>(CurrentDialog());
                                   dialog->UpdatePreview(false);
                                   scale = dialog->PreviewScale();
                                   shownDiameter = dialog->Edited()->Diameter();
                                 },
                                 [] { ClickControl(DialogItem("cncl")); }});
    diameterAfterCancel = brush->Diameter();
    accepted = RunWithDialog([grid] { EditAsTheCommandDoes(grid); }, {[] { Type("angl", "270"); }, ClickOK, [&] {
                                  if (auto* shape = dynamic_cast<TShapeEditor*>(DialogView("shed")))
                                    angleShown = shape->Angle();
                                  Type("angl", "-90");
                                }, ClickOK});
    angleAfterOK = brush->Angle();

    // Define Brush from a dark selection, then Delete Brush takes it away
    // and the new last brush is selected.
    countBefore = GetBrushList().Count();
    Drag(t.marquee, {40, 20}, {56, 44});
    panel->SetupPaletteMenus(false);
    panel->DoPaletteCommand(kDefineBrushCommand);
    afterDefine = GetBrushList().Count();
    // Back to the paintbrush, which takes the brush clicked (the marquee takes none).
    SelectTool(t.paintbrush);
    grid->DoMouseDown({grid->CellRect(afterDefine - 1).top + 5, grid->CellRect(afterDefine - 1).left + 5}, 1);
    panel->DoPaletteCommand(kDeleteBrushCommand);
    afterDelete = GetBrushList().Count();
    selectedAfterDelete = grid->Selected();
    // Four brushes: still six columns and two rows.
    while (GetBrushList().Count() > 4) GetBrushList().Remove(GetBrushList().Count() - 1);
    columns4 = grid->ColumnCount();
    rows4 = grid->RowCount();
    Choose(1148);  // Reset Brushes (the alert's OK replaces)
    SelectTool(nullptr);
  }};
  steps.push_back([&] { AnswerAlert(); });
  EXPECT_EQ(RunScript("brushes-palette", steps), 0);
  EXPECT_TRUE(shown) << "View > Palettes > Show Brushes shows the palette";
  EXPECT_TRUE(softForBrush);
  EXPECT_FALSE(hardForPencil) << "the pencil's grid shows outlines";
  EXPECT_EQ(chosenId, wantedId) << "the click gives the brush to the paintbrush";
  EXPECT_GT(wide, thin + 10) << "the soft brush chosen in the palette paints wider";
  EXPECT_EQ(columns16, 6);
  EXPECT_EQ(rows16, 3);
  EXPECT_EQ(columns4, 6);
  EXPECT_EQ(rows4, 2);
  EXPECT_EQ(scale, 4);
  EXPECT_EQ(shownDiameter, 50);
  EXPECT_EQ(diameterAfterCancel, 21);
  EXPECT_EQ(accepted.alerts, 1) << "270 is out of the angle's range: " << accepted.texts;
  // While typed, the editor shows the angle brought into the field's range.
  EXPECT_EQ(angleShown, 180);
  EXPECT_EQ(angleAfterOK, -90);
  EXPECT_EQ(afterDefine, countBefore + 1);
  EXPECT_EQ(afterDelete, countBefore);
  EXPECT_EQ(selectedAfterDelete, afterDelete - 1);
}

// Each brush tool shows its own options; the views, built while the Options
// palette is not shown, leave the menu commands reaching the program (they
// once took the application's target, and Select All and Quit were lost);
// the eraser's Erase All button asks once and erases the layer.
TEST(BrushesAndFillDialogsTest, TheBrushToolsShowTheirOptionsAndTheEraserErasesAll) {
  AnswerNewImage(kHeight, kWidth);
  const ToolShortcuts& t = GetToolShortcuts();
  bool brush = false, pencil = false, smudge = false, eraser = false, selected = false;
  uint8_t painted = 255, afterErase = 0;
  DialogRun eraseAll;
  std::vector<Step> steps{NewDocument(), [&] {
    DrawAtIdle();
    Drag(t.paintbrush, {15, 5}, {15, 75});
    painted = Red(15, 40);
    brush = dynamic_cast<TPaintingOptions*>(ShownOptions()) != nullptr;
    SelectTool(t.pencil);
    pencil = dynamic_cast<TPencilOptions*>(ShownOptions()) != nullptr;
    SelectTool(t.smudge);
    smudge = dynamic_cast<TSmudgeOptions*>(ShownOptions()) != nullptr;
    SelectTool(t.eraser);
    auto* options = dynamic_cast<TEraserOptions*>(ShownOptions());
    eraser = options != nullptr;
    Choose(kSelectAllCommand);
    selected = FirstDocument()->HasSelection();
    Choose(kDeselectCommand);
    ASSERT_TRUE(eraser);
    auto* button = dynamic_cast<TButton*>(options->FindSubView(FourCC("all ")));
    ASSERT_NE(button, nullptr);
    eraseAll = RunWithDialog([&] {
      options->HandleEvent(kButtonHitEvent, button, nullptr);
      ProcessPendingCommands();
      DrawAtIdle();
    }, {});
    afterErase = Red(15, 40);
    SelectTool(nullptr);
  }};
  EXPECT_EQ(RunScript("brush-options", steps), 0);
  EXPECT_LT(painted, 64);
  EXPECT_TRUE(brush);
  EXPECT_TRUE(pencil);
  EXPECT_TRUE(smudge);
  EXPECT_TRUE(eraser);
  EXPECT_TRUE(selected) << "Select All did not reach the program";
  EXPECT_EQ(eraseAll.alerts, 1) << eraseAll.texts;
  EXPECT_EQ(afterErase, 255) << "Erase All gives the flat image the background colour";
}

// The text a field shows and whether all of it fits inside the field.
std::pair<std::string, bool> FieldText(TView* field) {
  HWND own = static_cast<HWND>(field->GetWindowHandle());
  char text[32] = {};
  const int length = GetWindowText(own, text, sizeof text);
  HDC dc = GetDC(own);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(own, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32(dc, text, length, &size);
  ReleaseDC(own, dc);
  RECT inside{};
  GetClientRect(own, &inside);
  return {text, size.cx + 4 <= inside.right - inside.left};
}

// The Options palette takes the size of the view it shows: after the
// paintbrush's, the eraser's taller view shows whole, its Erase button inside
// the palette where a click reaches it. The opacity read-out shows the
// tool's value from the start, with room for "100%".
TEST(BrushesAndFillDialogsTest, TheOptionsPaletteFitsTheViewItShows) {
  AnswerNewImage(kHeight, kWidth);
  const ToolShortcuts& t = GetToolShortcuts();
  std::pair<std::string, bool> brushOpacity, eraserOpacity;
  int32_t paletteHeight = 0, wanted = -1;
  bool buttonShows = false;
  DialogRun eraseAll;
  std::vector<Step> steps{NewDocument(), [&] {
    DrawAtIdle();
    SelectTool(t.paintbrush);
    Choose(kShowToolOptionsCommand);
    DrawAtIdle();
    auto* brush = dynamic_cast<TPaintingOptions*>(ShownOptions());
    ASSERT_NE(brush, nullptr);
    brushOpacity = FieldText(brush->FindSubView(FourCC("perc")));
    SelectTool(t.eraser);
    DrawAtIdle();
    auto* eraser = dynamic_cast<TEraserOptions*>(ShownOptions());
    ASSERT_NE(eraser, nullptr);
    eraserOpacity = FieldText(eraser->FindSubView(FourCC("perc")));
    TFloatPalette* palette = GetOptionsPanel()->GetPalette();
    ASSERT_NE(palette, nullptr);
    paletteHeight = int32_t(palette->GetSize().v);
    wanted = int32_t(GetOptionsPanel()->GetLocation().v + eraser->GetSize().v);
    TView* button = eraser->FindSubView(FourCC("all "));
    ASSERT_NE(button, nullptr);
    HWND own = static_cast<HWND>(button->GetWindowHandle());
    RECT r{};
    GetWindowRect(own, &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    buttonShows = WindowFromPoint(centre) == own;
    eraseAll = RunWithDialog([&] {
      InjectClick(centre.x, centre.y);
      PumpMessages();
      ProcessPendingCommands();
      DrawAtIdle();
    }, {});
    SaveScreen("options-palette-eraser");
    SelectTool(nullptr);
  }};
  EXPECT_EQ(RunScript("options-palette", steps), 0);
  EXPECT_EQ(brushOpacity.first, "100%");
  EXPECT_TRUE(brushOpacity.second) << "\"100%\" does not fit its field";
  EXPECT_EQ(eraserOpacity.first, "100%");
  EXPECT_TRUE(eraserOpacity.second) << "\"100%\" does not fit its field";
  EXPECT_EQ(paletteHeight, wanted) << "the palette keeps the paintbrush's height";
  EXPECT_TRUE(buttonShows) << "the Erase button lies outside the palette";
  EXPECT_EQ(eraseAll.alerts, 1) << "a click on the Erase button does not ask to erase";
}

TEST(BrushesAndFillDialogsTest, TheGradientsOptionsEditTheSharedSettings) {
  AnswerNewImage(kHeight, kWidth);
  const ToolShortcuts& t = GetToolShortcuts();
  bool gradient = false;
  int16_t kind = -1, shape = -1;
  std::vector<Step> steps{NewDocument(), [&] {
    DrawAtIdle();
    SelectTool(t.gradient);
    auto* options = dynamic_cast<TGradientOptions*>(t.gradient->GetOptionsView());
    gradient = options != nullptr;
    ASSERT_TRUE(gradient);
    auto* colours = dynamic_cast<TPopup*>(options->FindSubView(FourCC("spac")));
    auto* type = dynamic_cast<TPopup*>(options->FindSubView(FourCC("type")));
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(type, nullptr);
    // The second item: foreground to transparent; the second shape: radial.
    colours->SetCurrentItem(2, false);
    options->HandleEvent(kPopupChosenEvent, colours, nullptr);
    type->SetCurrentItem(2, false);
    options->HandleEvent(kPopupChosenEvent, type, nullptr);
    kind = SharedGradientSettings().kind;
    shape = SharedGradientSettings().shape;
    colours->SetCurrentItem(1, false);
    options->HandleEvent(kPopupChosenEvent, colours, nullptr);
    type->SetCurrentItem(1, false);
    options->HandleEvent(kPopupChosenEvent, type, nullptr);
    SelectTool(nullptr);
  }};
  EXPECT_EQ(RunScript("gradient-options", steps), 0);
  EXPECT_TRUE(gradient);
  EXPECT_EQ(kind, kGradientForegroundToTransparent);
  EXPECT_EQ(shape, 1);
}

}  // namespace
