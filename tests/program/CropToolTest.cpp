// The crop tool driven by the pointer: a drag opens the crop box; a corner
// dragged with Ctrl moves it, with Alt turns it (no further than 45
// degrees), alone resizes it and stops at the image's edge; a click inside
// crops (one undoable command) and a click outside gives the box up. The
// Trim command crops to a rectangular selection. The line tool's click
// without a drag posts its command with an empty mask.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "framework/application/Application.h"
#include "imagedata/PlaneRows.h"
#include "operations/CropCommand.h"
#include "tools/CropTool.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tests/program/ProgramScript.h"
#include "tests/program/ToolTracking.h"
#include "tools/LineTool.h"
#include "editing/SelectionCommands.h"
#include "tools/SelectionTools.h"
#include "editing/ToolServices.h"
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

LongRect Bounds() { return FirstDocument()->BoundsRef(); }

// The red channel's value at a point.
uint8_t Red(int32_t v, int32_t h) { return FirstDocument()->GetChannelRef(0)->GetPixel(v, h); }

CommandNumber LastCommandNumber() {
  TUndoableCommand* last = FirstView()->GetLastCommand();
  if (last == nullptr) last = FirstDocument()->GetLastCommand();
  return last != nullptr ? last->GetCommandNumber() : -1;
}

void Choose(int32_t command) {
  gApplication->SetupMenus();
  MenuCommandEntry(command);
  ProcessPendingCommands();
  DrawAtIdle(5);
}

// A click of the crop tool at a view point (hover first, as a person's
// pointer would).
void Click(int32_t v, int32_t h) { Track(GetCropTool(), v, h, {}, {Hold()}); }

// Draws the first box, from (20, 30) to (80, 110).
void DrawBox() { Drag(GetCropTool(), {20, 30}, {80, 110}); }

struct Seen {
  LongRect bounds, afterUndo;
  int16_t stateAfterDrag = -1, stateAfter = -1;
  CommandNumber command = -1;
  uint8_t topLeft = 0;
  double angle = 0;
  QuadCorners corners{};
};

// A new document with the pattern, the box drawn, then the steps of the case.
Seen RunCrop(const std::function<void(Seen&)>& act) {
  Seen r;
  std::vector<Step> steps{NewTestDocument(), [&] {
                            DrawAtIdle();
                            FillPattern(FirstDocument());
                            DrawAtIdle();
                            DrawBox();
                            r.stateAfterDrag = GetCropTool()->State();
                            act(r);
                          },
                          [&] {
                            // The program's own loop has taken the keys.
                            ProcessPendingCommands();
                            DrawAtIdle(5);
                            r.stateAfter = GetCropTool()->State();
                            r.bounds = Bounds();
                            r.command = LastCommandNumber();
                            r.topLeft = Red(0, 0);
                            if (r.command == kCropCommand) {
                              Choose(kUndoCommand);
                              r.afterUndo = Bounds();
                            }
                          }};
  EXPECT_EQ(RunScript("crop-tool", std::move(steps)), 0);
  return r;
}

TEST(CropToolTest, AClickInsideCropsAndUndoBringsTheImageBack) {
  const Seen r = RunCrop([](Seen&) { Click(50, 70); });
  EXPECT_EQ(r.stateAfterDrag, kCropOnCorner);
  EXPECT_EQ(r.stateAfter, kCropNoBox);
  EXPECT_EQ(r.command, kCropCommand);
  EXPECT_EQ(r.bounds, (LongRect{0, 0, 61, 81})) << "the marquee takes the release pixel in";
  EXPECT_EQ(r.topLeft, PatternSample(0, 20, 30));
  EXPECT_EQ(r.afterUndo, (LongRect{0, 0, kHeight, kWidth}));
}

// The tip cards asked for while it lives.
struct TipCards {
  TipCards() {
    saved = GetToolServices().showClueCard;
    GetToolServices().showClueCard = [this](int16_t card) { shown.push_back(card); };
  }
  ~TipCards() { GetToolServices().showClueCard = saved; }
  std::function<void(int16_t)> saved;
  std::vector<int16_t> shown;
};

TEST(CropToolTest, AClickOutsideGivesTheBoxUp) {
  const Seen r = RunCrop([](Seen&) { Click(100, 140); });
  EXPECT_EQ(r.stateAfter, kCropNoBox);
  EXPECT_NE(r.command, kCropCommand);
  EXPECT_EQ(r.bounds, (LongRect{0, 0, kHeight, kWidth}));
}

// A box given up (a click outside, Escape) shows tip card 30 as a given-up
// transform does; a crop shows none.
TEST(CropToolTest, ABoxGivenUpShowsTheTipCard) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<int16_t> cards;
  };
  const Case cases[] = {
      {"click outside", [] { Click(100, 140); }, {30}},
      {"escape", [] { InjectKeyStroke(VK_ESCAPE); }, {30}},
      {"click inside", [] { Click(50, 70); }, {}},
  };
  for (const Case& c : cases) {
    TipCards tips;
    const Seen r = RunCrop([&](Seen&) { c.act(); });
    EXPECT_EQ(r.stateAfter, kCropNoBox) << c.name;
    EXPECT_EQ(tips.shown, c.cards) << c.name;
  }
}

TEST(CropToolTest, CornersMoveTurnAndResizeTheBox) {
  // Ctrl on the top-left corner moves the box by the drag, then Enter crops there.
  const Seen moved = RunCrop([](Seen&) {
    Track(GetCropTool(), 20, 30, {VK_CONTROL}, {MoveTo(25, 35), MoveTo(30, 40), Hold()});
    InjectKeyStroke(VK_RETURN);
  });
  EXPECT_EQ(moved.bounds, (LongRect{0, 0, 61, 81}));
  EXPECT_EQ(moved.topLeft, PatternSample(0, 30, 40));
  // Alt on a corner turns the box, and no further than 45 degrees.
  const Seen turned = RunCrop([](Seen& r) {
    Track(GetCropTool(), 80, 110, {VK_MENU}, {MoveTo(100, 60), MoveTo(118, 20), Hold()});
    r.angle = GetCropTool()->Box().angle;
    r.corners = QuadToPixels(GetCropTool()->Quad()->Corners());
    Click(100, 150);
  });
  EXPECT_NEAR(std::abs(turned.angle), std::numbers::pi / 4, 1e-6);
  EXPECT_NE(turned.corners[0].v, turned.corners[1].v) << "the top edge slants";
  // A corner alone resizes; dragged past the image it stops at the edge.
  const Seen resized = RunCrop([](Seen& r) {
    Track(GetCropTool(), 80, 110, {}, {MoveTo(150, 200), MoveTo(300, 400), Hold()});
    r.corners = QuadToPixels(GetCropTool()->Quad()->Corners());
    Click(60, 80);
  });
  EXPECT_EQ(resized.corners[0], (LongPoint{20, 30}));
  EXPECT_EQ(resized.corners[2], (LongPoint{kHeight, kWidth}));
  EXPECT_EQ(resized.bounds, (LongRect{0, 0, kHeight - 20, kWidth - 30}));
}

TEST(CropToolTest, WithASelectionTheFirstClickOnlyDeselects) {
  bool hadSelection = false, selectionAfter = true;
  int16_t state = -1;
  std::vector<Step> steps{NewTestDocument(), [&] {
                            DrawAtIdle();
                            Choose(kSelectAllCommand);
                            hadSelection = FirstDocument()->HasSelection();
                            DrawBox();
                            selectionAfter = FirstDocument()->HasSelection();
                            state = GetCropTool()->State();
                            DrawBox();
                            if (GetCropTool()->State() != kCropNoBox) GetCropTool()->CancelCropBox();
                          }};
  EXPECT_EQ(RunScript("crop-deselect", std::move(steps)), 0);
  EXPECT_TRUE(hadSelection);
  EXPECT_FALSE(selectionAfter);
  EXPECT_EQ(state, kCropNoBox);
}

TEST(CropToolTest, TrimCropsToARectangularSelection) {
  bool enabledWithout = true, enabledWith = false;
  LongRect after;
  uint8_t topLeft = 0;
  std::vector<Step> steps{NewTestDocument(), [&] {
                            DrawAtIdle();
                            FillPattern(FirstDocument());
                            gApplication->SetupMenus();
                            enabledWithout = IsCommandEnabled(kCropCommand);
                            Drag(GetMarqueeTool(), {10, 20}, {50, 90});
                            gApplication->SetupMenus();
                            enabledWith = IsCommandEnabled(kCropCommand);
                            Choose(kCropCommand);
                            after = Bounds();
                            topLeft = Red(0, 0);
                          }};
  EXPECT_EQ(RunScript("crop-trim", std::move(steps)), 0);
  EXPECT_FALSE(enabledWithout);
  EXPECT_TRUE(enabledWith);
  EXPECT_EQ(after, (LongRect{0, 0, 41, 71}));
  EXPECT_EQ(topLeft, PatternSample(0, 10, 20));
}

TEST(LineToolProgramTest, AClickWithoutADragPostsTheLineWithAnEmptyMask) {
  CommandNumber posted = -1;
  bool unchanged = false;
  std::vector<Step> steps{NewTestDocument(), [&] {
                            DrawAtIdle();
                            // The program installed its fill at start-up; the
                            // test notes what reaches it.
                            ToolServices& services = GetToolServices();
                            services.newFillCommandForSource =
                                [&posted, fill = services.newFillCommandForSource](
                                    CommandNumber number, TRasterView* view, const BlendState& state, int16_t kind,
                                    const MaskSourceRef& source) {
                                  posted = number;
                                  return fill(number, view, state, kind, source);
                                };
                            FillPattern(FirstDocument());
                            const PlaneRef& red = FirstDocument()->GetChannelRef(0);
                            std::vector<uint8_t> before(size_t(kHeight * kWidth)), after(before.size());
                            CopyPlaneRowsOut(*red, Bounds(), before.data(), kWidth);
                            Track(GetLineTool(), 40, 40, {}, {Hold()});
                            CopyPlaneRowsOut(*FirstDocument()->GetChannelRef(0), Bounds(), after.data(), kWidth);
                            unchanged = before == after;
                          }};
  EXPECT_EQ(RunScript("line-click", std::move(steps)), 0);
  EXPECT_EQ(posted, kLineToolCommand);
  EXPECT_TRUE(unchanged);
}

TEST(LineToolProgramTest, ADragDrawsTheLineInTheForegroundColour) {
  CommandNumber command = -1;
  uint8_t onLine = 255, offLine = 0, undone = 0;
  std::vector<Step> steps{NewTestDocument(), [&] {
                            DrawAtIdle();
                            GetLineTool()->width = 4;
                            Drag(GetLineTool(), {60, 20}, {60, 140});
                            command = LastCommandNumber();
                            onLine = Red(60, 80);
                            offLine = Red(40, 80);
                            Choose(kUndoCommand);
                            undone = Red(60, 80);
                            GetLineTool()->SetDefaults();
                          }};
  EXPECT_EQ(RunScript("line-drag", std::move(steps)), 0);
  EXPECT_EQ(command, kLineToolCommand);
  EXPECT_EQ(onLine, 0) << "black foreground on white";
  EXPECT_EQ(offLine, 255);
  EXPECT_EQ(undone, 255);
}

}  // namespace
