// The stroke engine's stepping: dab spacing along segments and across them,
// diagonal steps, long segments split in halves, fade-out toward nothing
// and toward the background colour, and pressure that shrinks the step.
#include <gtest/gtest.h>

#include "painting/BrushPainters.h"
#include "tests/painting/PaintingFixture.h"
#include "editing/MouseSample.h"

namespace {

// Lays no pixels: keeps what each dab would have been.
class RecordingPainter : public TStrokePainter {
 public:
  struct Dab {
    LongPoint at;
    uint8_t pressure, coverage, strength, paint;
  };
  std::vector<Dab> dabs;
  std::vector<std::pair<LongPoint, uint8_t>> segments;

  void LayDab(LongPoint q, uint8_t p) override {
    at_ = q;
    pressure_ = p;
    TStrokePainter::LayDab(q, p);
  }
  void SubmitDab(const LongRect&) override {
    dabs.push_back({at_, pressure_, DabCoverage(), DabStrength(), PaintValue(0)});
  }
  void LineTo(LongPoint point, uint8_t pressure) override {
    segments.emplace_back(point, pressure);
    TStrokePainter::LineTo(point, pressure);
  }
  std::vector<int32_t> Columns() const {
    std::vector<int32_t> h;
    for (const Dab& d : dabs) h.push_back(d.at.h);
    return h;
  }

 private:
  LongPoint at_;
  uint8_t pressure_ = 0;
};

LongPoint Px(int32_t v, int32_t h) { return {v << 5, h << 5}; }

class StrokeEngineTest : public PaintingTest {
 protected:
  // A 40-pixel hard brush at 25 %: a step of 10 whole pixels.
  TBrushTool& Tool(int16_t diameter = 40, int16_t spacing = 25) {
    const int32_t id = AddBrush(diameter, 100, spacing);
    tool_ = std::make_unique<TBrushTool>(ToolDescription{}, id);
    return *tool_;
  }
  RecordingPainter* Painter() {
    Tool();
    return Start(false);
  }
  RecordingPainter* Start(bool pressure) {
    TImageDocument* document = Document(20, 20, false);
    PainterSetup setup{.command = 5010, .view = ViewOn(document, 0b111), .tool = tool_.get(), .pressureStroke = pressure};
    RecordingPainter* painter = nullptr;
    EXPECT_FALSE(CatchAnyFailure([&] {
                   painter = MakePainter<RecordingPainter>(setup);
                   painter->PrepareStroke();
                 }).raised);
    painters_.emplace_back(painter);
    return painter;
  }
  void TearDown() override {
    painters_.clear();
    tool_.reset();
    PaintingTest::TearDown();
  }

  struct FreePainter {
    void operator()(TPainter* p) const { p->Free(); }
  };
  std::vector<std::unique_ptr<TPainter, FreePainter>> painters_;
  std::unique_ptr<TBrushTool> tool_;
};

TEST_F(StrokeEngineTest, DabsKeepTheirSpacingAcrossSegments) {
  RecordingPainter* p = Painter();
  ASSERT_FALSE(p->SubPixel());
  ASSERT_EQ(p->Spacing(), 10);
  p->BeginAt(Px(0, 0), 255, false);
  p->LineTo(Px(0, 35), 255);
  EXPECT_EQ(p->Columns(), (std::vector<int32_t>{0, 10, 20, 30}));
  p->LineTo(Px(0, 40), 255);  // carry 5 of 10
  EXPECT_EQ(p->Columns(), (std::vector<int32_t>{0, 10, 20, 30, 40}));
  // A segment of no length lays nothing and keeps the last point.
  p->LineTo(Px(0, 40), 255);
  EXPECT_EQ(p->dabs.size(), 5u);
  EXPECT_EQ(p->LastPoint(), Px(0, 40));
}

TEST_F(StrokeEngineTest, DiagonalStepsAreMeasuredAlongTheLine) {
  EXPECT_EQ(SpacingStep(10, 100, 100), 7);
  EXPECT_EQ(SpacingStep(10, 100, 0), 10);
  RecordingPainter* p = Painter();
  p->BeginAt(Px(0, 0), 255, false);
  p->LineTo(Px(30, 30), 255);
  ASSERT_EQ(p->dabs.size(), 5u);
  for (size_t i = 0; i < p->dabs.size(); ++i) EXPECT_EQ(p->dabs[i].at, (LongPoint{int32_t(7 * i), int32_t(7 * i)}));
}

TEST_F(StrokeEngineTest, SegmentsOverThirtyThousandUnitsSplitInHalves) {
  RecordingPainter* p = Painter();
  p->BeginAt(Px(0, 0), 0, false);
  p->LineTo(Px(0, 70000), 255);
  // 70000 -> 35000 -> 17500 each, the midpoints with the halved pressure sum.
  ASSERT_GE(p->segments.size(), 3u);
  EXPECT_EQ(p->segments[1], std::make_pair(Px(0, 35000), uint8_t(127)));
  EXPECT_EQ(p->segments[2], std::make_pair(Px(0, 17500), uint8_t(63)));
  EXPECT_EQ(p->segments.back(), std::make_pair(Px(0, 70000), uint8_t(255)));
  // Spacing stays even over the joins: every tenth pixel.
  ASSERT_EQ(p->dabs.size(), 7001u);
  for (size_t i = 0; i < p->dabs.size(); ++i) ASSERT_EQ(p->dabs[i].at.h, int32_t(10 * i));
}

TEST_F(StrokeEngineTest, FadeOutEmptiesDabsAfterTheCountAndRestartsWithTheStroke) {
  Tool().SetFadeoutSteps(10);
  RecordingPainter* p = Start(false);
  p->BeginAt(Px(0, 0), 255, false);
  p->LineTo(Px(0, 95), 255);
  p->LineTo(Px(0, 300), 255);  // a later segment lays nothing more
  ASSERT_EQ(p->dabs.size(), 10u);
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(p->dabs[k].coverage, 255 * (10 - k) / 10) << k;
  // A continued stroke prepares again and starts at full value.
  p->PrepareStroke();
  p->BeginAt(Px(0, 0), 255, false);
  EXPECT_EQ(p->dabs.back().coverage, 255);
}

TEST_F(StrokeEngineTest, NegativeFadeOutMixesTowardTheBackgroundAndKeepsPainting) {
  Tool().SetFadeoutSteps(-10);
  RecordingPainter* p = Start(false);
  ASSERT_FALSE(p->UsesStrokeBuffer());
  const uint8_t fg = p->View()->ForegroundFillValue(0), bg = p->View()->BackgroundFillValue(0);
  ASSERT_NE(fg, bg);
  p->BeginAt(Px(0, 0), 255, false);
  p->LineTo(Px(0, 150), 255);
  ASSERT_EQ(p->dabs.size(), 16u);
  EXPECT_EQ(p->dabs[0].paint, fg);
  EXPECT_EQ(p->dabs[5].paint, (bg * (255 - 127) + 127 * fg) / 255);
  for (size_t k = 10; k < p->dabs.size(); ++k) EXPECT_EQ(p->dabs[k].paint, bg);
  for (const auto& d : p->dabs) EXPECT_EQ(d.coverage, 255);
}

TEST_F(StrokeEngineTest, PressureShrinksTheStepButNeverBelowOneUnit) {
  // Stylus size with a hard 40-pixel brush: the least size is 32 / 255.
  Tool().SetStylusOption(0, true);
  RecordingPainter* p = Start(true);
  p->BeginAt(Px(0, 0), 0, false);
  p->LineTo(Px(0, 10), 0);
  // (10 x 32 + 127) / 255 = 1: a dab at every pixel.
  EXPECT_EQ(p->dabs.size(), 11u);
  // Full pressure keeps the full step.
  RecordingPainter* q = Start(true);
  q->BeginAt(Px(0, 0), 255, false);
  q->LineTo(Px(0, 30), 255);
  EXPECT_EQ(q->Columns(), (std::vector<int32_t>{0, 10, 20, 30}));
  // Dab pressures follow the segment; the lower end pressure shrinks the
  // step to (10 x (32 + 55 x 223 / 255) + 127) / 255 = 3.
  RecordingPainter* r = Start(true);
  r->BeginAt(Px(0, 0), 255, false);
  r->LineTo(Px(0, 10), 55);
  ASSERT_EQ(r->dabs.size(), 4u);
  EXPECT_EQ(r->dabs[1].at.h, 3);
  EXPECT_EQ(r->dabs[1].pressure, 195);
  EXPECT_EQ(r->dabs[3].pressure, 75);
}

TEST_F(StrokeEngineTest, FlushAreasFollowDabSizeSpacingAndZoom) {
  EXPECT_EQ(FlushArea(1024, 10, 10, 1), 1024);
  EXPECT_EQ(FlushArea(1024, 20, 10, 1), 1895);  // (sqrt(1124) + 10)^2
  EXPECT_EQ(FlushArea(4096, 10, 10, 2), 1024);
  EXPECT_EQ(FlushArea(4096, 10, 10, -2), 16384);
  EXPECT_EQ(FlushArea(4096, 10, 10, 0), 4096);
}

}  // namespace
