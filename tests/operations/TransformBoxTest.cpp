// The free-transform box: corner hits at every zoom, inside and outside,
// the images of sub-rectangles under the box, and how each transform's
// corners follow a drag: Distort stays convex and near, Perspective moves a
// side about its centre, Skew a side or a corner, Free Resize spans a
// rectangle that never flips, Free Rotate turns about the centre.
#include <gtest/gtest.h>

#include <cmath>

#include "operations/TransformCorners.h"
#include "operations/TransformQuad.h"
#include "operations/TransformQuadGeometry.h"

namespace {

TEST(TransformBoxTest, CornerToleranceIsEightScreenPixels) {
  EXPECT_EQ(QuadHitTolerance(4), 64);
  EXPECT_EQ(QuadHitTolerance(-4), 1024);
  EXPECT_EQ(QuadHitTolerance(1), 256);
  EXPECT_EQ(QuadHitTolerance(-1), 256);
  EXPECT_EQ(ViewPointToQuadUnits({8, 12}, 4), (LongPoint{64, 96}));
  EXPECT_EQ(ViewPointToQuadUnits({8, 12}, -2), (LongPoint{512, 768}));
}

TEST(TransformBoxTest, EntriesRedrawWhatTheyChangeAndNothingElse) {
  const TransformQuadRef quad = NewQuadShapeForRect({2, 3, 12, 23});
  EXPECT_EQ(quad->GetSubpixelBounds(), (LongRect{64, 96, 384, 736}));
  LongRect changed;
  // The highlight set to what it is redraws nothing, and changes nothing.
  TSetQuadFlagEntry same(quad, false);
  EXPECT_FALSE(same.GetChangedBounds(changed));
  TShapeList::Release(&same);
  EXPECT_FALSE(quad->Highlight());
  TSetQuadFlagEntry on(quad, true);
  EXPECT_TRUE(on.GetChangedBounds(changed));
  TShapeList::Release(&on);
  EXPECT_TRUE(quad->Highlight());
  // New corners redraw both the old and the new box.
  const QuadCorners moved = QuadToFixed(QuadOfRect({20, 3, 30, 23}));
  TSetQuadCornersEntry corners(quad, moved);
  ASSERT_TRUE(corners.GetChangedBounds(changed));
  EXPECT_EQ(changed, (LongRect{64, 96, 960, 736}));
  TShapeList::Release(&corners);
  EXPECT_EQ(quad->Corners(), moved);
}

TEST(TransformBoxTest, HitsPickTheNearestCornerAndTheLaterOnATie) {
  const QuadCorners box = QuadToFixed(QuadOfRect({0, 0, 10, 10}));
  // Equally far from corners 0 and 1 (5 pixels each way is beyond reach;
  // 4 pixels across a 8-pixel-wide box reaches both).
  const QuadCorners narrow = QuadToFixed(QuadOfRect({0, 0, 10, 8}));
  QuadHit hit = HitTestQuad(narrow, {0, 4 * 32}, 256);
  EXPECT_TRUE(hit.corner);
  EXPECT_EQ(hit.index, 1);
  hit = HitTestQuad(box, {9 * 32, 9 * 32}, 256);
  EXPECT_EQ(hit.index, 2);
  // Inside, on the left edge, outside, and on the bottom edge's height.
  EXPECT_TRUE(HitTestQuad(box, {5 * 32, 5 * 32}, 32).inside);
  EXPECT_TRUE(HitTestQuad(box, {5 * 32, 0}, 32).inside);
  EXPECT_FALSE(HitTestQuad(box, {5 * 32, 12 * 32}, 32).inside);
  EXPECT_FALSE(HitTestQuad(box, {10 * 32, 5 * 32}, 32).inside);
}

TEST(TransformBoxTest, SubRectanglesMapThroughTheBox) {
  const LongRect whole{0, 0, 100, 200};
  // A parallelogram maps affinely: the middle of the rectangle goes to the
  // middle of the box.
  const QuadCorners shear{LongPoint{0, 20}, LongPoint{0, 220}, LongPoint{100, 200}, LongPoint{100, 0}};
  const std::array<RealPoint, 4> mapped = MapQuadCorners({50, 100, 100, 200}, whole, shear);
  EXPECT_DOUBLE_EQ(mapped[0].v, 50);
  EXPECT_DOUBLE_EQ(mapped[0].h, 110);
  EXPECT_EQ(MapRectBoundsThroughQuad(whole, whole, shear), (LongRect{0, 0, 100, 220}));
}

bool Convex(const QuadCorners& c) {
  int sign = 0;
  for (size_t i = 0; i < 4; ++i) {
    const LongPoint a = c[i], b = c[(i + 1) % 4], d = c[(i + 2) % 4];
    const int64_t cross = int64_t(b.h - a.h) * (d.v - b.v) - int64_t(b.v - a.v) * (d.h - b.h);
    if (cross == 0) return false;
    const int s = cross > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

TEST(TransformBoxTest, DistortKeepsTheBoxConvexAndNear) {
  const QuadCorners start = QuadOfRect({0, 0, 100, 100});
  // Across the opposite corner, the diagonal and both far edges.
  for (const LongPoint delta : {LongPoint{150, 150}, LongPoint{300, 20}, LongPoint{20, 300}, LongPoint{99, 99},
                                LongPoint{-40, -40}, LongPoint{60, 60}}) {
    const QuadCorners c = DistortCorners(start, 0, delta);
    EXPECT_TRUE(Convex(c)) << delta.v << ", " << delta.h;
    EXPECT_EQ(c[1], start[1]);
    EXPECT_EQ(c[2], start[2]);
    EXPECT_EQ(c[3], start[3]);
  }
  const QuadCorners far = DistortCorners(start, 0, {-40000, -40000});
  EXPECT_EQ(far[0], (LongPoint{100 - 30000, 100 - 30000}));
}

TEST(TransformBoxTest, PerspectiveMovesASideAboutItsCentre) {
  const QuadCorners start = QuadOfRect({0, 0, 100, 200});
  // The top-right corner pulled down by 10: the right edge shrinks by 20.
  const QuadCorners c = PerspectiveCorners(start, 1, {10, 0}, DragIsVertical({10, 0}));
  EXPECT_EQ(c[1], (LongPoint{10, 200}));
  EXPECT_EQ(c[2], (LongPoint{90, 200}));
  EXPECT_EQ(c[0], start[0]);
  EXPECT_EQ(c[3], start[3]);
  // Never past a pixel of height.
  const QuadCorners flat = PerspectiveCorners(start, 1, {90, 0}, true);
  EXPECT_EQ(flat[2].v - flat[1].v, 2);
}

TEST(TransformBoxTest, SkewMovesASideThenOneCorner) {
  const QuadCorners start = QuadOfRect({0, 0, 100, 200});
  const QuadCorners side = SkewCorners(start, 1, {0, 30}, false, true);
  EXPECT_EQ(side[0].h, 30);
  EXPECT_EQ(side[1].h, 230);
  const QuadCorners corner = SkewCorners(start, 1, {0, 30}, false, false);
  EXPECT_EQ(corner[0].h, 0);
  EXPECT_EQ(corner[1].h, 230);
}

TEST(TransformBoxTest, FreeResizeSpansFromTheOppositeCorner) {
  const LongRect area{0, 0, 200, 400};
  const QuadCorners start = QuadOfRect(area);
  // Shift on a 400 x 200 box dragged to 300 x 50 keeps the smaller scale.
  FreeResizeResult r = FreeResizeCorners(start, area, 2, {-150, -100}, true);
  EXPECT_EQ(QuadBounds(r.corners), (LongRect{0, 0, 50, 100}));
  EXPECT_EQ(r.horizontalScale, 250);
  EXPECT_EQ(r.verticalScale, 250);
  // Through the anchor: a box of one pixel, not a flipped one.
  r = FreeResizeCorners(start, area, 2, {-300, -500}, false);
  EXPECT_EQ(QuadBounds(r.corners), (LongRect{0, 0, 1, 1}));
  r = FreeResizeCorners(start, area, 0, {10, 20}, false);
  EXPECT_EQ(QuadBounds(r.corners), (LongRect{10, 20, 200, 400}));
}

TEST(TransformBoxTest, FreeRotateTurnsAboutTheCentreAndSnaps) {
  const LongRect area{0, 0, 100, 200};
  const QuadCorners turned = RotatedQuadCorners(area, 90);
  // The top-left corner (-50, -100 from the centre) goes to (-100, 50).
  EXPECT_EQ(turned[0], (LongPoint{(50 - 100) * 32, (100 + 50) * 32}));
  const LongPoint grab{0, 0};
  EXPECT_NEAR(RotationAngleDegrees(area, grab, {0, 400 * 32}, false), std::atan2(-50, 300) * 57.29577951308232 - std::atan2(-50, -100) * 57.29577951308232, 1e-9);
  EXPECT_EQ(std::fmod(RotationAngleDegrees(area, grab, {37 * 32, 3 * 32}, true), 15.0), 0.0);
}

}  // namespace
