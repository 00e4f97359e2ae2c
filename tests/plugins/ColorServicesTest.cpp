// The colour-services procedure (conversions between the record's spaces,
// the colour picker, the paint colours, the sample that finds nothing and
// every refusal) and the run procedures beside it: advance state, abort,
// progress and process event.
#include <gtest/gtest.h>

#include <array>

#include "color/PaintColors.h"
#include "framework/prefs/GeneralPreferences.h"
#include "platform/comdlg/ColorDialog.h"
#include "plugins/calls/PlugInRun.h"
#include "plugins/host/ColorServices.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/ImageServicesSuite.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/host/RunCallbacks.h"
#include "tests/support/BuiltResources.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"

namespace {

// Runs the colour-services procedure on a raw byte record, as a plug-in would hand it over, then
// checks the callbacks a module can make during a run. A test fills the record through a view,
// serves it, and reads the result code and components back from the same bytes. The selector
// decides what the data field means: a prompt's address, a point's address or a choice of paint
// colour. The enumerators are field numbers given to that view, so their order must follow the
// layout's.
enum Field : size_t { kSize, kSelector, kSource, kResult, kZeroOut, kR12, kR16, kC1, kC2, kC3, kC4, kR28, kData };

// The view is built on the address of `bytes`, so `bytes` must be declared first. Copy the bytes,
// not the whole record, when a snapshot is needed.
struct ColourRecord {
  std::array<uint8_t, kColourServicesLayout.size> bytes{};
  RecordView<std::size(kColourServicesFields)> view{kColourServicesLayout, bytes.data()};
  ColourRecord(int16_t selector, int16_t source, int16_t result, std::array<int16_t, 4> components) {
    view.Set(kSize, kColourServicesLayout.size);
    view.Set(kSelector, selector);
    view.Set(kSource, source);
    view.Set(kResult, result);
    // Starts non-zero so that a 0 found afterwards proves the procedure wrote it.
    view.Set(kZeroOut, 0x55);
    // Counts on kC1 to kC4 being consecutive field numbers.
    for (size_t i = 0; i < 4; ++i) view.Set(kC1 + i, components[i]);
  }
  std::array<int, 4> Components() const {
    return {int(view.Get(kC1)), int(view.Get(kC2)), int(view.Get(kC3)), int(view.Get(kC4))};
  }
  int16_t Serve() { return ColourServices(bytes.data()); }
};

class ColourServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here also skips the test body, which would otherwise run without its
    // resources.
    ASSERT_TRUE(resources_.Loaded());
    SetUpPlugInSuites();
    // Cleared before and after each test, so that an answer left in the queue cannot reach another
    // test's dialog.
    ClearColorChooserScript();
  }
  void TearDown() override { ClearColorChooserScript(); }
  BuiltResources resources_;
};

TEST_F(ColourServicesTest, ConversionsBetweenTheRecordsSpaces) {
  TColorValue red = TColorValue::RGB8(255, 0, 0);
  TColorValue mixed = TColorValue::RGB8(10, 20, 30);
  TColorValue orange = TColorValue::RGB8(200, 100, 50);
  TColorValue grey = TColorValue::GrayLevel(128);
  const Hsx8 hsl = orange.GetHSL8();
  const Levels8 fromGrey = grey.GetRGB8();
  const Tristimulus xyz = orange.GetXYZ();
  // Maps 0..4096 to 0..255, rounding to nearest: 2048 gives (522240 + 2048) / 4096 = 128. The
  // clamp holds values outside that range.
  auto scaled = [](int16_t c) { return std::clamp((c * 255 + 2048) / 4096, 0, 255); };
  struct Case {
    int16_t source, result;
    std::array<int16_t, 4> in;
    std::array<int, 4> out;
  };
  // Expected values come from TColorValue, so the procedure must agree with the colour class. In
  // the second row only the first component is converted; 300 is 0x12C, which leaves 0x2C, or 44.
  const Case cases[] = {
      {0, 4, {255, 0, 0, 0}, {red.GetGrayLevel(), 0, 0, 0}},
      // The components the result lacks keep their low bytes.
      {0, 4, {10, 20, 30, 300}, {mixed.GetGrayLevel(), 20, 30, 44}},
      {0, 0, {200, 100, 50, 9}, {200, 100, 50, 9}},
      {0, 5, {200, 100, 50, 0}, {hsl.h, hsl.s, hsl.x, 0}},
      {0, 1, {200, 100, 50, 0}, {hsl.h, hsl.s, hsl.x, 0}},
      {4, 0, {128, 0, 0, 0}, {fromGrey.r, fromGrey.g, fromGrey.b, 0}},
      {5, 5, {hsl.h, hsl.s, hsl.x, 0}, {hsl.h, hsl.s, hsl.x, 0}},
      {0, 6, {200, 100, 50, 0}, {scaled(xyz.x), scaled(xyz.y), scaled(xyz.z), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " to " << c.result << " of " << c.in[0]);
    ColourRecord record(1, c.source, c.result, c.in);
    EXPECT_EQ(record.Serve(), 0);
    EXPECT_EQ(record.Components(), c.out);
    EXPECT_EQ(record.view.Get(kZeroOut), 0);
  }
}

TEST_F(ColourServicesTest, RefusalsLeaveTheComponentsAlone) {
  struct Case {
    const char* what;
    int16_t selector, source, result;
    size_t field;  // set to `value` (kSize: the size)
    int64_t value;
    int16_t error;
  };
  // Each row spoils one thing in an otherwise acceptable record. Where the selector or a space is
  // at fault, setting kR12 to 0 changes nothing.
  const Case cases[] = {
      {"selector 4", 4, 0, 0, kR12, 0, kRequestNotSupported},
      {"a small record", 1, 0, 0, kSize, 36, kParamErr},
      {"converting to the natural space", 1, 0, -1, kR12, 0, kParamErr},
      {"CMYK in", 1, 2, 0, kR12, 0, kRequestNotSupported},
      {"Lab out", 1, 0, 3, kR12, 0, kRequestNotSupported},
      {"CMYK out", 1, 0, 2, kR12, 0, kRequestNotSupported},
      {"offset 12", 1, 0, 4, kR12, 1, kParamErr},
      {"offset 16", 1, 0, 4, kR16, 1, kParamErr},
      {"offset 28 (after the work)", 1, 0, 4, kR28, 1, kParamErr},
      {"a paint colour that is neither", 3, 0, 0, kData, 2, kRequestNotSupported},
      {"no point to sample", 2, 0, 0, kData, 0, kParamErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColourRecord record(c.selector, c.source, c.result, {10, 20, 30, 40});
    // Set after construction, because the constructor has already filled in the correct size.
    record.view.Set(c.field, c.value);
    EXPECT_EQ(record.Serve(), c.error);
    EXPECT_EQ(record.Components(), (std::array<int, 4>{10, 20, 30, 40}));
  }
  ColourRecord untouched(1, 0, -1, {1, 2, 3, 4});
  // Compares every byte, so this refusal may not even clear the 0x55 in kZeroOut.
  const auto before = untouched.bytes;
  untouched.Serve();
  EXPECT_EQ(untouched.bytes, before);
}

TEST_F(ColourServicesTest, ThePickerThePaintColoursAndTheScreen) {
  CurrentPreferences().colourPicker = 2;  // the system's dialog, answered by the script
  ColourRecord cancelled(0, 0, 0, {1, 2, 3, 4});
  // The answer must be queued before Serve, which opens the dialog.
  QueueColorChooserCancel();
  EXPECT_EQ(cancelled.Serve(), kUserCancelled);
  EXPECT_EQ(cancelled.Components(), (std::array<int, 4>{1, 2, 3, 4}));

  const CountedString prompt("Pick one");
  ColourRecord chosen(0, 0, 0, {1, 2, 3, 4});
  // The record holds only the address, so `prompt` has to outlive the call. The cancelled request
  // above left this field 0.
  chosen.view.Set(kData, int64_t(reinterpret_cast<intptr_t>(prompt.Bytes())));
  QueueColorChooserAccept(RGB(10, 200, 30));
  EXPECT_EQ(chosen.Serve(), 0);
  // The dialog yields three components; the fourth keeps its 4.
  EXPECT_EQ(chosen.Components(), (std::array<int, 4>{10, 200, 30, 4}));

  TColorValue foreground, background;
  GetBothPaintColors(foreground, background);
  // A result space of -1 asks for the colour's own space. It is accepted here, though a conversion
  // refuses it.
  ColourRecord paint(3, 0, -1, {0, 0, 0, 0});
  // 1 selects the background colour; the refusals above show that 2 is rejected.
  paint.view.Set(kData, 1);
  EXPECT_EQ(paint.Serve(), 0);
  const Levels8 back = background.GetRGB8();
  EXPECT_EQ(paint.view.Get(kResult), background.space == kGraySpace ? 4 : 0) << "the natural space written back";
  if (paint.view.Get(kResult) == 0) {
    EXPECT_EQ(paint.Components(), (std::array<int, 4>{back.r, back.g, back.b, 0}));
  }

  // No image window under the point.
  const std::array<int16_t, 2> point{-500, -500};
  ColourRecord sample(2, 0, 0, {0, 0, 0, 0});
  sample.view.Set(kData, int64_t(reinterpret_cast<intptr_t>(point.data())));
  // A point that hits nothing has its own error, distinct from the kParamErr given for a null
  // point.
  EXPECT_EQ(sample.Serve(), kNoColourFound);
}

int16_t AnswerFive(void*) { return 5; }
int16_t RaiseMemoryFull(void*) {
  // Leaves by a raised failure, which ModuleAdvanceState must turn into a returned error code.
  RaiseFailure(kMemFullErr, 0);
  return 0;
}

TEST_F(ColourServicesTest, TheRunProceduresBesideTheSuites) {
  PlugInHostRecord host;
  SetUpHostRecord(kExportHostError, host, nullptr, nullptr, false);
  EXPECT_EQ(ModuleAdvanceState(), kExportHostError) << "outside a run";
  {
    // Constructing the record is enough to install the callback, and the braces end its life
    // before the next case.
    AdvanceStateRecord run(&AnswerFive, nullptr);
    EXPECT_EQ(ModuleAdvanceState(), 5);
  }
  {
    AdvanceStateRecord run(&RaiseMemoryFull, nullptr);
    EXPECT_EQ(ModuleAdvanceState(), kMemFullErr);
  }
  {
    // A run without a callback answers just as if there were no run.
    AdvanceStateRecord run(nullptr, nullptr);
    EXPECT_EQ(ModuleAdvanceState(), kExportHostError);
  }
  EXPECT_EQ(ModuleAbort(), 0);

  // Catches failures so that one raised by a progress call is reported as a failed expectation.
  EXPECT_FALSE(CatchAnyFailure([] {
                 TProgressTask task{CountedString("Module")};
                 ModuleProgress(0, 10);  // the first update starts the timing
                 ModuleProgress(5, 10);
                 // 5 of 10 is half, measured from the start of whatever range the task was given.
                 EXPECT_EQ(ProgressValue(), ProgressRangeStart() + (ProgressRangeEnd() - ProgressRangeStart()) / 2);
               }).raised);

  // Events the host cannot use are ignored.
  std::array<uint8_t, kEventRecordLayout.size> event{};
  RecordView e(kEventRecordLayout, event.data());
  e.Set(0, kUpdateEvent);
  e.Set(1, 0x1234);  // no such window
  // Nothing is asserted for these calls; the test passes if each returns normally, the null event
  // included.
  ProcessModuleEvent(event.data());
  e.Set(0, 3);
  ProcessModuleEvent(event.data());
  ProcessModuleEvent(nullptr);
}

}  // namespace
