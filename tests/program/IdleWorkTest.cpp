// Idle work in the running program: with no document and nothing pending,
// and with the Picker, Swatches or Scratch palette in front, nothing asks for
// an idle pass sooner than the once-a-second units, so the frame's periodic
// timer may rest; a paint colour changed without telling the picker makes
// its unit due until the picker shows it, and a selection on the scratch
// keeps its unit due (its outline marches).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "framework/controls/TriangleSlider.h"
#include "imagedata/TiledPlane.h"
#include "platform/kernel/Clock.h"
#include "appframe/IdleTick.h"
#include "tests/program/ProgramScript.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/PickerPanel.h"
#include "imageviews/palettes/ScratchPanel.h"
#include "imageviews/palettes/SwatchesPanel.h"

namespace {

using namespace program_script;

constexpr FourCharCode kPaintColorUnitKey = FourCC("colr");
constexpr FourCharCode kScratchIdleKey = FourCC("sacr");
// The shortest wait the frame's timer rests for is 250 ms; the size boxes
// and layer thumbnails look every 60 ticks.
constexpr uint32_t kOnceASecond = 60;

// Every unit that runs by the clock runs at this tick; then what is due and
// when is the same whenever the test runs.
uint32_t TicksUntilWorkAfterAllRan() {
  // Work that is there (pages to write, a panel to draw) is done first.
  DrawAtIdle(8);
  AdvanceVirtualClock(64 * 1000);
  IdleTick();
  return gApplication->TicksUntilIdleWork();
}

bool UnitDue(FourCharCode key) {
  const TAttachedHandler* unit = gApplication->FindAttachedHandler(key);
  return unit != nullptr && unit->NextIdleTime() != kNeverIdle;
}
bool PaintColorUnitDue() { return UnitDue(kPaintColorUnitKey); }

TEST(IdleWorkTest, NothingAsksForIdleTimeUntilThereIsWork) {
  struct Seen {
    std::string what;
    uint32_t ticks;
  };
  std::vector<Seen> seen;
  bool pickerShown = false, swatchesShown = false, scratchShown = false;
  bool dueAtStart = true, dueAfterUnseenChange = false, dueAfterItShowed = true;
  bool scratchDueWithSelection = false, scratchDueWithout = true;
  int32_t redShown = -1;
  std::vector<Step> steps;
  steps.push_back([&] { seen.push_back({"no document", TicksUntilWorkAfterAllRan()}); });
  steps.push_back([&] {
    PostMessage(GetFrameWindow(), WM_COMMAND, kShowPickerCommand, 0);
    DrawAtIdle(4);
    pickerShown = IsPickerPanelVisible();
    seen.push_back({"picker", TicksUntilWorkAfterAllRan()});
    dueAtStart = PaintColorUnitDue();
    // A colour stored without telling anyone: the picker's unit asks for a
    // pass, which brings the panel up to date.
    StorePaintColor(GetColorPickerPanel()->EditsForeground(), TColorValue::RGB8(201, 17, 99));
    dueAfterUnseenChange = PaintColorUnitDue() && gApplication->TicksUntilIdleWork() == 0;
    IdleTick();
    dueAfterItShowed = PaintColorUnitDue();
    redShown = GetColorPickerPanel()->Slider(0)->GetValue();
  });
  steps.push_back([&] {
    PostMessage(GetFrameWindow(), WM_COMMAND, kShowSwatchesCommand, 0);
    DrawAtIdle(4);
    swatchesShown = IsSwatchesPanelShown();
    seen.push_back({"swatches", TicksUntilWorkAfterAllRan()});
  });
  steps.push_back([&] {
    PostMessage(GetFrameWindow(), WM_COMMAND, kShowScratchCommand, 0);
    DrawAtIdle(4);
    scratchShown = IsScratchPanelShown();
    seen.push_back({"scratch", TicksUntilWorkAfterAllRan()});
    TScratchDocument* scratch = GetScratchPanel()->Document();
    const LongRect bounds = scratch->BoundsRef();
    scratch->SetSelection(NewSingleBlockPlane({bounds.top, bounds.left, bounds.top + 8, bounds.left + 8}, 8, 255));
    scratchDueWithSelection = UnitDue(kScratchIdleKey) && gApplication->TicksUntilIdleWork() == 0;
    scratch->DropSelection();
    DrawAtIdle(2);
    scratchDueWithout = UnitDue(kScratchIdleKey);
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("idle-work", steps), 0);
  EXPECT_TRUE(pickerShown);
  EXPECT_TRUE(swatchesShown);
  EXPECT_TRUE(scratchShown);
  ASSERT_EQ(seen.size(), 4u);
  for (const Seen& s : seen) EXPECT_GE(s.ticks, kOnceASecond) << s.what;
  EXPECT_FALSE(dueAtStart);
  EXPECT_TRUE(dueAfterUnseenChange);
  EXPECT_FALSE(dueAfterItShowed);
  EXPECT_EQ(redShown, 201);
  EXPECT_TRUE(scratchDueWithSelection);
  EXPECT_FALSE(scratchDueWithout);
}

}  // namespace
