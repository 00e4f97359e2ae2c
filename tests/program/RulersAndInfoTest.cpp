// The rulers, the ruler origin, the size box and the Info palette in the
// running program: ticks and labels on the screen, the unit shared by every
// window, dragging the zero point, the size readouts and the Info panel's
// size and options.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "framework/application/Application.h"
#include "framework/commands/Command.h"
#include "framework/commands/CommandHandler.h"
#include "framework/commands/EventRecord.h"
#include "framework/controls/Button.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/prefs/GeneralPreferences.h"
#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "appframe/InfoBoxControl.h"
#include "appframe/ModalDialog.h"
#include "appframe/StatusBar.h"
#include "appframe/StatusText.h"
#include "appframe/FrameLayout.h"
#include "platform/user/Menu.h"
#include "tests/program/ProgramScript.h"
#include "toolbox/FontNumbers.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/PagePreview.h"
#include "imageviews/RasterView.h"
#include "imageviews/RulerOrigin.h"
#include "imageviews/Rulers.h"
#include "imageviews/SizeBox.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/InfoOptionsDialog.h"
#include "imageviews/palettes/InfoPanel.h"

namespace {

using namespace program_script;

// Drives the program through RunScript and checks what it draws and reports: ruler ticks are
// counted as dark pixels on the virtual screen, drags and clicks arrive as input or window
// messages, and dialogs are worked through their items' events. Positions go from a view's local
// (v, h) through its window to the screen, which is what this function does for the pixel checks
// and the mouse alike. Ruler unit, size box mode and Info options are shared by the whole process,
// so tests that change them put them back. The steps fill locals that the expectations read after
// the run.
POINT OnScreen(TView* view, LongPoint local) {
  const LongPoint at = view->LocalToRootPoint(local);
  POINT p{at.h, at.v};
  ClientToScreen(view->GetWindow()->PortWindow(), &p);
  return p;
}

// The three channels are added and compared with 3 * 0x60 = 288, so a gray of 0x5F (285) is dark
// and one of 0x60 is not.
bool Dark(uint32_t pixel) { return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 0x60; }

// Dark pixels of a ruler column (local h) over the ruler's rows above its border.
int DarkInColumn(TRuler* ruler, int32_t h) {
  int dark = 0;
  // Rows 0 to 14 make 15 the highest count, which a tick over the whole face reaches.
  for (int32_t v = 0; v < 15; ++v) {
    const POINT p = OnScreen(ruler, {v, h});
    dark += Dark(ScreenPixel(p.x, p.y));
  }
  return dark;
}

// Bottom and right are left out: a box from 0 to 9 and from 2 to 8 looks at 9 rows of 6 pixels.
int DarkInBox(TRuler* ruler, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  int dark = 0;
  for (int32_t v = top; v < bottom; ++v)
    for (int32_t h = left; h < right; ++h) {
      const POINT p = OnScreen(ruler, {v, h});
      dark += Dark(ScreenPixel(p.x, p.y));
    }
  return dark;
}

// Looks for the last command in the document, then the view, then the application, and answers the
// first that has one, so a test need not know which of them keeps it. The answer is null when none
// does.
TCommandHandler* HandlerWithLastCommand(TRasterView* view) {
  for (TCommandHandler* h : {static_cast<TCommandHandler*>(view->Document()), static_cast<TCommandHandler*>(view),
                             static_cast<TCommandHandler*>(gApplication)})
    if (h != nullptr && h->GetLastCommand() != nullptr) return h;
  return nullptr;
}

TEST(RulersTest, InchRulersShowTicksAndLabelsAndEveryWindowFollowsTheUnit) {
  AnswerNewImage(200, 300);
  // Unit 1 is inches. The checks below count on 72 pixels to the inch, so the 300 pixels of width
  // hold the marks of inches 0, 1 and 2 with their parts.
  CurrentPreferences().rulerUnits = 1;
  std::array<int, 5> inch{}, half{}, quarter{}, eighth{}, labelInk{};
  // Starts at -1 because the expected count is 0: a step that never ran must not look like an
  // empty gap.
  int labelGap = -1;
  RulerTickLayout first, second;
  // Calls the body with the window of every raster view of every open image document. The list
  // counts from 1, and views of other kinds are passed over.
  auto eachWindow = [](auto&& body) {
    const TObjectList& open = gApplication->Documents();
    for (int32_t i = 1; i <= open.GetSize(); ++i)
      if (auto* document = dynamic_cast<TImageDocument*>(open.At(i)))
        document->EachView([&](TView* v) {
          if (IsRasterView(v)) body(static_cast<TRasterView*>(v)->ImageWindow());
        });
  };
  EXPECT_EQ(RunScript("rulers", {NewDocument(), NewDocument(), [&] {
                                   DrawAtIdle();
                                   eachWindow([](TImageWindow* w) { w->ShowRulers(true); });
                                   DrawAtIdle();
                                   TImageWindow* window = FirstView()->ImageWindow();
                                   // The pixels are read from the one screen both windows share,
                                   // so the window that is measured has to be in front, and drawn
                                   // again, before anything is counted.
                                   window->Select();
                                   DrawAtIdle();
                                   SaveScreen("rulers-inches");
                                   TRuler* ruler = window->HorizontalRuler();
                                   const int32_t o = ruler->OriginPosition();
                                   for (int n = 0; n < 3; ++n) {
                                     // With the zero point at local column o, inch 1 is at o + 72,
                                     // its half at o + 108, its quarter at o + 90 and its eighth
                                     // at o + 81.
                                     inch[size_t(n)] = DarkInColumn(ruler, o + 72 * n);
                                     half[size_t(n)] = DarkInColumn(ruler, o + 72 * n + 36);
                                     quarter[size_t(n)] = DarkInColumn(ruler, o + 72 * n + 18);
                                     eighth[size_t(n)] = DarkInColumn(ruler, o + 72 * n + 9);
                                     // The label starts two pixels right of its tick.
                                     labelInk[size_t(n)] = DarkInBox(ruler, 0, o + 72 * n + 2, 9, o + 72 * n + 8);
                                   }
                                   // Columns 40 to 69 lie between the label of inch 0 and the tick
                                   // of inch 1. The ticks for 5/8, 3/4 and 7/8 stand there too,
                                   // but they reach up to row 11 at most, below the nine rows
                                   // looked at, so dark pixels here could only be a label.
                                   labelGap = DarkInBox(ruler, 0, o + 40, 9, o + 70);
                                   // Centimetres for every window at once.
                                   SetInfoUnit(2, false);
                                   DrawAtIdle();
                                   SaveScreen("rulers-centimetres");
                                   // The first window's layout goes to first and the next one's to
                                   // second, which is why two documents were made.
                                   int index = 0;
                                   // Each ruler's layout was reset: brought up to date it
                                   // is in centimetres (an unreset one keeps its inches).
                                   eachWindow([&](TImageWindow* w) {
                                     w->HorizontalRuler()->UpdateLayout();
                                     (index++ == 0 ? first : second) = w->HorizontalRuler()->Layout();
                                   });
                                   // Back to inches, because the unit belongs to the whole process
                                   // and later tests would find centimetres.
                                   SetInfoUnit(1, false);
                                 }}),
            0);
  // A line drawn from row 14 up by its length covers length + 1 pixels:
  // labelled ticks 14 (the whole face), 1/2 inch 5, 1/4 inch 3, 1/8 inch 2.
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(inch[size_t(n)], 15) << n;
    EXPECT_EQ(half[size_t(n)], 6) << n;
    EXPECT_EQ(quarter[size_t(n)], 4) << n;
    EXPECT_EQ(eighth[size_t(n)], 3) << n;
    EXPECT_GT(labelInk[size_t(n)], 3) << "the label of inch " << n;
  }
  EXPECT_EQ(labelGap, 0) << "no label between the inches";
  // Both windows are checked, though only one was selected: a unit change that reached just the
  // front window would fail here.
  for (const RulerTickLayout& l : {first, second}) {
    EXPECT_EQ(l.divisors[0], 10) << "ten millimetre ticks a label";
    EXPECT_EQ(l.labelMultiplier, 2) << "labels 2, 4, 6 cm";
  }
}

TEST(RulersTest, DraggingFromTheOriginBoxMovesTheZeroPointUndoably) {
  AnswerNewImage(200, 300);
  LongPoint dragged{-1, -1}, undone{-1, -1}, reset{-1, -1};
  CommandNumber number = 0;
  // doubleClickPosted starts as true and canUndo as false, so neither expectation holds unless the
  // step got far enough to set them.
  bool canUndo = false, doubleClickPosted = true;
  EXPECT_EQ(RunScript("ruler-origin", {NewDocument(), [&] {
                                         DrawAtIdle();
                                         TRasterView* view = FirstView();
                                         TImageWindow* window = view->ImageWindow();
                                         window->ShowRulers(true);
                                         DrawAtIdle();
                                         TImageDocument* document = view->Document();
                                         // A double click at the origin (0, 0) posts nothing.
                                         TCommandHandler* before = HandlerWithLastCommand(view);
                                         // The last command is remembered by its address. If the
                                         // same one, or still none, is found after the double
                                         // click, no new command was carried out.
                                         TUndoableCommand* last = before != nullptr ? before->GetLastCommand() : nullptr;
                                         EventRecord twice;
                                         twice.clicks = 2;
                                         window->OriginBox()->MakeMouseCommand({8, 8}, &twice, 0);
                                         // Commands are posted and carried out later, so the
                                         // pending ones are run before the result is looked at.
                                         // Without this the check would pass even if the double
                                         // click had posted something.
                                         ProcessPendingCommands();
                                         TCommandHandler* after = HandlerWithLastCommand(view);
                                         doubleClickPosted = (after != nullptr ? after->GetLastCommand() : nullptr) != last;
                                         // The drag: from the box to the image pixel (50, 80).
                                         const POINT box = OnScreen(window->OriginBox(), {8, 8});
                                         // The view is at its opening zoom, where one image pixel
                                         // is one view pixel, so the local point is the image
                                         // pixel as well.
                                         const POINT target = OnScreen(view, {50, 80});
                                         InjectMouseMove(box.x, box.y);
                                         PumpMessages();
                                         // Press, moves and release are put in together before the
                                         // messages are pumped, so the rest of the drag is already
                                         // waiting, in order, when the press is handled. The stop
                                         // halfway makes it a real movement and not a jump to the
                                         // end.
                                         InjectMouseButton(VK_LBUTTON, true);
                                         InjectMouseMove((box.x + target.x) / 2, (box.y + target.y) / 2);
                                         InjectMouseMove(target.x, target.y);
                                         InjectMouseButton(VK_LBUTTON, false);
                                         PumpMessages();
                                         // The release only leads to a posted command; the
                                         // document's origin changes when that command is run.
                                         ProcessPendingCommands();
                                         DrawAtIdle();
                                         SaveScreen("ruler-origin-dragged");
                                         dragged = document->RulerOrigin();
                                         if (TCommandHandler* h = HandlerWithLastCommand(view)) {
                                           number = h->GetLastCommand()->GetCommandNumber();
                                           canUndo = h->GetLastCommand()->CanUndo();
                                         }
                                         MenuCommandEntry(kUndoCommand);
                                         ProcessPendingCommands();
                                         undone = document->RulerOrigin();
                                         // Undo chosen a second time redoes the drag. Without it
                                         // the origin would already be (0, 0) and the double click
                                         // that follows would prove nothing.
                                         MenuCommandEntry(kUndoCommand);
                                         ProcessPendingCommands();
                                         // Redone, then a double click puts it back at (0, 0).
                                         window->OriginBox()->MakeMouseCommand({8, 8}, &twice, 0);
                                         ProcessPendingCommands();
                                         reset = document->RulerOrigin();
                                       }}),
            0);
  EXPECT_FALSE(doubleClickPosted);
  EXPECT_EQ(dragged, (LongPoint{50, 80}));
  EXPECT_EQ(number, kRulerOriginCommand);
  EXPECT_TRUE(canUndo);
  EXPECT_EQ(undone, (LongPoint{0, 0}));
  EXPECT_EQ(reset, (LongPoint{0, 0}));
}

TEST(RulersTest, AReleaseOutsideTheVisibleAreaKeepsThatAxis) {
  const LongRect visible{0, 0, 100, 200};
  // The arguments are the release point, the visible area, where the image's corner lies, the zoom
  // and the old origin. At zoom 1 this is (30 - 10, 50 - 20) = (20, 30).
  EXPECT_EQ(RulerOriginForPoint({30, 50}, visible, {10, 20}, 1, {5, 5}), (LongPoint{20, 30}));
  // Row 130 is below the visible 0 to 100, so v keeps the old 5, while column 50 is inside and
  // still gives 30.
  EXPECT_EQ(RulerOriginForPoint({130, 50}, visible, {10, 20}, 1, {5, 5}), (LongPoint{5, 30}));
  // At zoom 2 two screen pixels make one image pixel, so the distance (20, 30) is halved to (10,
  // 15).
  EXPECT_EQ(RulerOriginForPoint({30, 50}, visible, {10, 20}, 2, {5, 5}), (LongPoint{10, 15}));
  // A negative zoom is a reduction: at -2 one screen pixel stands for two image pixels, and (20,
  // 30) becomes (40, 60).
  EXPECT_EQ(RulerOriginForPoint({30, 50}, visible, {10, 20}, -2, {5, 5}), (LongPoint{40, 60}));
}

TEST(SizeBoxTest, ThreeReadoutsAndTheSizeInformation) {
  AnswerNewImage(200, 300);
  std::string sizes, efficiency;
  int32_t firstValue = 0;
  std::array<std::string, 4> lines, narrow;
  EXPECT_EQ(RunScript("size-box", {NewDocument(), [&] {
                                     DrawAtIdle();
                                     TRasterView* view = FirstView();
                                     TSizeBox* box = view->ImageWindow()->SizeBox();
                                     SetSizeBoxMode(0);
                                     // Mode 0 shows the document sizes. The boxes are brought up
                                     // to date at once here, so text and value can be read without
                                     // an idle pass.
                                     UpdateSizeBoxes(nullptr, true);
                                     sizes = box->ReadoutText();
                                     firstValue = box->Value1();
                                     SetSizeBoxMode(2);
                                     efficiency = box->ReadoutText();
                                     SetSizeBoxMode(0);
                                     CurrentPreferences().rulerUnits = 1;
                                     lines = SizeInfoLines(*view->Document());
                                     // Unit 0 is pixels, where the lines have no second measure in
                                     // brackets. The unit goes back to inches after this reading.
                                     CurrentPreferences().rulerUnits = 0;
                                     narrow = SizeInfoLines(*view->Document());
                                     CurrentPreferences().rulerUnits = 1;
                                   }}),
            0);
  // One byte a sample in three channels: 200 * 300 * 3 = 180000.
  EXPECT_EQ(firstValue, 200 * 300 * 3);
  EXPECT_NE(sizes.find('/'), std::string::npos) << sizes;
  EXPECT_EQ(efficiency, "100%") << "no busy time recorded";
  // At 72 pixels an inch, 300 / 72 = 4.167 and 200 / 72 = 2.778, both rounded to three places.
  EXPECT_EQ(lines[0], "Width: 300 pixels (4.167 inches)");
  EXPECT_EQ(lines[1], "Height: 200 pixels (2.778 inches)");
  // The counts lose their common leading blanks only.
  EXPECT_EQ(lines[2], "Channels:   3  (RGB Color)");
  EXPECT_EQ(lines[3], "Resolution:  72 pixels/inch");
  EXPECT_EQ(narrow[0], "Width: 300 pixels");
}

// The status bar's menu, clicked as a person does: each choice changes what
// the size boxes and the bar's first field show.
TEST(SizeBoxTest, TheStatusBarMenuChoosesTheReadout) {
  AnswerNewImage(200, 300);
  std::string chosen;
  // Stands in for the person at the menu: when the menu opens, it answers the command whose text
  // is in chosen at that moment. One chooser therefore serves every click, and each step only
  // changes the text.
  SetMenuChooser([&](HMENU menu, int, int) -> UINT { return FindMenuCommandByText(menu, chosen); });
  struct Seen {
    int16_t mode = -1;
    std::string readout, field;
  };
  std::array<Seen, 3> seen;
  auto choose = [&](const char* item) {
    // The item is captured by value, because the step runs long after choose has returned and its
    // parameter is gone.
    return [&, item] {
      DrawAtIdle();
      // Has to be set before the click: the messages are sent, not posted, so the menu opens and
      // is answered inside SendMessage.
      chosen = item;
      HWND bar = GetStatusWindow();
      ASSERT_NE(bar, nullptr);
      // The menu field's hit area starts 3 pixels after the first field's.
      InfoBoxFieldState first;
      ASSERT_TRUE(GetInfoBoxField(bar, kStatusInfoField, first));
      // The place is worked out from the first field's present width, so it follows the bar's
      // layout: a field 100 wide puts the click at x = 107.
      SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.width + 2 + 3 + 2, 5));
      SendMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(first.width + 2 + 3 + 2, 5));
    };
  };
  auto look = [&](Seen& into) {
    return [&] {
      DrawAtIdle();
      into.mode = SizeBoxMode();
      into.readout = FirstView()->ImageWindow()->SizeBox()->ReadoutText();
      InfoBoxFieldState field;
      // When the field cannot be read the text stays empty, and the comparison with 100% fails.
      if (GetInfoBoxField(GetStatusWindow(), kStatusInfoField, field)) into.field = field.text;
    };
  };
  // Results are filed by mode number, not in the order of the clicks. Document Sizes comes last so
  // that choosing it is a change as well, from mode 2 to mode 0.
  EXPECT_EQ(RunScript("status-menu", {NewDocument(), choose("Scratch Sizes"), look(seen[1]), choose("Efficiency"),
                                      look(seen[2]), choose("Document Sizes"), look(seen[0])}),
            0);
  // The chooser refers to the local chosen, so it must be taken away before this test ends.
  SetMenuChooser(nullptr);
  EXPECT_EQ(seen[0].mode, 0);
  EXPECT_EQ(seen[1].mode, 1);
  EXPECT_EQ(seen[2].mode, 2);
  EXPECT_NE(seen[0].readout, seen[1].readout) << "document sizes, then scratch sizes";
  EXPECT_EQ(seen[2].readout, "100%");
  EXPECT_EQ(seen[2].field, "100%") << "the efficiency shows in the bar as well";
  SetSizeBoxMode(0);
}

TEST(InfoPaletteTest, ThePanelFitsItsRecordAndFollowsThePointer) {
  AnswerNewImage(200, 300);
  int32_t positionOnlyHeight = -1;
  std::array<std::string, 3> rgb;
  std::array<uint8_t, 3> decoded{};
  std::string x, y;
  EXPECT_EQ(RunScript("info-panel", {NewDocument(), [] { FillPattern(FirstDocument()); }, [&] {
                                       DrawAtIdle();
                                       TInfoPanel* panel = GetInfoPanel();
                                       ASSERT_NE(panel, nullptr);
                                       panel->BringToFront();
                                       DrawAtIdle();
                                       // Only the position: two lines and a separator.
                                       InfoDisplayRecord record;
                                       // Only the two position labels are filled in, at places 9
                                       // and 10, the same places the values are read from further
                                       // down.
                                       record.rowCount = 2;
                                       record.labels[9] = CountedString("X:");
                                       record.labels[10] = CountedString("Y:");
                                       ShowInfoRecord(panel, record, true);
                                       // The view's own top is taken off the height of the frame,
                                       // so what the panel has above the view does not count.
                                       positionOnlyHeight = panel->GetFrame().bottom - panel->GetFrame().top -
                                                            panel->View()->GetLocation().v;
                                       // The pointer over the image pixel (30, 70).
                                       TRasterView* view = FirstView();
                                       const POINT at = OnScreen(view, {30, 70});
                                       InjectMouseMove(at.x, at.y);
                                       PumpMessages();
                                       // The update is asked for directly, so the readings belong
                                       // to the point just moved to. The record is read after that
                                       // and the redraw.
                                       view->ImageWindow()->UpdateInfoAtMouse(true);
                                       DrawAtIdle();
                                       SaveScreen("info-panel");
                                       const InfoDisplayRecord& shown = panel->View()->Record();
                                       for (size_t c = 0; c < 3; ++c) {
                                         rgb[c] = std::string(shown.values[c].View());
                                         // At row 30, column 70 the pattern gives 70 for red, 30
                                         // for green and (490 ^ 90) = 432 for blue, which is 176
                                         // in eight bits.
                                         decoded[c] = PatternSample(int(c), 30, 70);
                                       }
                                       x = std::string(shown.values[9].View());
                                       y = std::string(shown.values[10].View());
                                     }}),
            0);
  EXPECT_EQ(positionOnlyHeight, 39);
  for (size_t c = 0; c < 3; ++c) {
    std::string expected = std::to_string(decoded[c]);
    // The panel pads its numbers with blanks to three places, so 70 is expected as " 70" and 176
    // as it is. A sample never has more than three digits.
    expected.insert(0, 3 - expected.size(), ' ');
    EXPECT_EQ(rgb[c], expected) << c;
  }
  // X is the column and Y the row: 70 / 72 = 0.972 and 30 / 72 = 0.417.
  EXPECT_EQ(x, "0.972") << "70 pixels at 72 an inch";
  EXPECT_EQ(y, "0.417");
}

TEST(InfoPaletteTest, TurningOffTwoCheckBoxesDimsTheThird) {
  AnswerNewImage(50, 50);
  bool dimmedAfterTwo = false, undimmedAfterOne = false, popupDimmed = false;
  EXPECT_EQ(RunScript("info-options", {NewDocument(), [&] {
                                         TTemplateWindow window(kInfoOptionsTemplate);
                                         auto* dialog = TemplateDialogAs<TInfoOptionsDialog>(window);
                                         // The options are global: they are copied here, set to
                                         // their defaults before SetUpItems fills the items from
                                         // them, and put back at the end of the step.
                                         const InfoOptions saved = CurrentInfoOptions();
                                         CurrentInfoOptions() = InfoOptions{};
                                         dialog->SetUpItems();
                                         auto* position = DialogItemAs<TCheckBox>(*dialog, FourCC("shom"));
                                         auto* first = DialogItemAs<TCheckBox>(*dialog, FourCC("sho1"));
                                         auto* second = DialogItemAs<TCheckBox>(*dialog, FourCC("sho2"));
                                         // Defaults: position and first on, second off.
                                         position->SetChecked(false, false);
                                         // The box is changed by code, so the dialog is told of
                                         // the hit itself. With position and second off, first is
                                         // the last box on and is dimmed, so it cannot be turned
                                         // off as well.
                                         dialog->DoEvent(kCheckBoxHitEvent, position, nullptr);
                                         dimmedAfterTwo = first->IsDimmed() && dialog->DimmedBox() == first;
                                         popupDimmed = DialogItemAs<TPopup>(*dialog, FourCC("unit"))->IsDimmed();
                                         second->SetChecked(true, false);
                                         dialog->DoEvent(kCheckBoxHitEvent, second, nullptr);
                                         // With second on, two boxes are no longer needed to stay
                                         // as they are: first is free again and the dialog holds
                                         // no dimmed box.
                                         undimmedAfterOne = !first->IsDimmed() && dialog->DimmedBox() == nullptr;
                                         CurrentInfoOptions() = saved;
                                       }}),
            0);
  EXPECT_TRUE(dimmedAfterTwo);
  EXPECT_TRUE(popupDimmed) << "the unit popup goes with its check box";
  EXPECT_TRUE(undimmedAfterOne);
}

TEST(PagePreviewTest, AltF4CancelsWhateverTheFont) {
  AnswerNewImage(100, 100);
  std::array<int32_t, 2> ended{};
  LongPoint previewSize;
  EXPECT_EQ(RunScript("page-preview", {NewDocument(), [&] {
                                         DrawAtIdle();
                                         for (size_t i = 0; i < 2; ++i) {
                                           // The Japanese double-byte font set, then the usual one.
                                           if (i == 0) OverrideSystemFontCharset(128);
                                           // Posted before the preview opens, because
                                           // RunPagePreview does not return until the preview has
                                           // ended; the key has to be waiting already.
                                           PostMessage(GetFrameWindow(), WM_SYSKEYDOWN, VK_F4, 0);
                                           ended[i] = RunPagePreview(FirstDocument());
                                           // The usual font set comes back before the second pass,
                                           // which also leaves it in place for later tests.
                                           if (i == 0) OverrideSystemFontCharset(0);
                                         }
                                         const PageLayout layout = LayOutPage(FirstDocument());
                                         previewSize = PagePreviewSize(layout.paper.right - layout.paper.left,
                                                                       layout.paper.bottom - layout.paper.top);
                                       }}),
            0);
  EXPECT_EQ(ended[0], int32_t(kResultCancel));
  EXPECT_EQ(ended[1], int32_t(kResultCancel));
  // Height comes first: 11 by 8.5 inches at 18 pixels an inch is 198 by 153, so the paper keeps
  // its proportions.
  EXPECT_EQ(previewSize, (LongPoint{198, 153})) << "Letter paper";
  // 2 is the dialog result Windows calls IDCANCEL, and it is turned into the program's own cancel
  // code. The program's own codes for cancel and OK pass through unchanged.
  EXPECT_EQ(PagePreviewResult(2), int32_t(kResultCancel));
  EXPECT_EQ(PagePreviewResult(int32_t(kResultCancel)), int32_t(kResultCancel));
  EXPECT_EQ(PagePreviewResult(int32_t(kResultOK)), int32_t(kResultOK));
}

}  // namespace
