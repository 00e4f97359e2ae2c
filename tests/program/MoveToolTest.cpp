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
#include "imagedata/PlaneRows.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerDrag.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/ole/OleDragDrop.h"
#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "tests/program/LayersScript.h"
#include "tests/program/ProgramScript.h"
#include "editing/MouseTracker.h"
#include "tools/MoveCommand.h"
#include "tools/MoveTool.h"
#include "tools/MoveTracker.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "imageviews/ImageWindow.h"

namespace {

using namespace program_script;

constexpr int32_t kHeight = 120, kWidth = 160;
constexpr CommandNumber kUndo = 101;
constexpr int32_t kNewLayerCommand = 1099;

using Action = std::function<void(POINT at)>;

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
  for (const int key : keys) InjectKey(key, true);
  PumpMessages();
  size_t next = 0;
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
  PumpMessages();
  SetTrackingLoopStep(nullptr);
  SetDragDropLoopStep(nullptr);
  if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
  }
  for (const int key : keys) {
    if (key == VK_MENU) {
      InjectKey(VK_SHIFT, true);
      InjectKey(VK_SHIFT, false);
    }
    InjectKey(key, false);
  }
  PumpMessages();
  ProcessPendingCommands();
  DrawAtIdle(5);
}

void Drag(TRasterView* view, LongPoint from, LongPoint to, std::vector<int> keys = {}) {
  Track(view, from.v, from.h, std::move(keys),
        {MoveTo(from.v + 1, from.h + 1), MoveTo((from.v + to.v) / 2, (from.h + to.h) / 2), MoveTo(to.v, to.h)});
}

void Select(const LongRect& rect) {
  PlaneRef plane = NewSingleBlockPlane(rect, 8, 255);
  FirstDocument()->SetSelection(plane);
  FirstDocument()->SetPendingUpdate();
  DrawAtIdle(2);
}

LongRect SelectionRect(TImageDocument* document) {
  LongRect rect;
  PlaneRef plane;
  bool full = false;
  document->GetSelectionArea(rect, plane, full);
  return plane ? rect : LongRect{};
}

CommandNumber LastCommandNumber(TRasterView* view) {
  TUndoableCommand* last = view->GetLastCommand();
  return last != nullptr ? last->GetCommandNumber() : -1;
}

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
                            oneCommand = first != nullptr && FirstView()->GetLastCommand() == first;
                            Undo();
                            seen.push_back(SelectionRect(FirstDocument()));
                            InjectKeyStroke(VK_LEFT, {VK_SHIFT});
                          },
                          [&] {
                            look();
                            FirstView()->SetZoom(-4, true);
                            DrawAtIdle(3);
                            InjectKeyStroke(VK_UP);
                          },
                          look};
  EXPECT_EQ(RunScript("move-nudge", steps), 0);
  EXPECT_TRUE(oneCommand);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (LongRect{11, 22, 41, 62}));
  EXPECT_EQ(seen[1], (LongRect{10, 20, 40, 60}));
  EXPECT_EQ(seen[2], (LongRect{10, 10, 40, 50}));
  EXPECT_EQ(seen[3], (LongRect{6, 10, 36, 50}));
}

TEST(MoveToolTest, AltCtrlMovesOnlyTheOutlineAndADragOffTheImageDeselects) {
  CommandNumber outlineCommand = 0;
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
      Track(view, 20, 30, {},
            {MoveTo(21, 31), MoveTo(35, 45), MoveTo(50, 60), [&](POINT at) {
               seen.atOffset = ScreenPixel(at.x + 55, at.y + 45);
               seen.expected = PatternPixel(15, 25);
               SaveScreen(seen.image ? "move-feedback-image" : "move-feedback-outline");
             }});
    };
    // The tracker tells which feedback it built through the screen: the
    // dragged pixels at the offset (+30, +30).
    plenty.image = true;
    look(plenty);
    Undo();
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

// The pixels of a layer under an opaque block of the layer above: the drag
// shows the moved layer's own pixels (not the block that covered them at
// their old place), and the block still over them where they pass under it.
TEST(MoveToolTest, TheDragShowsOnlyTheMovedLayerAndTheOpaqueLayerAboveCoversIt) {
  const LongRect block{30, 40, 45, 70};
  const uint32_t red = Rgb(255, 0, 0);
  uint32_t leftBlock = 0, underBlock = 0;
  std::vector<Step> steps{NewPatternDocument(), [] { FillPattern(FirstDocument()); }};
  layers_script::ChooseWithAlt(steps, kNewLayerCommand, [] {});
  steps.push_back([&] {
    TImageDocument* document = FirstDocument();
    TLayeredImage* image = document->GetLayeredImage();
    ASSERT_EQ(layers_script::Layers(document), 2);
    // An opaque red block on the upper layer, clear elsewhere.
    ChannelPlanes planes;
    image->GetLayerChannels(1, planes);
    const int32_t width = block.right - block.left;
    std::vector<uint8_t> rows(size_t(width) * size_t(block.bottom - block.top));
    for (const int16_t c : {int16_t(0), int16_t(1), int16_t(2), kTransparencySlot}) {
      std::fill(rows.begin(), rows.end(), c == 1 || c == 2 ? 0 : 255);
      ASSERT_TRUE(planes[c]);
      CopyPlaneRowsIn(*planes[c], block, rows.data(), width);
    }
    image->InvalidateComposite();
    PostSelectLayerCommand(FirstView(), 0, false);
    ProcessPendingCommands();
    document->InvalidateAllChannels(false);
    DrawAtIdle();
    ASSERT_EQ(image->GetCurrentLayerIndex(), 0);
    Select({10, 20, 40, 60});
    Track(FirstView(), 20, 30, {},
          {MoveTo(21, 31), MoveTo(35, 50), MoveTo(50, 70), [&](POINT at) {
             // (35, 45) sat under the block; moved by (+30, +40) it is clear of it.
             leftBlock = ScreenPixel(at.x + 85, at.y + 65);
             // (12, 25) moved to (42, 65) passes under the block.
             underBlock = ScreenPixel(at.x + 65, at.y + 42);
             SaveScreen("move-feedback-covered");
           }});
  });
  EXPECT_EQ(RunScript("move-feedback-layers", steps), 0);
  EXPECT_EQ(leftBlock, PatternPixel(35, 45));
  EXPECT_EQ(underBlock, red);
}

// A drag past the window's edge scrolls the view with a margin of it kept in
// sight, the floating palettes are asked to stay out of the way until the
// release, and the pixels land where the pointer took them in the scrolled
// view.
TEST(MoveToolTest, ADragPastTheWindowsEdgeScrollsWithThePalettesHidden) {
  // The guided interface hides and restores the palettes; here the calls
  // are recorded: false hides, true restores.
  std::vector<bool> paletteCalls;
  size_t callsDuring = 0;
  int16_t marginDuring = 0, marginAfter = -1;
  LongPoint scrolled;
  LongRect moved;
  int32_t expectedTop = 0;
  std::vector<Step> steps{NewPatternDocument(), [&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    FillPattern(FirstDocument());
    view->SetZoom(8, true);
    DrawAtIdle(3);
    Select({10, 20, 40, 60});
    auto* scroller = static_cast<TImageScroller*>(view->GetScroller(false));
    ASSERT_EQ(scroller->GetClassID(), kImageScrollerClassID);
    // Into the horizontal scroll bar, under the view's visible part.
    const LongRect visible = view->GetVisibleRect();
    const int32_t below = visible.bottom - visible.top + 5;
    auto look = [&](POINT) {
      callsDuring = paletteCalls.size();
      marginDuring = scroller->RevealMargin();
    };
    GetToolServices().hideOrRestoreFloatingPalettes = [&](bool restore) { paletteCalls.push_back(restore); };
    Track(view, 160, 240, {},
          {MoveTo(161, 241), MoveTo(below / 2, 240), MoveTo(below, 240), MoveTo(below, 240), look,
           MoveTo(below, 241)});
    GetToolServices().hideOrRestoreFloatingPalettes = nullptr;
    scrolled = scroller->GetScrollOffset();
    marginAfter = scroller->RevealMargin();
    moved = SelectionRect(FirstDocument());
    // The pointer ends over the scroll bar; the view under it scrolled.
    expectedTop = 10 + (below + scrolled.v - 160) / 8;
  }};
  EXPECT_EQ(RunScript("move-autoscroll", steps), 0);
  EXPECT_GT(scrolled.v, 0);
  EXPECT_EQ(marginDuring, 16);
  EXPECT_EQ(marginAfter, 0);
  EXPECT_EQ(callsDuring, 1u);
  EXPECT_EQ(paletteCalls, (std::vector<bool>{false, true}));
  EXPECT_NEAR(moved.top, expectedTop, 1);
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
    source->ImageWindow()->SetFrame({at.v, at.h, at.v + 200, at.h + 220}, true);
    target->ImageWindow()->SetFrame({at.v, at.h + 300, at.v + 260, at.h + 580}, true);
    DrawAtIdle();
    FillPattern(first);
    PlaneRef plane = NewSingleBlockPlane({10, 20, 40, 60}, 8, 255);
    first->SetSelection(plane);
    source->ImageWindow()->Select();
    DrawAtIdle(3);
    const POINT from = ViewOnScreen(source), to = ViewOnScreen(target);
    Track(source, 20, 30, {VK_SHIFT},
          {MoveTo(21, 31), MoveTo(30, 60), MoveTo(to.y - from.y + 20, to.x - from.x + 30),
           [](POINT) { SaveScreen("move-drop"); }});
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
