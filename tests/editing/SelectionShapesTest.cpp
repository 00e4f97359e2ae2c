// Selection shapes: rasterising rectangles, ellipses and point lists into
// 8-bit planes (rounding, the threshold without anti-aliasing, the fill rule,
// the coverage table), the point list's closing and growth, and edits
// applied at once when no outline cache shows the shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pixels/PathSuite.h"
#include "pixels/SelectionSuite.h"
#include "tests/imagedata/PlaneTestSupport.h"
#include "editing/SelectionShapes.h"
#include "editing/ShapeEdits.h"

namespace {

// Draws shapes into cleared planes and compares the pixels with values worked out another way:
// plain coordinate tests, the ellipse routine called directly, or sub-sample counts taken from the
// scan converter. Point lists are built from whole pixels through Points, while the shapes
// themselves store 1/32 pixel units. The remaining tests look at the stored points: how closing
// pads a list, where growth stops, and in which order a chain of edits is applied.
class SelectionShapesTest : public PlaneTest {
 protected:
  // Clearing first gives pixels that a shape leaves alone a known value of 0.
  static PlaneRef Cleared(const LongRect& bounds) {
    PlaneRef plane = Plane(bounds);
    plane->FillAll(0);
    return plane;
  }
  static PointListShapeRef Points(const std::vector<LongPoint>& pixels, bool close = true) {
    PointListShapeRef shape;
    EXPECT_FALSE(CatchAnyFailure([&] {
                   shape = NewPointListShape();
                   for (LongPoint p : pixels) shape->AddPoint(LongPointToSubpixel(p));
                   if (close) shape->Close();
                 }).raised);
    return shape;
  }
  // Expects rows packed without padding, and a point inside the bounds, as nothing is checked
  // here. With bounds 120 wide, (10, 3) is sample 10 x 120 + 3 = 1203.
  static uint8_t At(const Samples& rows, const LongRect& bounds, int32_t v, int32_t h) {
    return rows[size_t(v - bounds.top) * size_t(bounds.right - bounds.left) + size_t(h - bounds.left)];
  }
};

TEST_F(SelectionShapesTest, RasterisingCases) {
  const LongRect bounds{0, 0, 64, 120};
  struct Case {
    const char* what;
    std::function<ShapeRef()> shape;
    bool antiAlias;
    // The expected value of a pixel (the plane starts at 0).
    std::function<uint8_t(int32_t v, int32_t h)> expected;
  };
  // Coverage of the ellipse inscribed in (4, 6)-(40, 70), as the pixel
  // routine writes it.
  std::vector<uint8_t> ellipse(size_t(36 * 64));
  sele::RenderEllipseMask::Call(ellipse.data(), 36, 64, 64, 36, 64, 0, 0);
  auto coverage = [&](int32_t v, int32_t h) -> int {
    if (v < 4 || v >= 40 || h < 6 || h >= 70) return 0;
    return ellipse[size_t(v - 4) * 64 + size_t(h - 6)];
  };
  // Two squares of one orientation drawn as one outline that crosses itself:
  // (10,10)-(30,40) and (20,30)-(50,60), joined at (10,10).
  const std::vector<LongPoint> loops = {{10, 10}, {10, 40}, {30, 40}, {30, 10}, {10, 10},
                                        {20, 30}, {20, 60}, {50, 60}, {50, 30}, {20, 30}};
  // The overlap, rows 20 to 29 and columns 30 to 39, is expected to be filled. The outline winds
  // round it twice in one direction, so a nonzero winding rule fills it, while an even-odd rule
  // would leave a hole.
  auto inLoops = [](int32_t v, int32_t h) {
    return (v >= 10 && v < 30 && h >= 10 && h < 40) || (v >= 20 && v < 50 && h >= 30 && h < 60);
  };
  // Edges round outwards to whole pixels: top 325 / 32 and left 116 / 32 go down to 10 and 3,
  // bottom 641 / 32 and right 511 / 32 go up to 21 and 16.
  const LongRect fractional{10 * 32 + 5, 3 * 32 + 20, 20 * 32 + 1, 15 * 32 + 31};
  auto inRounded = [](int32_t v, int32_t h) { return v >= 10 && v < 21 && h >= 3 && h < 16; };
  // Anti-aliasing makes no difference to a rectangle, since its edges are whole pixels by then.
  // For an ellipse it keeps the coverage as it is; without it, 128 and above become 255 and the
  // rest 0.
  const Case cases[] = {
      {"rectangle with fractional corners", [&] { return NewRectShape(fractional); }, false,
       [&](int32_t v, int32_t h) { return inRounded(v, h) ? 255 : 0; }},
      {"the same, anti-aliased", [&] { return NewRectShape(fractional); }, true,
       [&](int32_t v, int32_t h) { return inRounded(v, h) ? 255 : 0; }},
      {"ellipse without anti-aliasing", [] { return NewEllipseShape({4, 6, 40, 70}); }, false,
       [&](int32_t v, int32_t h) { return coverage(v, h) >= 128 ? 255 : 0; }},
      {"ellipse with anti-aliasing", [] { return NewEllipseShape({4, 6, 40, 70}); }, true,
       [&](int32_t v, int32_t h) { return uint8_t(coverage(v, h)); }},
      {"self-intersecting point list", [&] { return ShapeRef(Points(loops).Get()); }, false,
       [&](int32_t v, int32_t h) { return inLoops(v, h) ? 255 : 0; }},
      {"empty point list", [&] { return ShapeRef(Points({}, false).Get()); }, true,
       [](int32_t, int32_t) { return 0; }},
  };
  for (const Case& c : cases) {
    PlaneRef plane = Cleared(bounds);
    const ShapeRef shape = c.shape();
    ASSERT_FALSE(CatchAnyFailure([&] { shape->RenderMask(plane, c.antiAlias); }).raised) << c.what;
    const Samples rows = Rows(*plane);
    // Mismatches are counted so that a bad shape reports one number, not up to 64 x 120 = 7680
    // failures.
    int wrong = 0;
    for (int32_t v = bounds.top; v < bounds.bottom; ++v)
      for (int32_t h = bounds.left; h < bounds.right; ++h) wrong += At(rows, bounds, v, h) != c.expected(v, h);
    EXPECT_EQ(wrong, 0) << c.what;
  }
  EXPECT_TRUE(Points({}, false)->GetSubpixelBounds().IsEmpty());
}

TEST_F(SelectionShapesTest, AntiAliasedPolygonCoverageFollowsTheTable) {
  // A 100-pixel-wide area on a plane of ordinary tiles: 11 x 5 sub-samples,
  // n = 55, coverage i becomes (i x 255 + 27) / 55 (28 gives 130).
  const LongRect bounds{0, 0, 40, 100};
  PlaneRef plane = Cleared(bounds);
  // Stops here if the tiles are taller, because the expected values below are for the 11 x 5
  // sampling of ordinary tiles.
  ASSERT_LE(plane->TileHeight(), 6553);
  const std::vector<LongPoint> points = {{0, 0}, {3, 100}, {40, 97}, {37, 0}, {0, 0}};
  PointListShapeRef shape;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 shape = NewPointListShape();
                 for (LongPoint p : points) shape->AddPoint({p.v * 32, p.h * 32});
                 shape->Close();
               }).raised);
  ASSERT_FALSE(CatchAnyFailure([&] { shape->RenderMask(plane, true); }).raised);
  // The same sub-sample counts straight from the scan converter.
  std::vector<int16_t> runs(4096, 0);
  path::SetRunBuffer::Call(runs.data(), int32_t(runs.size()));
  // The routine gives the size for 40 rows; the 8 and the {5, 11} must be the same in
  // InitEdgeTable below, or the buffer may not fit the table.
  std::vector<uint8_t> table(size_t(path::EdgeTableSize::Call(40, 8, {5, 11})));
  auto* edges = reinterpret_cast<EdgeTable*>(table.data());
  path::InitEdgeTable::Call(edges, &bounds, 8, {5, 11});
  std::vector<LongPoint> subpixel;
  for (LongPoint p : points) subpixel.push_back({p.v * 32, p.h * 32});
  path::AddPolygonEdges::Call(edges, subpixel.data(), int32_t(subpixel.size()), true);
  // The run buffer is a local vector, so it is detached once the edges are in and no pointer to it
  // outlives the test.
  path::SetRunBuffer::Call(nullptr, 0);
  path::ResolveCrossings::Call(edges, true);
  std::vector<uint8_t> counts(size_t(40 * 100), 0);
  path::AccumulateCoverage::Call(edges, counts.data(), &bounds, 100);

  const Samples rows = Rows(*plane);
  // One flag for each possible count, 0 to 55; the check on n in the loop keeps the index in
  // range.
  std::vector<bool> seen(56, false);
  for (size_t i = 0; i < counts.size(); ++i) {
    const int n = counts[i];
    ASSERT_LE(n, 55);
    // For n = 1 this is 282 / 55 = 5, for n = 28 it is 7167 / 55 = 130, and for n = 55 it is 14052
    // / 55 = 255.
    ASSERT_EQ(rows[i], std::min(255, (n * 255 + 27) / 55)) << "pixel " << i << " with " << n << " of 55";
    seen[size_t(n)] = true;
  }
  // The slanted edges give partial counts, not only 0 and 55.
  EXPECT_GT(std::count(seen.begin(), seen.end(), true), 10);
  EXPECT_EQ(rows[size_t(20 * 100 + 50)], 255);
  // The lower edge starts at (37, 0), so the bottom-left pixel lies below the polygon.
  EXPECT_EQ(rows[size_t(39 * 100)], 0);
}

TEST_F(SelectionShapesTest, ClosingAndGrowingAPointList) {
  for (int n : {1, 2, 5}) {
    std::vector<LongPoint> points;
    for (int i = 0; i < n; ++i) points.push_back({i, 2 * i});
    PointListShapeRef shape = Points(points);
    // Closing repeats the first point and pads to at least three: 1 and 2 points both end as 3,
    // and 5 points as 6. CountPoints leaves the closing point out.
    EXPECT_EQ(shape->Count(), std::max(3, n + 1)) << n << " points";
    EXPECT_EQ(shape->GetPoint(shape->Count() - 1), LongPointToSubpixel({0, 0})) << n << " points";
    EXPECT_EQ(shape->CountPoints(), shape->Count() - 1);
  }
  PointListShapeRef open = Points({}, false);
  PointListShapeRef closed = Points({}, false);
  // Both lists take 8191 points. The closed one ends at (8190, 0), away from its start, so Close
  // still has to add a point, and there is room for that 8192nd one.
  ASSERT_FALSE(CatchAnyFailure([&] {
                 for (int32_t i = 0; i < 8191; ++i) open->AddPoint({i, i});
                 for (int32_t i = 0; i < 8191; ++i) closed->AddPoint({i, 0});
                 closed->Close();
               }).raised);
  EXPECT_EQ(closed->Count(), 8192);
  // AddPoint refuses the 8192nd point that Close may add, and the list keeps its 8191.
  const CaughtFailure full = CatchAnyFailure([&] { open->AddPoint({1, 1}); });
  EXPECT_TRUE(full.raised);
  // Compared as unsigned, since 40106 does not fit a signed 16-bit value, where it would read
  // -25430.
  EXPECT_EQ(uint16_t(full.error), 40106);
  EXPECT_EQ(open->Count(), 8191);
}

TEST_F(SelectionShapesTest, EditsOfAShapeNoCacheShowsApplyAtOnce) {
  PointListShapeRef shape = Points({{1, 1}}, false);
  const LongPoint more[] = {{32 * 5, 32 * 9}, {32 * 2, 32 * 12}};
  TAppendPointsEdit append(shape, more, 2);
  TMoveLastPointEdit move(shape, {32 * 7, 32 * 3});
  append.Append(&move);
  LongRect changed;
  ASSERT_TRUE(TShapeList::GetChainBounds(&append, changed));
  // Covers the existing point (32, 32), the appended (160, 288) and (64, 384), and the move's
  // target (224, 96). The bottom and right are the largest coordinates themselves, with nothing
  // added.
  EXPECT_EQ(changed, (LongRect{32, 32, 32 * 7, 32 * 12}));
  ASSERT_FALSE(CatchAnyFailure([&] { TShapeList::Release(&append); }).raised);
  // The chain applies from its last edit back: the move first, then the append.
  ASSERT_EQ(shape->Count(), 3);
  // When the move runs, the list still holds just its first point, so that is the "last point" it
  // moves. Applied the other way round, the move would have changed point 2.
  EXPECT_EQ(shape->GetPoint(0), (LongPoint{32 * 7, 32 * 3}));
  EXPECT_EQ(shape->GetPoint(2), (LongPoint{32 * 2, 32 * 12}));
}

}  // namespace
