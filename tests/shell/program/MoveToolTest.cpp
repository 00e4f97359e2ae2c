// Moving the selection with the move tool and the arrow keys on the virtual
// screen: the pixels and the outline go where the drag ends, one Undo takes
// a series of moves back, outline moves leave the pixels alone, a move off
// the image deselects, the drag shows the pixels (or, short of memory, the
// outline) on the way, Escape ends a drag-out without ending the drag, and
// a drop on another document window copies the selection there.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/Command.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/commands/LayerDrag.h"
#include "platform/user/OleDragDrop.h"
#include "platform/user/Input.h"
#include "shell/CommandEntry.h"
#include "tests/shell/program/ProgramScript.h"
#include "tools/MouseTracker.h"
#include "tools/MoveCommand.h"
#include "tools/MoveTool.h"
#include "tools/MoveTracker.h"
#include "tools/Tool.h"

namespace {

using namespace program_script;

// The tests inject mouse and key input into the running program and then read selection
// rectangles, pixels and command numbers back. RunScript plays a list of steps, of which the first
// makes a pattern image of this size; later steps select an area and drag it through Track.
// Expectations stand after RunScript, on locals that the steps filled in. Points are given as (v,
// h) and rectangles as top, left, bottom, right.
constexpr int32_t kHeight = 120, kWidth = 160;
constexpr CommandNumber kUndo = 101;

using Action = std::function<void(POINT at)>;

// The offsets are captured by value, since the action runs later, inside the tracking loop; the
// view's screen origin arrives as the argument.
Action MoveTo(int32_t v, int32_t h) {
  return [=](POINT at) { InjectMouseMove(at.x + h, at.y + v); };
}

// Presses at (v, h) of the view with the move tool, the keys held from
// before, and feeds one action a pass of the tracking loop or of the
// drag-out's loop; the button goes up after the last action.
void Track(TRasterView* view, int32_t v, int32_t h, std::vector<int> keys, std::vector<Action> actions) {
  SelectTool(GetMoveTool());
  const POINT at = ViewOnScreen(view);
  InjectMouseMove(at.x + h, at.y + v);
  // The keys go down and are pumped before the button, so the press already finds them held.
  for (const int key : keys) InjectKey(key, true);
  PumpMessages();
  size_t next = 0;
  // One closure with one counter serves both loops, so the list carries on where it was when a
  // drag turns into a drag-out. Once the actions are used up, the next pass releases the button,
  // and the key state check keeps it from being released twice.
  auto step = [&] {
    if (next < actions.size())
      actions[next](at);
    else if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
      InjectMouseButton(VK_LBUTTON, false);
    ++next;
  };
  SetTrackingLoopStep(step);
  SetDragDropLoopStep(step);
  InjectMouseButton(VK_LBUTTON, true);
  // The press is handled within this call, tracking loop included, so the drag is over when it
  // returns and the step hooks can be taken out.
  PumpMessages();
  SetTrackingLoopStep(nullptr);
  SetDragDropLoopStep(nullptr);
  // If no loop ran far enough to release the button, it is released here, or it would stay down
  // for the following input.
  if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
  }
  for (const int key : keys) {
    // Windows opens the menu bar when Alt is pressed and released with no other key between.
    // Tapping Shift before Alt goes up prevents that.
    if (key == VK_MENU) {
      InjectKey(VK_SHIFT, true);
      InjectKey(VK_SHIFT, false);
    }
    InjectKey(key, false);
  }
  PumpMessages();
  // Commands are processed before the drawing, so callers see the finished move as soon as Track
  // returns.
  ProcessPendingCommands();
  DrawAtIdle(5);
}

// Moves one pixel off the start, then to the midpoint, then to the end: from (20, 30) to (50, 50)
// the pointer passes (21, 31) and (35, 40).
void Drag(TRasterView* view, LongPoint from, LongPoint to, std::vector<int> keys = {}) {
  Track(view, from.v, from.h, std::move(keys),
        {MoveTo(from.v + 1, from.h + 1), MoveTo((from.v + to.v) / 2, (from.h + to.h) / 2), MoveTo(to.v, to.h)});
}

// Works on the first document only; the area becomes a single-block plane filled with 255.
void Select(const LongRect& rect) {
  PlaneRef plane;
  NewSingleBlockPlane(plane, rect, 8, 255);
  FirstDocument()->SetSelection(plane);
  FirstDocument()->SetPendingUpdate();
  DrawAtIdle(2);
}

// Without a selection plane the answer is an empty rectangle, whatever GetSelectionArea left in
// rect.
LongRect SelectionRect(TImageDocument* document) {
  LongRect rect;
  PlaneRef plane;
  bool full = false;
  document->GetSelectionArea(rect, plane, full);
  return plane ? rect : LongRect{};
}

// Answers -1 when the view has no last command, so callers need no null check.
CommandNumber LastCommandNumber(TRasterView* view) {
  TUndoableCommand* last = view->GetLastCommand();
  return last != nullptr ? last->GetCommandNumber() : -1;
}

// Reads the first target channel. The float is refreshed before the planes are fetched, so that a
// read straight after a move takes it into account.
uint8_t Red(TImageDocument* document, int32_t v, int32_t h) {
  document->RefreshFloat();
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  return planes[0]->GetPixel(v, h);
}

void Undo() {
  MenuCommandEntry(kUndo);
  ProcessPendingCommands();
  DrawAtIdle(3);
}

// The answer for the new image is set up before the command is posted. The post returns at once,
// so the document exists only in a later step.
Step NewPatternDocument() {
  return [] {
    AnswerNewImage(kHeight, kWidth);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  };
}

TEST(MoveToolTest, ADragMovesTheSelectedPixelsAndOneUndoTakesThemBack) {
  struct Seen {
    CommandNumber command = 0;
    uint8_t atNewPlace = 0, atOldPlace = 0;
    LongRect selection;
  } moved, undone;
  uint8_t source = 0, background = 0;
  std::vector<Step> steps{NewPatternDocument(), [&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    TImageDocument* document = FirstDocument();
    FillPattern(document);
    Select({10, 20, 40, 60});
    source = Red(document, 15, 25);
    // The colour expected where the pixels were lifted is asked of the view, not written into the
    // test.
    background = view->BaseFillValue(0);
    Drag(view, {20, 30}, {50, 50});
    moved = {LastCommandNumber(view), Red(document, 45, 45), Red(document, 15, 25), SelectionRect(document)};
    SaveScreen("move-dragged");
    Undo();
    undone = {LastCommandNumber(view), Red(document, 45, 45), Red(document, 15, 25), SelectionRect(document)};
  }};
  EXPECT_EQ(RunScript("move-drag", steps), 0);
  EXPECT_EQ(moved.command, kMoveCommand);
  EXPECT_EQ(moved.atNewPlace, source);
  EXPECT_EQ(moved.atOldPlace, background);
  // The drag is 30 down and 20 right, so top 10 becomes 40 and left 20 becomes 40; the pixel at
  // (15, 25) lands on (45, 45) in the same way.
  EXPECT_EQ(moved.selection, (LongRect{40, 40, 70, 80}));
  EXPECT_EQ(undone.atOldPlace, source);
  EXPECT_EQ(undone.selection, (LongRect{10, 20, 40, 60}));
}

TEST(MoveToolTest, ArrowKeysNudgeByAPixelTenWithShiftAndAScreenPixelWhenReduced) {
  std::vector<LongRect> seen;
  TUndoableCommand* first = nullptr;
  bool oneCommand = false;
  // The keys go through the program's message loop: each press is a step,
  // the next step looks.
  auto settle = [] {
    ProcessPendingCommands();
    DrawAtIdle(2);
  };
  auto look = [&] {
    settle();
    seen.push_back(SelectionRect(FirstDocument()));
  };
  std::vector<Step> steps{NewPatternDocument(),
                          [&] {
                            DrawAtIdle();
                            FillPattern(FirstDocument());
                            Select({10, 20, 40, 60});
                            InjectKeyStroke(VK_RIGHT);
                          },
                          [&] {
                            settle();
                            first = FirstView()->GetLastCommand();
                            InjectKeyStroke(VK_RIGHT);
                          },
                          [&] {
                            settle();
                            InjectKeyStroke(VK_DOWN);
                          },
                          [&] {
                            look();
                            // The same command object after three key presses shows that the
                            // nudges were joined into one, which is why a single Undo takes all
                            // three back.
                            oneCommand = first != nullptr && FirstView()->GetLastCommand() == first;
                            Undo();
                            seen.push_back(SelectionRect(FirstDocument()));
                            InjectKeyStroke(VK_LEFT, {VK_SHIFT});
                          },
                          [&] {
                            look();
                            // At a quarter size one screen pixel covers four image pixels, so the
                            // Up key takes the top from 10 to 6.
                            FirstView()->SetZoom(-4, true);
                            DrawAtIdle(3);
                            InjectKeyStroke(VK_UP);
                          },
                          look};
  EXPECT_EQ(RunScript("move-nudge", steps), 0);
  EXPECT_TRUE(oneCommand);
  ASSERT_EQ(seen.size(), 4u);
  // Two presses right and one down: left 20 becomes 22, top 10 becomes 11.
  EXPECT_EQ(seen[0], (LongRect{11, 22, 41, 62}));
  EXPECT_EQ(seen[1], (LongRect{10, 20, 40, 60}));
  EXPECT_EQ(seen[2], (LongRect{10, 10, 40, 50}));
  EXPECT_EQ(seen[3], (LongRect{6, 10, 36, 50}));
}

TEST(MoveToolTest, AltCtrlMovesOnlyTheOutlineAndADragOffTheImageDeselects) {
  CommandNumber outlineCommand = 0;
  // The pairs start out unequal, so the comparisons cannot pass if the script never reaches the
  // readings.
  int32_t changesBefore = -1, changesAfter = -2;
  uint8_t pixelBefore = 0, pixelAfter = 1;
  LongRect outline, offImage{1, 1, 1, 1}, back;
  std::vector<Step> steps{NewPatternDocument(), [&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    TImageDocument* document = FirstDocument();
    FillPattern(document);
    Select({10, 20, 40, 60});
    changesBefore = document->GetChangeCount();
    pixelBefore = Red(document, 15, 25);
    Drag(view, {20, 30}, {30, 40}, {VK_MENU, VK_CONTROL});
    outlineCommand = LastCommandNumber(view);
    changesAfter = document->GetChangeCount();
    pixelAfter = Red(document, 15, 25);
    outline = SelectionRect(document);
    // Reduced to a quarter, a drag inside the window takes the selection
    // past the image's bottom right corner: no selected pixel stays inside.
    view->SetZoom(-4, true);
    DrawAtIdle(3);
    // At this zoom (7, 10) is image point (28, 40), inside the outline. The drag of 33 down and 42
    // right is 132 and 168 image pixels, which puts the top at 152 of 120 and the left at 198 of
    // 160.
    Drag(view, {7, 10}, {40, 52});
    offImage = SelectionRect(document);
    Undo();
    back = SelectionRect(document);
    view->SetZoom(1, true);
  }};
  EXPECT_EQ(RunScript("move-outline", steps), 0);
  EXPECT_EQ(outlineCommand, kMoveOutlineCommand);
  EXPECT_EQ(changesAfter, changesBefore);
  EXPECT_EQ(pixelAfter, pixelBefore);
  EXPECT_EQ(outline, (LongRect{20, 30, 50, 70}));
  EXPECT_TRUE(offImage.IsEmpty());
  EXPECT_EQ(back, (LongRect{20, 30, 50, 70}));
}

TEST(MoveToolTest, TheDragShowsThePixelsOrShortOfMemoryTheOutline) {
  struct Seen {
    bool image = false;
    uint32_t atOffset = 0, expected = 1;
  } plenty, scarce;
  std::vector<Step> steps{NewPatternDocument(), [&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    FillPattern(FirstDocument());
    Select({10, 20, 40, 60});
    auto look = [&](Seen& seen) {
      // The last action looks at the screen while the button is still down; after the release it
      // would show the finished move and not the feedback.
      Track(view, 20, 30, {},
            {MoveTo(21, 31), MoveTo(35, 45), MoveTo(50, 60), [&](POINT at) {
               // View point (45, 55) is pattern point (15, 25) shifted by the drag of (30, 30).
               seen.atOffset = ScreenPixel(at.x + 55, at.y + 45);
               seen.expected = PatternPixel(15, 25);
               SaveScreen(seen.image ? "move-feedback-image" : "move-feedback-outline");
             }});
    };
    // The tracker tells which feedback it built through the screen: the
    // dragged pixels at the offset (+30, +30).
    plenty.image = true;
    look(plenty);
    // Undone so that the second drag starts from the same selection and pixels as the first.
    Undo();
    // Leaves about 1000 bytes free. The amount is kept in a variable because the same figure must
    // be given back afterwards, when the free count may differ.
    const int32_t hold = VMStoreFreeBytes() - 1000;
    VMAdjustReserve(hold);
    scarce.image = false;
    look(scarce);
    VMAdjustReserve(-hold);
  }};
  EXPECT_EQ(RunScript("move-feedback", steps), 0);
  EXPECT_EQ(plenty.atOffset, plenty.expected);
  EXPECT_NE(scarce.atOffset, scarce.expected);
}

TEST(MoveToolTest, EscapeEndsADragOutAndTheNextOneStartsCleanly) {
  LongRect moved;
  CommandNumber command = 0;
  std::vector<Step> steps{NewPatternDocument(), [&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    TImageDocument* document = FirstDocument();
    FillPattern(document);
    Select({10, 20, 40, 60});
    // Escape goes down and up between two moves with the button held. The drag still ends at (40,
    // 50), 20 down and 20 right of the press, which takes {10, 20, 40, 60} to {30, 40, 60, 80}.
    Track(view, 20, 30, {},
          {MoveTo(21, 31), MoveTo(30, 40), [](POINT) { InjectKey(VK_ESCAPE, true); },
           [](POINT) { InjectKey(VK_ESCAPE, false); }, MoveTo(31, 41), MoveTo(35, 45), MoveTo(40, 50)});
    command = LastCommandNumber(view);
    moved = SelectionRect(document);
  }};
  EXPECT_EQ(RunScript("move-escape", steps), 0);
  EXPECT_EQ(command, kMoveCommand);
  EXPECT_EQ(moved, (LongRect{30, 40, 60, 80}));
}

TEST(MoveToolTest, ADropOnAnotherDocumentWindowCopiesTheSelectionThere) {
  CommandNumber dropped = 0;
  LongRect sourceSelection, targetFloat;
  // The second document is larger: the copy goes to its centre.
  std::vector<Step> steps{NewPatternDocument(), [] {
                            AnswerNewImage(200, 240);
                            PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
                          }, [&] {
    DrawAtIdle();
    ASSERT_GE(gApplication->Documents().GetSize(), 2);
    // The document list counts from 1.
    auto* first = dynamic_cast<TImageDocument*>(gApplication->Documents().At(1));
    auto* second = dynamic_cast<TImageDocument*>(gApplication->Documents().At(2));
    TRasterView* source = nullptr;
    TRasterView* target = nullptr;
    first->EachView([&](TView* v) { if (source == nullptr && IsRasterView(v)) source = static_cast<TRasterView*>(v); });
    second->EachView([&](TView* v) { if (target == nullptr && IsRasterView(v)) target = static_cast<TRasterView*>(v); });
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // Side by side: the second window to the right of the first.
    const LongPoint at = source->ImageWindow()->GetLocation();
    // The first window ends 220 to the right of the corner and the second begins at 300, so
    // neither covers the other's part of the drag.
    source->ImageWindow()->SetFrame({at.v, at.h, at.v + 200, at.h + 220}, true);
    target->ImageWindow()->SetFrame({at.v, at.h + 300, at.v + 260, at.h + 580}, true);
    DrawAtIdle();
    FillPattern(first);
    PlaneRef plane;
    NewSingleBlockPlane(plane, {10, 20, 40, 60}, 8, 255);
    first->SetSelection(plane);
    source->ImageWindow()->Select();
    DrawAtIdle(3);
    const POINT from = ViewOnScreen(source), to = ViewOnScreen(target);
    // Track measures from the source view, so the drop point (20, 30) of the target is expressed
    // through the difference of the two screen origins. The extra last action gives the loop a
    // pass over the target before the release.
    Track(source, 20, 30, {VK_SHIFT},
          {MoveTo(21, 31), MoveTo(30, 60), MoveTo(to.y - from.y + 20, to.x - from.x + 30),
           [](POINT) { SaveScreen("move-drop"); }});
    // The drop's command is looked for on the target view first and then on its document.
    TUndoableCommand* last = target->GetLastCommand();
    if (last == nullptr) last = second->GetLastCommand();
    dropped = last != nullptr ? last->GetCommandNumber() : -1;
    sourceSelection = SelectionRect(first);
    targetFloat = SelectionRect(second);
    SaveScreen("move-dropped");
  }};
  EXPECT_EQ(RunScript("move-drop", steps), 0);
  EXPECT_EQ(dropped, kDragSelectionCommand);
  EXPECT_EQ(sourceSelection, (LongRect{10, 20, 40, 60}));
  // Shift centres the copy in the other image.
  EXPECT_EQ(targetFloat, (LongRect{85, 100, 115, 140}));
}

}  // namespace
