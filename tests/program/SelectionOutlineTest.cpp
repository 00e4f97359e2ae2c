// The selection outline on the virtual screen and the image view's edit
// menu: a rectangular selection framed with the ordinary pattern of the
// phase, advancing one phase every 6 ticks while nothing is left to draw
// and back to phase 0 after eight; a selection with no pixel at or above 128
// outlined with the other set; the edges hidden by command 1015; Cut, Copy,
// Delete and Outline enabled as the selection allows; Backspace deletes,
// except in a 16-bit document.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/program/ProgramScript.h"
#include "editing/SelectionShapes.h"
#include "imageviews/SelectionOutline.h"

namespace {

using namespace program_script;

constexpr int32_t kHeight = 40, kWidth = 56;

// File New for an RGB document of the tests' size.
Step NewTestDocument() {
  return [] {
    AnswerNewImage(kHeight, kWidth);
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  };
}

void Choose(int32_t command) {
  gApplication->SetupMenus();
  MenuCommandEntry(command);
}

bool Enabled(int32_t command) {
  gApplication->SetupMenus();
  return IsCommandEnabled(command);
}

// Idle passes with the clock moved on by the given ticks each (16 ms).
void IdleFor(int passes, int ticks) {
  for (int i = 0; i < passes; ++i) {
    PumpMessages();
    AdvanceVirtualClock(uint32_t(ticks) * 16);
    IdleTick();
  }
}

// The screen pixels of the view rectangle's one-pixel frame.
std::vector<POINT> Frame(TRasterView* view, const LongRect& r) {
  const POINT at = ViewOnScreen(view);
  std::vector<POINT> points;
  for (int32_t h = r.left; h < r.right; ++h) {
    points.push_back({at.x + h, at.y + r.top});
    points.push_back({at.x + h, at.y + r.bottom - 1});
  }
  for (int32_t v = r.top + 1; v < r.bottom - 1; ++v) {
    points.push_back({at.x + r.left, at.y + v});
    points.push_back({at.x + r.right - 1, at.y + v});
  }
  return points;
}

// Whether the pixels show the pattern, black and white, for some placement
// of its 8 x 8 grid and one of the two ways round; the placement found (or
// -1) is given back and, when given, is the only one tried.
bool ShowsPattern(const std::vector<POINT>& points, const AntsPattern& pattern, int& placement) {
  for (int p = placement >= 0 ? placement : 0; p < (placement >= 0 ? placement + 1 : 128); ++p) {
    const int dx = p & 7, dy = (p >> 3) & 7;
    const bool setIsBlack = (p >> 6) != 0;
    bool all = true;
    for (const POINT& q : points) {
      const uint32_t pixel = ScreenPixel(q.x, q.y);
      if (pixel != 0 && pixel != 0xFFFFFF) return false;
      const bool set = (pattern[size_t((q.y + dy) & 7)] >> (7 - ((q.x + dx) & 7))) & 1;
      if ((pixel == 0) != (set == setIsBlack)) {
        all = false;
        break;
      }
    }
    if (all) {
      placement = p;
      return true;
    }
  }
  return false;
}

// The number of the last command done in the document's view or the
// document (-1: none).
CommandNumber LastCommandNumber() {
  TUndoableCommand* last = FirstView()->GetLastCommand();
  if (last == nullptr) last = FirstDocument()->GetLastCommand();
  return last != nullptr ? last->GetCommandNumber() : -1;
}

bool AllWhite(const std::vector<POINT>& points) {
  for (const POINT& q : points)
    if (ScreenPixel(q.x, q.y) != 0xFFFFFF) return false;
  return true;
}

TEST(SelectionOutlineTest, TheAntsMarchOnePhaseEverySixTicksUntilTheEdgesAreHidden) {
  bool framed = false, advanced = false, wrapped = false, still = false, weakB = false, weakNotA = false;
  bool hidden = false, hiddenStays = false, shownAgain = false;
  int16_t firstPhase = -1, secondPhase = -1;
  std::vector<Step> steps;
  steps.push_back(NewTestDocument());
  steps.push_back([] {
    DrawAtIdle();
    Choose(1017);
    DrawAtIdle();
  });
  steps.push_back([&] {
    TRasterView* view = FirstView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ActiveImageView(), view);
    const std::vector<POINT> frame = Frame(view, view->ImageToViewRect({0, 0, kHeight, kWidth}));
    // Drawn fully with the phase the view is at.
    view->DrawSelectionOutline(false);
    SaveScreen("selection-outline-phase");
    firstPhase = view->OutlinePhase();
    int placement = -1;
    framed = ShowsPattern(frame, OutlinePatterns(false)[size_t(firstPhase)], placement);
    // Six ticks later, nothing left to draw: the next phase by XOR alone.
    IdleFor(1, 6);
    secondPhase = view->OutlinePhase();
    advanced = secondPhase == (firstPhase + 1) % 8 &&
               ShowsPattern(frame, OutlinePatterns(false)[size_t(secondPhase)], placement);
    // Two ticks are not enough for another phase.
    IdleFor(1, 2);
    still = view->OutlinePhase() == secondPhase;
    // Seven more phases come back to the first one's pattern.
    IdleFor(7, 6);
    wrapped = view->OutlinePhase() == firstPhase &&
              ShowsPattern(frame, OutlinePatterns(false)[size_t(firstPhase)], placement);

    // Hidden by 1015: the frame shows the image, and time changes nothing.
    Choose(1015);
    DrawAtIdle(10);
    hidden = AllWhite(frame);
    IdleFor(8, 6);
    hiddenStays = AllWhite(frame);
    Choose(1015);
    DrawAtIdle(2);
    int any = -1;
    shownAgain = ShowsPattern(frame, OutlinePatterns(false)[size_t(view->OutlinePhase())], any);

    // A selection in which no pixel reaches 128: the other pattern set.
    TImageDocument* document = view->Document();
    PlaneRef weak = NewTiledPlane({10, 12, 30, 44}, 8);
    weak->FillAll(100);
    document->SetSelection(weak);
    document->SetPendingUpdate();
    DrawAtIdle(10);
    view->DrawSelectionOutline(false);
    const std::vector<POINT> edge = Frame(view, view->ImageToViewRect({10, 12, 30, 44}));
    SaveScreen("selection-outline-weak");
    int b = -1, a = -1;
    weakB = ShowsPattern(edge, OutlinePatterns(true)[size_t(view->OutlinePhase())], b);
    weakNotA = !ShowsPattern(edge, OutlinePatterns(false)[size_t(view->OutlinePhase())], a);
  });
  EXPECT_EQ(RunScript("selection-outline", std::move(steps)), 0);
  EXPECT_TRUE(framed) << "phase " << firstPhase;
  EXPECT_TRUE(advanced) << "phase " << firstPhase << " then " << secondPhase;
  EXPECT_TRUE(still);
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(hiddenStays);
  EXPECT_TRUE(shownAgain);
  EXPECT_TRUE(weakB);
  EXPECT_TRUE(weakNotA);
}

TEST(SelectionOutlineTest, EditItemsFollowTheSelectionAndBackspaceDeletes) {
  struct Seen {
    bool cut, copy, del, outline;
  };
  Seen none{}, firm{}, weak{};
  bool deleted = false, selectionGone = false, sixteenKept = false;
  std::vector<Step> steps;
  steps.push_back(NewTestDocument());
  steps.push_back([&] {
    DrawAtIdle();
    auto seen = [] { return Seen{Enabled(103), Enabled(104), Enabled(106), Enabled(1043)}; };
    none = seen();
    TImageDocument* document = FirstDocument();
    PlaneRef plane = NewTiledPlane({5, 5, 20, 30}, 8);
    plane->FillAll(255);
    document->SetSelection(plane);
    firm = seen();
    plane->FillAll(90);
    weak = seen();
    // Backspace with a selection deletes the selected pixels.
    plane->FillAll(255);
    InjectKeyStroke(VK_BACK);
  });
  steps.push_back([&] {
    DrawAtIdle(5);
    TImageDocument* document = FirstDocument();
    deleted = LastCommandNumber() == 106;
    selectionGone = !document->HasSelection();
  });
  EXPECT_EQ(RunScript("selection-edit-items", std::move(steps)), 0);
  EXPECT_FALSE(none.cut || none.copy || none.del || none.outline);
  EXPECT_TRUE(firm.cut && firm.copy && firm.del && firm.outline);
  EXPECT_TRUE(weak.cut && weak.copy && weak.del);
  EXPECT_FALSE(weak.outline);
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(selectionGone);

  // A 16-bit document: Backspace does nothing in the view.
  std::vector<Step> deep;
  deep.push_back([] {
    GetImageViewServices().runNewImageDialog = [](TImageDocument* document) -> int16_t {
      document->SetImageAttributes({kHeight, kWidth}, kModeRGB, 16, 3, -108);
      return 1;
    };
    PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
  });
  deep.push_back([] {
    DrawAtIdle();
    PlaneRef plane = NewTiledPlane({5, 5, 20, 30}, 8);
    plane->FillAll(255);
    FirstDocument()->SetSelection(plane);
    InjectKeyStroke(VK_BACK);
  });
  deep.push_back([&] {
    DrawAtIdle(5);
    sixteenKept = FirstDocument()->HasSelection() && LastCommandNumber() == -1;
  });
  EXPECT_EQ(RunScript("selection-backspace-16", std::move(deep)), 0);
  EXPECT_TRUE(sixteenKept);
}

// A tool's feedback shape is XORed onto the window: showing a rectangle
// changes only its dotted frame, another shape of the same bounds leaves the
// screen showing that one's outline alone, and taking it away restores the
// image exactly.
TEST(SelectionOutlineTest, FeedbackShapesComeAndGoByXor) {
  int rectChanged = -1, rectOffFrame = -1, polygonOffOutline = -1, restored = -1;
  std::vector<Step> steps;
  steps.push_back(NewTestDocument());
  steps.push_back([&] {
    DrawAtIdle();
    TRasterView* view = FirstView();
    ASSERT_NE(view, nullptr);
    FillPattern(view->Document());
    DrawAtIdle();
    const POINT at = ViewOnScreen(view);
    const LongRect area = view->ImageToViewRect({0, 0, kHeight, kWidth});
    auto grab = [&] {
      std::vector<uint32_t> pixels;
      for (int32_t v = area.top; v < area.bottom; ++v)
        for (int32_t h = area.left; h < area.right; ++h) pixels.push_back(ScreenPixel(at.x + h, at.y + v));
      return pixels;
    };
    const std::vector<uint32_t> before = grab();
    const LongRect box = view->ImageToViewRect({6, 8, 30, 40});
    auto onFrame = [&](size_t i) {
      const int32_t v = area.top + int32_t(i) / (area.right - area.left);
      const int32_t h = area.left + int32_t(i) % (area.right - area.left);
      const bool inside = v >= box.top - 1 && v <= box.bottom && h >= box.left - 1 && h <= box.right;
      const bool within = v > box.top + 1 && v < box.bottom - 2 && h > box.left + 1 && h < box.right - 2;
      return inside && !within;
    };
    view->SetFeedbackMask(NewRectShape(LongRectToSubpixel({6, 8, 30, 40})));
    SaveScreen("selection-feedback-rect");
    std::vector<uint32_t> now = grab();
    rectChanged = rectOffFrame = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      if (now[i] == before[i]) continue;
      ++rectChanged;
      rectOffFrame += !onFrame(i);
    }
    PointListShapeRef square = NewPointListShape();
    for (LongPoint p : {LongPoint{6, 8}, LongPoint{6, 40}, LongPoint{30, 40}, LongPoint{30, 8}})
      square->AddPoint(LongPointToSubpixel(p));
    square->Close();
    view->SetFeedbackMask(ShapeRef(square.Get()));
    now = grab();
    polygonOffOutline = 0;
    for (size_t i = 0; i < now.size(); ++i) polygonOffOutline += now[i] != before[i] && !onFrame(i);
    SaveScreen("selection-feedback");
    view->SetFeedbackMask(ShapeRef());
    now = grab();
    restored = now == before ? 1 : 0;
  });
  EXPECT_EQ(RunScript("selection-feedback", std::move(steps)), 0);
  EXPECT_GT(rectChanged, 20);
  EXPECT_EQ(rectOffFrame, 0);
  EXPECT_EQ(polygonOffOutline, 0);
  EXPECT_EQ(restored, 1);
}

}  // namespace
