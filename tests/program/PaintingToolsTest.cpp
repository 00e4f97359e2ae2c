// The painting tools as a person uses them: the gradient's button on the
// tools palette, a drag across a new white document lays a ramp from the
// foreground to the background colour; the paintbrush paints along a drag,
// wider with a large soft brush; the eraser takes the paint away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "painting/BrushList.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/SystemMetrics.h"
#include "appframe/CommandEntry.h"
#include "appframe/AppFrameGlobals.h"
#include "tests/program/ProgramScript.h"
#include "tests/program/ToolTracking.h"
#include "editing/Tool.h"
#include "tools/ToolsPalette.h"

namespace {

using namespace program_script;

uint8_t Red(int32_t v, int32_t h) { return FirstView()->Document()->GetChannelRef(0)->GetPixel(v, h); }

// Rows of the column painted in the foreground (its red is 0).
int PaintedRows(int32_t h, int32_t rows) {
  int n = 0;
  for (int32_t v = 0; v < rows; ++v) n += Red(v, h) < 64 ? 1 : 0;
  return n;
}

TEST(PaintingToolsTest, TheGradientLaysARampAndTheBrushesPaintAlongTheDrag) {
  AnswerNewImage(90, 160);
  const ToolShortcuts& t = GetToolShortcuts();
  std::vector<uint8_t> ramp;
  bool chosen = false, undone = false;
  int thin = 0, wide = 0, erased = -1;
  std::vector<Step> steps{NewDocument(), [&] {
                            DrawAtIdle();
                            SelectTool(t.pointer);
                            ShowToolsPalette();
                            DrawAtIdle();
                            TView* slot = GetToolsPalette()->FindSubView(FourCC("blnd"));
                            ASSERT_NE(slot, nullptr);
                            const LongPoint size = slot->GetSize();
                            const LongPoint at = slot->LocalToRootPoint({size.v / 2, size.h / 2});
                            POINT p{at.h, at.v};
                            ClientToScreen(slot->GetDrawingPort()->pixels->window, &p);
                            InjectClick(p.x, p.y);
                          }};
  steps.push_back([&] {
    DrawAtIdle();
    chosen = SelectedTool() == t.gradient;
    // The palette out of the way of the document window.
    GetToolsPalette()->SetShown(false, true);
    DrawAtIdle();
    Drag(t.gradient, {45, 20}, {45, 140});
    SaveScreen("painting-tools-gradient");
    for (int32_t h = 0; h < 160; ++h) ramp.push_back(Red(45, h));
    // Ctrl+Z takes the gradient back: the next strokes paint on white.
    InjectKeyStroke('Z', {VK_CONTROL});
  });
  steps.push_back([&] {
    DrawAtIdle();
    undone = Red(45, 100) == 255;
    GetBrushList();
    t.paintbrush->SetBrushIndex(4);  // the hard 13-pixel brush
    Drag(t.paintbrush, {20, 20}, {20, 140});
    thin = PaintedRows(80, 90);
    t.paintbrush->SetBrushIndex(13);  // 45 pixels, soft
    Drag(t.paintbrush, {60, 20}, {60, 140});
    wide = PaintedRows(80, 90) - thin;
    SaveScreen("painting-tools-brushes");
    t.eraser->SetBrushIndex(15);  // 100 pixels
    Drag(t.eraser, {40, 10}, {40, 150});
    erased = PaintedRows(80, 90);
    t.paintbrush->SetBrushIndex(8);
    t.eraser->SetBrushIndex(4);
    SelectTool(nullptr);
  });
  EXPECT_EQ(RunScript("painting-tools", steps), 0);
  EXPECT_TRUE(chosen) << "the gradient's button does not choose the gradient";
  ASSERT_EQ(ramp.size(), 160u);
  // The foreground's red (0) before the start, white past the end, rising
  // along the drag (the dither moves a level by one at most).
  for (int32_t h = 0; h < 18; ++h) EXPECT_LE(ramp[size_t(h)], 1) << h;
  for (int32_t h = 142; h < 160; ++h) EXPECT_GE(ramp[size_t(h)], 254) << h;
  for (int32_t h = 1; h < 160; ++h) EXPECT_GE(ramp[size_t(h)] + 1, ramp[size_t(h - 1)]) << h;
  EXPECT_NEAR(ramp[80], 128, 12);
  EXPECT_TRUE(undone);
  EXPECT_GE(thin, 11);
  EXPECT_LE(thin, 15);
  EXPECT_GT(wide, thin + 10);
  EXPECT_EQ(erased, 0);
}

// A fast drag: the pointer jumps far in one move and the button goes up at
// once, before the sampler has recorded where the pointer went. The stroke
// still reaches the release point (it stopped at the press).
TEST(PaintingToolsTest, AFastDragPaintsToTheReleasePoint) {
  AnswerNewImage(90, 160);
  const ToolShortcuts& t = GetToolShortcuts();
  int paintedAlong = 0;
  std::vector<Step> steps{NewDocument(), [&] {
    DrawAtIdle();
    GetBrushList();
    t.paintbrush->SetBrushIndex(4);  // the hard 13-pixel brush
    Track(t.paintbrush, 45, 20, {}, {[](POINT at) {
            InjectMouseMove(at.x + 140, at.y + 45);
            InjectMouseButton(VK_LBUTTON, false);
          }});
    for (int32_t h = 20; h <= 140; ++h) paintedAlong += Red(45, h) < 64 ? 1 : 0;
    t.paintbrush->SetBrushIndex(8);
    SelectTool(nullptr);
  }};
  EXPECT_EQ(RunScript("painting-tools-fast-drag", steps), 0);
  EXPECT_EQ(paintedAlong, 121) << "the stroke stops short of the release point";
}

// A quick stroke right after the tools were switched (an eraser stroke, the
// paintbrush chosen on the tools palette): the pointer moves onto the image,
// presses, jumps, lets go and goes back to the tools before the program
// looks, as a script does it. The paint lies along the segment only, never
// towards where the pointer was before the press or went after the release.
TEST(PaintingToolsTest, AQuickStrokeAfterASwitchOfToolsPaintsOnlyItsSegment) {
  AnswerNewImage(90, 160);
  const ToolShortcuts& t = GetToolShortcuts();
  struct Stroke {
    LongPoint from, to;
    int along = 0, astray = 0;
  };
  std::vector<Stroke> strokes{{{70, 30}, {70, 130}}, {{20, 140}, {80, 20}}, {{45, 10}, {45, 150}}};
  std::vector<Step> steps{NewDocument(), [&] {
    DrawAtIdle();
    GetBrushList();
    t.paintbrush->SetBrushIndex(4);  // the hard 13-pixel brush
    t.eraser->SetBrushIndex(4);
    for (Stroke& stroke : strokes) {
      Drag(t.eraser, {10, 150}, {85, 100});
      ShowToolsPalette();
      DrawAtIdle();
      TView* slot = GetToolsPalette()->FindSubView(FourCC("brsh"));
      ASSERT_NE(slot, nullptr);
      const LongPoint size = slot->GetSize();
      const LongPoint mid = slot->LocalToRootPoint({size.v / 2, size.h / 2});
      POINT button{mid.h, mid.v};
      ClientToScreen(slot->GetDrawingPort()->pixels->window, &button);
      InjectClick(button.x, button.y);
      PumpMessages();
      ASSERT_EQ(SelectedTool(), t.paintbrush);
      // The palette out of the way of the document window.
      GetToolsPalette()->SetShown(false, true);
      std::vector<uint8_t> before;
      for (int32_t v = 0; v < 90; ++v)
        for (int32_t h = 0; h < 160; ++h) before.push_back(Red(v, h));
      const POINT at = ViewOnScreen(FirstView());
      InjectMouseMove(at.x + stroke.from.h, at.y + stroke.from.v);
      InjectMouseButton(VK_LBUTTON, true);
      InjectMouseMove(at.x + stroke.to.h, at.y + stroke.to.v);
      InjectMouseButton(VK_LBUTTON, false);
      // Straight back to the tools: the sampler sees the pointer there
      // before the stroke has looked at the ring.
      InjectMouseMove(button.x, button.y);
      bool first = true;
      SetTrackingLoopStep([&] {
        if (first) {
          EXPECT_TRUE(MouseSampler::WaitForSampleAt(int16_t(button.y), int16_t(button.x), 5000));
        }
        first = false;
      });
      PumpMessages();
      SetTrackingLoopStep(nullptr);
      ProcessPendingCommands();
      DrawAtIdle(5);
      SaveScreen("painting-tools-quick-stroke-" + std::to_string(&stroke - strokes.data()));
      const double dv = stroke.to.v - stroke.from.v, dh = stroke.to.h - stroke.from.h;
      const double length = std::sqrt(dv * dv + dh * dh);
      for (int32_t v = 0; v < 90; ++v)
        for (int32_t h = 0; h < 160; ++h) {
          // Distance from the segment.
          const double u = std::clamp(((v - stroke.from.v) * dv + (h - stroke.from.h) * dh) / (length * length), 0.0, 1.0);
          const double ev = v - stroke.from.v - u * dv, eh = h - stroke.from.h - u * dh;
          const double off = std::sqrt(ev * ev + eh * eh);
          const bool painted = Red(v, h) < 128 && before[size_t(v * 160 + h)] >= 128;
          if (painted && off > 8) ++stroke.astray;
          if (painted && off < 1) ++stroke.along;
        }
    }
    t.paintbrush->SetBrushIndex(8);
    SelectTool(nullptr);
  }};
  EXPECT_EQ(RunScript("painting-tools-quick-stroke", steps), 0);
  for (const Stroke& stroke : strokes) {
    EXPECT_GT(stroke.along, 90) << stroke.from.v << "," << stroke.from.h;
    EXPECT_EQ(stroke.astray, 0) << stroke.from.v << "," << stroke.from.h;
  }
}

// Screen pixels of a row through the pointer (white where the image shows).
std::vector<uint32_t> ScreenRow(POINT at, int32_t from, int32_t to) {
  std::vector<uint32_t> row;
  for (int32_t x = from; x <= to; ++x) row.push_back(VirtualScreen::Surface().Pixel(at.x + x, at.y) & 0xFFFFFF);
  return row;
}

int Marked(const std::vector<uint32_t>& row) {
  int n = 0;
  for (const uint32_t p : row) n += p != 0xFFFFFF ? 1 : 0;
  return n;
}

// Over the image the brush tools show their brush's outline at the pointer
// (a 45-pixel soft brush: an outline about 45 pixels across, its inside
// untouched); when the pointer leaves the image in one move, by whatever
// route, the outline goes with it: onto the grey around the documents, onto
// the menu bar, onto the document's own caption.
TEST(PaintingToolsTest, TheBrushOutlineFollowsThePointer) {
  AnswerNewImage(90, 160);
  const ToolShortcuts& t = GetToolShortcuts();
  struct Route {
    const char* name;
    std::function<POINT(POINT view)> to;
    std::vector<uint32_t> across, inside, after;
  };
  std::vector<Route> routes{
      {"the grey around the documents", [](POINT view) { return POINT{view.x + 400, view.y + 300}; }, {}, {}, {}},
      {"the menu bar",
       [](POINT view) {
         RECT frame{};
         GetWindowRect(GetFrameWindow(), &frame);
         return POINT{view.x + 80, frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                                       GetSystemMetrics(SM_CYMENU) / 2};
       },
       {}, {}, {}},
      {"the document's caption", [](POINT view) { return POINT{view.x + 40, view.y - 8}; }, {}, {}, {}},
  };
  std::vector<Step> steps{NewDocument(), [&] {
    DrawAtIdle();
    GetBrushList();
    t.paintbrush->SetBrushIndex(13);
    SelectTool(t.paintbrush);
    const POINT view = ViewOnScreen(FirstView());
    const POINT at{view.x + 80, view.y + 45};
    for (Route& route : routes) {
      InjectMouseMove(at.x - 5, at.y);
      PumpMessages();
      InjectMouseMove(at.x, at.y);
      PumpMessages();
      DrawAtIdle();
      SaveScreen("painting-tools-brush-outline");
      route.across = ScreenRow(at, -30, 30);
      route.inside = ScreenRow(at, -10, 10);
      const POINT to = route.to(view);
      InjectMouseMove(to.x, to.y);
      PumpMessages();
      DrawAtIdle();
      route.after = ScreenRow(at, -30, 30);
    }
    t.paintbrush->SetBrushIndex(8);
    SelectTool(nullptr);
  }};
  EXPECT_EQ(RunScript("painting-tools-cursor", steps), 0);
  for (const Route& route : routes) {
    // The outline crosses the row once on each side of the pointer.
    EXPECT_GE(Marked(route.across), 2) << route.name;
    EXPECT_LE(Marked(route.across), 8) << route.name;
    EXPECT_EQ(Marked(route.inside), 0) << route.name;
    EXPECT_EQ(Marked(route.after), 0) << "the outline stays behind when the pointer jumps onto " << route.name;
  }
}

}  // namespace
