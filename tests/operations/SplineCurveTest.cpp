// The spline curve editor: the table of a point list, and the plot's
// picking and dragging of points (driven through its tracking steps).
#include <gtest/gtest.h>

#include "operations/SplineCurvePlot.h"

namespace {

CurvePoints Points(std::initializer_list<CurvePoint> list) {
  CurvePoints curve;
  for (const CurvePoint& p : list) curve.Add(p);
  return curve;
}

TEST(SplineCurve, TwoPointsAreTheIdentityAndThreeBendSmoothlyThroughTheMiddleOne) {
  uint8_t table[256];
  BuildCurveTable(Points({{0, 0}, {255, 255}}), table);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << i;

  // (output, input): 192 at 128.
  BuildCurveTable(Points({{0, 0}, {192, 128}, {255, 255}}), table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[128], 192);
  EXPECT_EQ(table[255], 255);
  for (int i = 1; i < 256; ++i) ASSERT_GE(table[i], table[i - 1]) << "a smooth rise at " << i;
  EXPECT_GT(table[64], 64) << "the curve bends up toward the middle point";

  // A sharp swing overshoots the range: the table clamps it.
  BuildCurveTable(Points({{0, 0}, {255, 40}, {0, 80}, {255, 255}}), table);
  EXPECT_EQ(table[40], 255);
  EXPECT_EQ(table[80], 0);
  int clampedLow = 0, clampedHigh = 0;
  for (int i = 0; i < 256; ++i) clampedLow += table[i] == 0, clampedHigh += table[i] == 255;
  EXPECT_GT(clampedLow, 1);
  EXPECT_GT(clampedHigh, 1);

  // Beyond the end points the end outputs hold; no points is the identity.
  BuildCurveTable(Points({{30, 50}, {200, 200}}), table);
  EXPECT_EQ(table[10], 30);
  EXPECT_EQ(table[250], 200);
  BuildCurveTable(CurvePoints{}, table);
  EXPECT_EQ(table[77], 77);
}

TEST(SplineCurve, AListHoldsSixteenPointsAndRefusesTheSeventeenth) {
  CurvePoints curve;
  for (int16_t i = 0; i < kMostCurvePoints; ++i) EXPECT_TRUE(curve.Add({i, int16_t(i * 16)}));
  EXPECT_FALSE(curve.Add({255, 255}));
  EXPECT_EQ(curve.count, kMostCurvePoints);
  SplineKnots knots;
  for (int16_t i = 0; i < kMostCurvePoints; ++i) EXPECT_TRUE(knots.Add(int16_t(i * 16), i));
  EXPECT_FALSE(knots.Add(255, 255));
  EXPECT_EQ(knots.count, kMostCurvePoints);
}

// A plot of 260 x 260 pixels: columns and rows 0..255 of the plot map to
// levels 255..0 (input 0 at the right, output 0 at the top).
class SplinePlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plot_ = new TSplineCurvePlot;
    plot_->SetFrame({0, 0, 260, 260}, false);
    plot_->ComputeGeometry();
  }
  void TearDown() override { plot_->Free(); }
  // The view point of a level pair.
  LongPoint At(int16_t input, int16_t output) const { return plot_->PointPosition({output, input}); }
  // A press, moves and the release.
  void Drag(LongPoint from, std::initializer_list<LongPoint> through) {
    LongPoint a = from, p = from, c = from;
    plot_->TrackStep(0, a, p, c, false);
    for (LongPoint point : through) {
      p = c;
      c = point;
      plot_->TrackStep(1, a, p, c, true);
    }
    plot_->TrackStep(2, a, p, c, false);
  }
  TSplineCurvePlot* plot_ = nullptr;
};

TEST_F(SplinePlotTest, AClickBetweenTheEndsAddsAPointAndAFullListGrabsTheNearest) {
  Drag(At(128, 100), {At(128, 192)});
  ASSERT_EQ(plot_->Points().count, 3);
  EXPECT_EQ(plot_->Points().points[1], (CurvePoint{192, 128}));
  // Beyond an end point the end point is grabbed.
  EXPECT_EQ(plot_->FindPoint(At(255, 255).h - 5), 2);
  EXPECT_EQ(plot_->FindPoint(At(0, 0).h + 5), 0);

  CurvePoints full;
  for (int16_t i = 0; i < kMostCurvePoints; ++i) full.Add({int16_t(i * 17), int16_t(i * 17)});
  plot_->SetPoints(full, false);
  Drag(At(25, 60), {At(25, 70)});
  EXPECT_EQ(plot_->Points().count, kMostCurvePoints) << "no seventeenth point";
  EXPECT_EQ(plot_->Points().points[1], (CurvePoint{70, 25})) << "the nearest point (input 17) was grabbed";
  EXPECT_EQ(plot_->Points().points[2].input, 34);
}

TEST_F(SplinePlotTest, DraggingKeepsEndsOnTheBorderRemovesInnerPointsAndKeepsNeighboursApart) {
  plot_->SetPoints(Points({{0, 0}, {128, 128}, {255, 255}}), false);
  // The last point dragged far beyond the top left corner stays on the
  // border, at the corner (input 255, output 0).
  Drag(At(255, 255), {LongPoint{-40, -40}});
  EXPECT_EQ(plot_->Points().points[2], (CurvePoint{0, 255}));
  // The inner point 3 pixels below the plot (output 255 is at its bottom)
  // is removed, and comes back.
  const LongPoint inner = At(128, 128);
  const LongPoint bottom = At(128, 255);
  LongPoint a = inner, p = inner, c = inner;
  plot_->TrackStep(0, a, p, c, false);
  c = {bottom.v + 3, bottom.h};
  plot_->TrackStep(1, a, p, c, true);
  EXPECT_EQ(plot_->Points().count, 2);
  c = {bottom.v - 10, bottom.h};
  plot_->TrackStep(1, a, p, c, true);
  EXPECT_EQ(plot_->Points().count, 3);
  plot_->TrackStep(2, a, p, c, false);
  // Dragged onto its neighbour, it stops 4 pixels short.
  Drag(At(128, 245), {At(253, 245)});
  ASSERT_EQ(plot_->Points().count, 3);
  EXPECT_EQ(plot_->Points().points[1].input, 251);
  EXPECT_EQ(plot_->Points().points[2].input, 255);
}

}  // namespace
