// The line tool's polygon: 11 points once around a line with flat ends or
// arrowheads, the arrowhead sized in percent of the line width and notched
// by the concavity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tools/LineTool.h"

namespace {

// A 1-pixel line (32 in 1/32 pixel) from (0, 0) to the right, 100 pixels long.
constexpr int32_t kWidth = 32;
constexpr LongPoint kStart{0, 0}, kEnd{0, 32 * 100};

ArrowLinePolygon Build(int32_t endWidth, int32_t endLength, int16_t concavity, LongPoint start = kStart,
                       LongPoint end = kEnd) {
  ArrowLinePolygon p{};
  BuildArrowLinePolygon(p, start, end, kWidth, kWidth, 0, endWidth, endLength, concavity);
  return p;
}

TEST(LineToolTest, TheDefaultArrowheadAtTheEndIsFiveTimesWideAndTenTimesLong) {
  // arrowWidth 500 % and arrowLength 1000 % of the width.
  const ArrowLinePolygon p = Build(5 * kWidth, 10 * kWidth, 0);
  EXPECT_EQ(p[5], kEnd) << "the tip is the release point";
  EXPECT_EQ(p[0], kStart);
  EXPECT_EQ(p[10], kStart);
  // Barbs: 5 widths apart across the line, 10 widths back from the tip.
  EXPECT_EQ(std::abs(p[6].v - p[4].v), 5 * kWidth);
  EXPECT_EQ(p[4].h, kEnd.h - 10 * kWidth);
  EXPECT_EQ(p[6].h, kEnd.h - 10 * kWidth);
  // The flat start: its barbs lie on the line's edges across the start.
  EXPECT_EQ(p[1], (LongPoint{kWidth / 2, 0}));
  EXPECT_EQ(p[9], (LongPoint{-kWidth / 2, 0}));
  // Without concavity the back is straight through the barbs.
  EXPECT_EQ(p[3].h, p[4].h);
  EXPECT_EQ(p[7].h, p[6].h);
  // One side goes out (1, 2, 3, 4) and the other back (6, 7, 8, 9).
  EXPECT_EQ(p[2].v, p[3].v);
  EXPECT_EQ(p[7].v, p[8].v);
  EXPECT_EQ(p[2].v, -p[8].v);
}

TEST(LineToolTest, ConcavityMovesTheBackOfTheArrowhead) {
  struct Case {
    int16_t concavity;
    int32_t back;  // distance of the edge points from the tip
  };
  // Concavity 50: towards the tip by half the length times (1 - 1/5) =
  // 128, -50 as far away (within the 16.16 arithmetic's rounding).
  for (const Case& c : {Case{50, 320 - 128}, Case{0, 320}, Case{-50, 320 + 128}}) {
    const ArrowLinePolygon p = Build(5 * kWidth, 10 * kWidth, c.concavity);
    EXPECT_NEAR(kEnd.h - p[3].h, c.back, 1) << c.concavity;
    EXPECT_NEAR(kEnd.h - p[7].h, c.back, 1) << c.concavity;
  }
}

TEST(LineToolTest, AClickWithoutADragMakesEveryPointTheSame) {
  const ArrowLinePolygon p = Build(5 * kWidth, 10 * kWidth, 20, {64, 64}, {64, 64});
  for (const LongPoint& point : p) EXPECT_EQ(point, (LongPoint{64, 64}));
  const LineShapeRef shape = NewArrowLineShape({64, 64}, {64, 64}, kWidth, kWidth, 0, kWidth, 0, 0);
  EXPECT_TRUE(shape->GetBounds().IsEmpty());
}

TEST(LineToolTest, ADiagonalLineKeepsItsWidthAcross) {
  const ArrowLinePolygon p = Build(kWidth, 0, 0, {0, 0}, {32 * 100, 32 * 100});
  // The flat end across the start: its two corners lie one width apart,
  // at right angles to the line.
  const int32_t dv = p[1].v - p[9].v, dh = p[1].h - p[9].h;
  EXPECT_NEAR(std::sqrt(double(dv) * dv + double(dh) * dh), kWidth, 1.0);
  EXPECT_NEAR(dv, -dh, 1);
}

}  // namespace
