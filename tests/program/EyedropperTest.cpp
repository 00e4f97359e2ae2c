// The eyedropper and the black, grey and white point tools on an image: a
// click or a drag samples the colour under the pointer into a paint colour
// (Alt: the background; with the picker panel editing the background, the
// other way round), the point tools set the foreground while dragging and
// the target colour at the release, and a drag off the image keeps the last
// colour on it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "color/PaintColors.h"
#include "platform/user/Input.h"
#include "appframe/CommandEntry.h"
#include "tests/program/ProgramScript.h"
#include "tools/ColorSampleTrackers.h"
#include "tools/EyedropperTools.h"
#include "editing/MouseTracker.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"

namespace {

using namespace program_script;

using Move = LongPoint;  // view points the pointer visits while held

// Presses at the view point with the tool, visits the moves one a pass of
// the tracking loop, and lets go; keys are held throughout.
void Track(TRasterView* view, TTool* tool, LongPoint at, std::vector<Move> moves = {}, std::vector<int> keys = {}) {
  SelectTool(tool);
  const POINT origin = ViewOnScreen(view);
  InjectMouseMove(origin.x + at.h, origin.y + at.v);
  for (const int key : keys) InjectKey(key, true);
  PumpMessages();
  size_t next = 0;
  SetTrackingLoopStep([&] {
    if (next < moves.size())
      InjectMouseMove(origin.x + moves[next].h, origin.y + moves[next].v);
    else if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
      InjectMouseButton(VK_LBUTTON, false);
    ++next;
  });
  InjectMouseButton(VK_LBUTTON, true);
  PumpMessages();
  SetTrackingLoopStep(nullptr);
  if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) InjectMouseButton(VK_LBUTTON, false);
  for (const int key : keys) {
    // A Shift tap keeps the Alt release from opening the menu bar.
    if (key == VK_MENU) {
      InjectKey(VK_SHIFT, true);
      InjectKey(VK_SHIFT, false);
    }
    InjectKey(key, false);
  }
  PumpMessages();
  ProcessPendingCommands();
}

Levels8 Paint(bool foreground) { return GetPaintColor(foreground).GetRGB8(); }

void ExpectPattern(const Levels8& l, int32_t v, int32_t h, const char* what) {
  EXPECT_EQ(l.r, PatternSample(0, v, h)) << what;
  EXPECT_EQ(l.g, PatternSample(1, v, h)) << what;
  EXPECT_EQ(l.b, PatternSample(2, v, h)) << what;
}

// A picker panel that is shown and edits the colour asked.
class ShownPanel final : public PickerPanelLink {
 public:
  explicit ShownPanel(bool foreground) : foreground_(foreground) {}
  bool IsVisible() const override { return true; }
  bool IsShowing() const override { return true; }
  bool EditsForeground() const override { return foreground_; }
  void SetEditsForeground(bool foreground) override { foreground_ = foreground; }
  int16_t ChosenMode() const override { return 0; }
  void ApplyChosenMode(int16_t) override {}
  void ColorChanged(bool, bool, TView*, bool, bool, bool) override {}
  void RefreshFromColors(bool) override {}
  void PrepareRamps() override {}
  void ReadRampAndPanelState(TStreamReader&) override {}
  void WriteRampAndPanelState(TStreamWriter&) override {}
  void Idle() override {}

 private:
  bool foreground_;
};

struct Seen {
  Levels8 clicked{}, dragged{}, background{}, foregroundAfterAlt{}, outside{}, panelBackground{}, panelForeground{};
};

TEST(EyedropperTest, ClicksAndDragsSampleTheImageIntoThePaintColours) {
  AnswerNewImage(40, 60);
  Seen seen;
  std::vector<Step> steps{NewDocument(), [&] {
                            FillPattern(FirstDocument());
                            TRasterView* view = FirstView();
                            ASSERT_NE(view, nullptr);
                            view->SetZoom(1, true);
                            DrawAtIdle(5);
                            ResetPaintColors(false);
                            TTool* eyedropper = GetEyedropperTool();
                            Track(view, eyedropper, {10, 20});
                            seen.clicked = Paint(true);
                            // Dragging: the colour follows the pointer to where it lets go.
                            Track(view, eyedropper, {5, 5}, {{12, 14}, {25, 33}, {30, 41}});
                            seen.dragged = Paint(true);
                            // Alt with the eyedropper selected: the background.
                            Track(view, eyedropper, {7, 9}, {}, {VK_MENU});
                            seen.background = Paint(false);
                            seen.foregroundAfterAlt = Paint(true);
                            // Leaving the image keeps the last colour inside it.
                            Track(view, eyedropper, {20, 30}, {{30, 41}, {55, 41}, {70, 80}});
                            seen.outside = Paint(true);
                            // The panel edits the background: the click sets it,
                            // Alt the foreground.
                            ShownPanel panel(false);
                            PickerPanelLink* picker = PickerPanel();
                            SetPickerPanel(&panel);
                            Track(view, eyedropper, {3, 4});
                            seen.panelBackground = Paint(false);
                            Track(view, eyedropper, {6, 8}, {}, {VK_MENU});
                            seen.panelForeground = Paint(true);
                            SetPickerPanel(picker);
                            ResetCurrentTools();
                          }};
  EXPECT_EQ(RunScript("eyedropper", std::move(steps)), 0);
  ExpectPattern(seen.clicked, 10, 20, "click");
  ExpectPattern(seen.dragged, 30, 41, "drag");
  ExpectPattern(seen.background, 7, 9, "Alt-click");
  ExpectPattern(seen.foregroundAfterAlt, 30, 41, "the foreground stays");
  ExpectPattern(seen.outside, 30, 41, "a drag off the image");
  ExpectPattern(seen.panelBackground, 3, 4, "the panel edits the background");
  ExpectPattern(seen.panelForeground, 6, 8, "Alt with the panel on the background");
}

TEST(EyedropperTest, APointToolShowsTheSampleAndSetsItsTargetAtTheRelease) {
  AnswerNewImage(40, 60);
  struct Target {
    int16_t which = -1;
    Levels8 colour{};
  };
  std::vector<Target> targets;
  Levels8 foreground{};
  std::vector<Step> steps{NewDocument(), [&] {
                            FillPattern(FirstDocument());
                            TRasterView* view = FirstView();
                            ASSERT_NE(view, nullptr);
                            view->SetZoom(1, true);
                            DrawAtIdle(5);
                            // The program's start-up gave the adjustment dialogs' slot.
                            ToolServices& services = GetToolServices();
                            const auto saved = services.setTargetColorView;
                            services.setTargetColorView = [&](int16_t which, const TColorValue& colour) {
                              targets.push_back({which, colour.GetRGB8()});
                            };
                            Track(view, GetPointTool(1), {11, 13});
                            Track(view, GetPointTool(2), {2, 3}, {{8, 9}, {20, 22}});
                            foreground = Paint(true);
                            services.setTargetColorView = saved;
                            ResetCurrentTools();
                          }};
  EXPECT_EQ(RunScript("point-tools", std::move(steps)), 0);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].which, 1);
  ExpectPattern(targets[0].colour, 11, 13, "a click gives the grey target");
  EXPECT_EQ(targets[1].which, 2);
  ExpectPattern(targets[1].colour, 20, 22, "a drag gives the white target where it ends");
  ExpectPattern(foreground, 20, 22, "the foreground shows the sample");
}

}  // namespace
