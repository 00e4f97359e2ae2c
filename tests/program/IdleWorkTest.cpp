// Idle work in the running program: with no document and nothing pending,
// and with the Picker, Swatches or Scratch palette in front, nothing asks for
// an idle pass sooner than the once-a-second units, so the frame's periodic
// timer may rest; a paint colour changed without telling the picker makes
// its unit due until the picker shows it, and a selection on the scratch
// keeps its unit due (its outline marches). A photo's window is drawn whole
// before the idle pass's background work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "framework/controls/TriangleSlider.h"
#include "imagedata/TiledPlane.h"
#include "platform/kernel/Clock.h"
#include "appframe/IdleTick.h"
#include "appframe/PeriodicTimer.h"
#include "formats/FormatsStartup.h"
#include "pixels/DisplaySuite.h"
#include "imageviews/ImageViewIdle.h"
#include "platform/user/Timer.h"
#include "tests/jpeg/JPEGAssembler.h"
#include "tests/platform/kernel/TempDrive.h"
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

// Background work of the idle pass, as a behaviour of the application that
// always has some: it counts its runs and notes a run while the image was
// still waiting to be drawn.
struct ProbeRuns {
  int runs = 0;
  bool whileDrawingWaited = false;
};
class BackgroundProbe : public TAttachedHandler {
 public:
  explicit BackgroundProbe(ProbeRuns& seen) : seen_(seen) { SetIdleFrequency(0); }
  bool DoIdle(int) override {
    seen_.whileDrawingWaited = seen_.whileDrawingWaited || ImageDrawingPending();
    ++seen_.runs;
    return false;
  }

 private:
  ProbeRuns& seen_;
};

// A grey JPEG of the size given (whole blocks) in bands of grey.
std::string BandedGreyJpeg(int size) {
  JPEGAssembler a;
  a.GreyHeader(size, size, 1);
  const int across = size / 8;
  for (int block = 0; block < across * across; ++block) {
    a.DC(block % across == 0 ? (block / across % 2 == 0 ? 40 : -40) : 0);
    a.EOB();
  }
  a.Align();
  a.EOI();
  return std::string(a.out.begin(), a.out.end());
}

disp::TransferPixels::Routine gRealTransfer = nullptr;
bool gPassTookLong = false;
// The first transfer of a pass takes longer than a pass may draw: a pass
// draws one piece, and passes eleven ticks.
int16_t SlowTransfer(PortPixelRecord* s, PortPixelRecord* d, const ShortRect* sr, const ShortRect* dr, int16_t mode,
                     const PortRegion* mask) {
  if (!gPassTookLong) AdvanceVirtualClock(184);
  gPassTookLong = true;
  return gRealTransfer(s, d, sr, dr, mode, mask);
}

struct FirstDrawing {
  UINT atLoopStart = 0, whileDrawing = 0, afterDrawing = 0;
  bool waitedAtStart = false, drawnWhole = false;
  int passes = 0, hastenedPasses = 0, runsWhileDrawing = -1;
  ProbeRuns probe;
};

// Opens a square photo of the size given from the command line and lets the
// frame's timer run the passes until it is drawn.
FirstDrawing OpenAndDraw(int size) {
  TempDrive drive('R');
  InstallFileFormats();
  drive.WriteHostFile("bands.jpg", BandedGreyJpeg(size));
  FirstDrawing seen;
  std::vector<Step> steps;
  steps.push_back([&] {
    HWND frame = GetFrameWindow();
    seen.atLoopStart = GetTimerInterval(frame, 0);
    seen.waitedAtStart = FirstDrawingWaits();
    gApplication->AttachHandler(new BackgroundProbe(seen.probe));
    gRealTransfer = disp::TransferPixels::Current();
    disp::TransferPixels::Install(&SlowTransfer);
    for (; seen.passes < 500 && ImageDrawingPending(); ++seen.passes) {
      const UINT interval = GetTimerInterval(frame, 0);
      seen.hastenedPasses += interval == kFirstDrawingTimerInterval;
      AdvanceVirtualClock(interval);
      MSG msg;
      if (!PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) break;
      gPassTookLong = false;
      DispatchMessage(&msg);
      if (seen.passes == 0) seen.whileDrawing = GetTimerInterval(frame, 0);
    }
    disp::TransferPixels::Install(gRealTransfer);
    seen.drawnWhole = !ImageDrawingPending();
    seen.afterDrawing = GetTimerInterval(frame, 0);
    seen.runsWhileDrawing = seen.probe.runs;
    DrawAtIdle(2);
  });
  ReadPreferenceUnitsAfresh();
  EXPECT_EQ(RunScript("first-drawing", steps, drive.Path("bands.jpg")), 0);
  return seen;
}

// A photo opened from the command line: the loop's first timer pass comes
// as soon as nothing waits in the queue, not a period later; that pass and
// those after it only draw until the photo is drawn whole, each next one
// coming at once; then the timer runs at its interval again and the next
// pass does the background work.
TEST(IdleWorkTest, APhotosFirstDrawingComesFirstAndAtOnce) {
  const FirstDrawing seen = OpenAndDraw(512);
  EXPECT_TRUE(seen.waitedAtStart);
  EXPECT_EQ(seen.atLoopStart, kFirstDrawingTimerInterval);
  EXPECT_EQ(seen.whileDrawing, kFirstDrawingTimerInterval);
  EXPECT_GT(seen.passes, 2);
  EXPECT_EQ(seen.hastenedPasses, seen.passes);
  EXPECT_TRUE(seen.drawnWhole);
  EXPECT_EQ(seen.afterDrawing, kPeriodicTimerInterval);
  EXPECT_EQ(seen.runsWhileDrawing, 0);
  EXPECT_GT(seen.probe.runs, 0);
  EXPECT_FALSE(seen.probe.whileDrawingWaited);
}

// A first drawing goes first for a second at most: the passes after it
// draw at the timer's interval with the background work between them.
TEST(IdleWorkTest, AFirstDrawingGoesFirstForASecondAtMost) {
  const FirstDrawing seen = OpenAndDraw(2048);
  EXPECT_TRUE(seen.waitedAtStart);
  EXPECT_GE(seen.hastenedPasses, 5);
  EXPECT_LE(seen.hastenedPasses, 7);
  EXPECT_GT(seen.passes, seen.hastenedPasses);
  EXPECT_TRUE(seen.drawnWhole);
  EXPECT_TRUE(seen.probe.whileDrawingWaited);
}

}  // namespace
