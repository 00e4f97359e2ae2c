// The marquee, lasso, hand and zoom tools driven by the pointer on the
// virtual screen: the rectangle a drag makes under the keys held, what a
// click without movement does, the lasso closing at the release, trimming a
// floating selection, zoom clicks and hand drags; and the
// marquee's rectangle rules on their own.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/application/Application.h"
#include "framework/commands/Command.h"
#include "appframe/CommandEntry.h"
#include "platform/user/Input.h"
#include "tests/program/ProgramScript.h"
#include "tests/program/ToolTracking.h"
#include "tools/HandZoomTools.h"
#include "tools/MarqueeTracker.h"
#include "editing/MouseTracker.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "imageviews/RasterView.h"

namespace {

using namespace program_script;

constexpr int32_t kHeight = 120, kWidth = 160;

Step NewTestDocument() {
  return [] {
    AnswerNewImage(kHeight, kWidth);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  };
}

LongRect SelectionRect(bool* plain = nullptr) {
  LongRect rect;
  PlaneRef plane;
  bool full = false;
  FirstDocument()->GetSelectionArea(rect, plane, full);
  if (!plane) return {};
  if (plain != nullptr) *plain = full;
  return rect;
}

uint8_t SelectedAt(int32_t v, int32_t h) {
  LongRect rect;
  PlaneRef plane;
  bool full = false;
  FirstDocument()->GetSelectionArea(rect, plane, full);
  return plane && plane->Bounds().ContainsPoint({v, h}) ? plane->GetPixel(v, h) : 0;
}

void Select(const LongRect& rect) {
  PlaneRef plane = NewSingleBlockPlane(rect, 8, 255);
  FirstDocument()->SetSelection(plane);
  FirstDocument()->SetPendingUpdate();
  DrawAtIdle(2);
}

CommandNumber LastCommandNumber() {
  TUndoableCommand* last = FirstView()->GetLastCommand();
  if (last == nullptr) last = FirstDocument()->GetLastCommand();
  return last != nullptr ? last->GetCommandNumber() : -1;
}

struct ForcedMode {
  explicit ForcedMode(int32_t mode) : saved(ForcedCombineMode()) { SetForcedCombineMode(mode); }
  ~ForcedMode() { SetForcedCombineMode(saved); }
  int32_t saved;
};

TEST(SelectionToolsTest, MarqueeDragsMakeTheRectangleTheKeysAsk) {
  struct Case {
    const char* name;
    LongRect before;  // empty: no selection
    int32_t forced;
    std::vector<int> keys;
    LongPoint from, to;
    LongRect selected;
  };
  const std::vector<Case> cases = {
      {"plain", {}, -1, {}, {10, 10}, {13, 20}, {10, 10, 14, 21}},
      {"shift squares without a selection", {}, -1, {VK_SHIFT}, {10, 10}, {13, 20}, {10, 10, 14, 14}},
      {"alt from the centre", {}, -1, {VK_MENU}, {50, 50}, {53, 58}, {47, 42, 54, 59}},
      {"shift adds to a selection", {0, 0, 8, 8}, -1, {VK_SHIFT}, {10, 10}, {13, 20}, {0, 0, 14, 21}},
      {"a forced new selection squares", {0, 0, 8, 8}, 0, {VK_SHIFT}, {10, 10}, {13, 20}, {10, 10, 14, 14}},
      {"ctrl subtracts", {0, 0, 40, 40}, -1, {VK_CONTROL}, {0, 20}, {39, 45}, {0, 0, 40, 20}},
      {"dragged past the image it stays inside", {}, -1, {}, {100, 150}, {200, 300}, {100, 150, kHeight, kWidth}},
  };
  std::vector<LongRect> got(cases.size());
  std::vector<CommandNumber> numbers(cases.size());
  std::vector<bool> plain(cases.size());
  bool addedKeepsBoth = false, antsShown = false;
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      PostSelectNone(FirstView());
      DrawAtIdle(2);
      if (!c.before.IsEmpty()) Select(c.before);
      ForcedMode forced(c.forced);
      Drag(GetMarqueeTool(), c.from, c.to, c.keys);
      ASSERT_NE(FirstDocument(), nullptr) << c.name;
      bool full = false;
      got[i] = SelectionRect(&full);
      plain[i] = full;
      numbers[i] = LastCommandNumber();
      if (i == 3) addedKeepsBoth = SelectedAt(2, 2) == 255 && SelectedAt(12, 18) == 255 && SelectedAt(12, 5) == 0;
      if (i == 0) {
        // The ants go round the new rectangle.
        SaveScreen("marquee-selection");
        const POINT at = ViewOnScreen(FirstView());
        int black = 0;
        for (int32_t h = 10; h < 21; ++h) black += ScreenPixel(at.x + h, at.y + 10) == 0;
        antsShown = black > 0;
      }
    }
  });
  EXPECT_EQ(RunScript("marquee-drags", std::move(steps)), 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i], cases[i].selected) << cases[i].name;
    EXPECT_EQ(numbers[i], kMarqueeChangeCommand) << cases[i].name;
  }
  EXPECT_TRUE(plain[0]) << "a new rectangle is one block of 255";
  EXPECT_TRUE(addedKeepsBoth);
  EXPECT_TRUE(antsShown);
}

// An elliptical marquee selects its inside, and the ants go round its edge
// only: a row across the middle shows white inside the outline. Disabled
// while the fault is open: the ants fill the whole ellipse (40 black pixels
// on that row inside the outline).
TEST(SelectionToolsTest, AnEllipseDragSelectsItsInsideAndTheAntsGoRoundIt) {
  uint8_t centre = 0, corner = 255;
  int antsInside = -1, antsRound = 0;
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    TMarqueeTool* marquee = GetMarqueeTool();
    marquee->SetShape(TMarqueeTool::kEllipse);
    Drag(marquee, {10, 10}, {70, 110});
    centre = SelectedAt(40, 60);
    corner = SelectedAt(12, 12);
    DrawAtIdle(10);
    SaveScreen("marquee-ellipse");
    const POINT at = ViewOnScreen(FirstView());
    // Black ants anywhere round the ellipse (inscribed in rows 10-70,
    // columns 10-110), none well inside it.
    antsInside = 0;
    for (int32_t v = 8; v < 72; ++v)
      for (int32_t h = 8; h < 112; ++h) {
        if (ScreenPixel(at.x + h, at.y + v) != 0) continue;
        const double dv = (v - 40) / 30.0, dh = (h - 60) / 50.0;
        if (dv * dv + dh * dh < 0.8 * 0.8) ++antsInside;
        else ++antsRound;
      }
    marquee->SetShape(TMarqueeTool::kRectangle);
  });
  EXPECT_EQ(RunScript("marquee-ellipse", std::move(steps)), 0);
  EXPECT_EQ(centre, 255);
  EXPECT_EQ(corner, 0);
  EXPECT_GT(antsRound, 50);
  EXPECT_EQ(antsInside, 0) << "the ants fill the ellipse (see marquee-ellipse.png)";
}

TEST(SelectionToolsTest, AMarqueeClickDeselectsUnlessItAdds) {
  LongRect afterClick{1, 1, 1, 1}, afterShiftClick, afterUndo;
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    Select({5, 5, 30, 30});
    Track(GetMarqueeTool(), 40, 40, {}, {MoveTo(41, 41)});
    afterClick = SelectionRect();
    Select({5, 5, 30, 30});
    Track(GetMarqueeTool(), 40, 40, {VK_SHIFT}, {MoveTo(41, 41)});
    afterShiftClick = SelectionRect();
  });
  EXPECT_EQ(RunScript("marquee-click", std::move(steps)), 0);
  EXPECT_TRUE(afterClick.IsEmpty()) << "a click in replace mode deselects";
  EXPECT_EQ(afterShiftClick, (LongRect{5, 5, 30, 30})) << "a click in add mode does nothing";
}

TEST(SelectionToolsTest, TheLassoClosesAtTheRelease) {
  LongRect freehand;
  uint8_t inside = 0, outside = 255;
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    TTool* lasso = GetLassoTool(false);
    // A right triangle drawn freehand and let go: it closes at the release.
    Track(lasso, 10, 10, {}, {MoveTo(10, 25), MoveTo(10, 40), MoveTo(25, 40), MoveTo(40, 40), Hold(), Hold(), Hold()});
    freehand = SelectionRect();
    inside = SelectedAt(18, 30);
    outside = SelectedAt(35, 15);
    SaveScreen("lasso-freehand");

  });
  EXPECT_EQ(RunScript("lasso", std::move(steps)), 0);
  // The samples are smoothed: the path keeps to the corners it was drawn
  // through, within the pixels the drag covered.
  EXPECT_EQ(freehand.top, 10);
  EXPECT_EQ(freehand.left, 10);
  EXPECT_TRUE((LongRect{10, 10, 41, 41}).ContainsRect(freehand));
  EXPECT_GE(freehand.bottom, 30);
  EXPECT_EQ(inside, 255);
  EXPECT_EQ(outside, 0);
}

// Alt held at the release goes on as a polygon: the last point follows the
// pointer, a click adds a corner, letting Alt go snaps the last point back
// to that corner and closes.
TEST(SelectionToolsTest, TheLassoGoesOnAsAPolygonWhileAltIsHeld) {
  LongRect polygon;
  uint8_t inside = 0, outside = 255, followed = 255;
  CommandNumber last = 0;
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    auto press = [](bool down) { return [down](POINT) { InjectMouseButton(VK_LBUTTON, down); }; };
    // Alt is held from the press (it does not change the mode) and let go
    // while the pointer is away from the last corner.
    Track(GetLassoTool(false), 10, 10, {VK_MENU},
          {MoveTo(10, 25), MoveTo(10, 40), Hold(), press(false), Hold(), MoveTo(25, 40), MoveTo(40, 40), Hold(),
           press(true), Hold(), press(false), Hold(), MoveTo(40, 20), Hold(), Hold(), [](POINT) { KeyUp(VK_MENU); },
           Hold(), Hold()});
    polygon = SelectionRect();
    inside = SelectedAt(18, 30);
    outside = SelectedAt(35, 15);
    followed = SelectedAt(35, 25);
    last = LastCommandNumber();
    SaveScreen("lasso-polygon");
  });
  EXPECT_EQ(RunScript("lasso-polygon", std::move(steps)), 0);
  EXPECT_FALSE(polygon.IsEmpty());
  EXPECT_EQ(inside, 255);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(followed, 0) << "the corner that followed the pointer is not kept";
  EXPECT_EQ(last, kLassoChangeCommand);
}

// A lasso path of two points posts no change; in replace mode it deselects.
// (A drag gathers smoothed samples between its ends, so the path is a click.)
TEST(SelectionToolsTest, ALassoOfTwoPointsOnlyDeselects) {
  LongRect before, after{1, 1, 1, 1};
  CommandNumber last = 0;
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    Select({5, 5, 30, 30});
    before = SelectionRect();
    // A press and a release where it was: the path holds two points.
    Track(GetLassoTool(false), 60, 60, {}, {Hold()});
    after = SelectionRect();
    last = LastCommandNumber();
  });
  EXPECT_EQ(RunScript("lasso-two-points", std::move(steps)), 0);
  EXPECT_EQ(before, (LongRect{5, 5, 30, 30}));
  EXPECT_TRUE(after.IsEmpty());
  EXPECT_NE(last, kLassoChangeCommand);
}

TEST(SelectionToolsTest, SubtractingFromAFloatTrimsItAndUndoRestoresIt) {
  LongRect floated, trimmed, undone, gone{1, 1, 1, 1};
  bool floatAfterUndo = false;
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    Select({10, 10, 50, 60});
    ToggleFloat(view, false);
    ProcessPendingCommands();
    DrawAtIdle(3);
    ASSERT_NE(FirstDocument()->GetFloat(), nullptr);
    floated = SelectionRect();
    {
      ForcedMode subtract(kCombineSubtract);
      Drag(GetMarqueeTool(), {10, 40}, {49, 70});
    }
    trimmed = SelectionRect();
    SaveScreen("float-trimmed");
    MenuCommandEntry(kUndoCommand);
    ProcessPendingCommands();
    DrawAtIdle(3);
    undone = SelectionRect();
    floatAfterUndo = FirstDocument()->GetFloat() != nullptr;
    {
      ForcedMode intersect(kCombineIntersect);
      Drag(GetMarqueeTool(), {80, 100}, {100, 140});
    }
    gone = SelectionRect();
  });
  EXPECT_EQ(RunScript("float-trim", std::move(steps)), 0);
  EXPECT_EQ(floated, (LongRect{10, 10, 50, 60}));
  EXPECT_EQ(trimmed, (LongRect{10, 10, 50, 40}));
  EXPECT_EQ(undone, floated);
  EXPECT_TRUE(floatAfterUndo);
  EXPECT_TRUE(gone.IsEmpty()) << "a shape that misses the float removes it";
}

TEST(SelectionToolsTest, ZoomClicksAndHandDrags) {
  int16_t afterIn = 0, afterOut = 0;
  LongRect visibleBefore, visibleAfter;
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    ASSERT_EQ(view->Zoom(), 1);
    Track(GetZoomInTool(), 40, 60, {}, {});
    afterIn = view->Zoom();
    Track(GetZoomInTool(), 40, 60, {}, {});
    Track(GetZoomOutTool(), 40, 60, {}, {});
    afterOut = view->Zoom();
    // At 4:1 the image is larger than the window: the hand scrolls it by the
    // pointer's movement.
    view->SetZoom(4, false);
    DrawAtIdle(3);
    view->CenterOnViewPoint({240, 320});
    DrawAtIdle(3);
    visibleBefore = view->GetVisibleRect();
    // The hand's drag is read from the pointer as it is: the whole drag is
    // given before the press is handled.
    const LongPoint c = view->GetVisibleCenter();
    const POINT at = ViewOnScreen(view);
    SelectTool(GetHandTool());
    InjectMouseMove(at.x + c.h, at.y + c.v);
    PumpMessages();
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(at.x + c.h - 20, at.y + c.v + 10);
    InjectMouseMove(at.x + c.h - 30, at.y + c.v + 15);
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
    ProcessPendingCommands();
    DrawAtIdle(3);
    visibleAfter = view->GetVisibleRect();
  });
  EXPECT_EQ(RunScript("zoom-and-hand", std::move(steps)), 0);
  EXPECT_EQ(afterIn, 2);
  EXPECT_EQ(afterOut, 2) << "in to 4, then out to 2";
  EXPECT_EQ(visibleAfter.top - visibleBefore.top, -15);
  EXPECT_EQ(visibleAfter.left - visibleBefore.left, 30);
}

TEST(SelectionToolsTest, MarqueeRectangleRules) {
  struct Case {
    const char* name;
    MarqueeSettings settings;
    uint8_t shift, alt, clamp;
    LongPoint maxSize;
    LongPoint from, to;
    LongRect expected;
  };
  MarqueeSettings ratio;
  ratio.style = kMarqueeAspectRatio;
  ratio.ratioWidth = 2000;
  MarqueeSettings fixed;
  fixed.style = kMarqueeFixedSize;
  MarqueeSettings row;
  row.style = kMarqueeSingleRow;
  MarqueeSettings column;
  column.style = kMarqueeSingleColumn;
  const std::vector<Case> cases = {
      {"free", {}, 0, 0, 1, {}, {10, 10}, {13, 20}, {10, 10, 14, 21}},
      {"square", {}, 1, 0, 1, {}, {10, 10}, {13, 20}, {10, 10, 14, 14}},
      {"from the centre", {}, 0, 1, 1, {}, {50, 50}, {53, 58}, {47, 42, 54, 59}},
      {"from the centre kept inside", {}, 0, 1, 1, {}, {5, 50}, {20, 58}, {0, 42, 11, 59}},
      {"ratio 2 : 1", ratio, 0, 0, 1, {}, {10, 10}, {19, 59}, {10, 10, 20, 30}},
      {"fixed size pushed back inside", fixed, 0, 0, 1, {}, {20, 150}, {20, 150}, {20, 96, 84, kWidth}},
      {"single row", row, 0, 0, 1, {}, {7, 30}, {7, 30}, {7, 0, 8, kWidth}},
      {"single column", column, 0, 0, 1, {}, {7, 30}, {7, 30}, {0, 30, kHeight, 31}},
      {"limited from the centre", {}, 0, 1, 0, {65535, 65535}, {50, 50}, {50, 40050}, {50, 50 - 32766, 51, 50 + 32767}},
  };
  std::vector<LongRect> got(cases.size());
  LongRect click{1, 1, 1, 1};
  std::vector<Step> steps{NewTestDocument()};
  steps.push_back([&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    ASSERT_EQ(view->Zoom(), 1);
    auto sample = [&](LongPoint p, uint8_t shift, uint8_t alt) {
      MouseSample s;
      s.view = view;
      s.viewPoint = p;
      s.modifiers.shift = shift;
      s.modifiers.option = alt;
      return s;
    };
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      auto* tracker = new TMarqueeTracker;
      tracker->StartFromSampleWithSettings(view, sample(c.from, 0, 0), c.settings);
      tracker->imageCoordinates = 1;
      tracker->clampToImage = c.clamp;
      tracker->squareWithShift = 1;
      tracker->fromCentreWithAlt = 1;
      tracker->maxSize = c.maxSize;
      tracker->hasMoved = 1;
      LongRect viewRect;
      tracker->Constrain(sample(c.from, 0, 0), sample(c.to, c.shift, c.alt), viewRect, got[i]);
      tracker->Free();
    }
    auto* tracker = new TMarqueeTracker;
    tracker->StartFromSample(view, sample({10, 10}, 0, 0));
    LongRect viewRect;
    tracker->Constrain(sample({10, 10}, 0, 0), sample({10, 10}, 0, 0), viewRect, click);
    tracker->Free();
  });
  EXPECT_EQ(RunScript("marquee-rules", std::move(steps)), 0);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << cases[i].name;
  EXPECT_TRUE(click.IsEmpty()) << "a click without movement";
}

}  // namespace
