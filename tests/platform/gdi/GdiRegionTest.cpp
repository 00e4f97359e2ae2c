/*
 * Checks region handling at two levels: through GDI handles (combining, moving, hit testing,
 * polygon filling) and directly on RegionData values (ellipses and erosion). The handle tests read
 * a region back with GetRgnBox and PtInRegion, because a box alone can't show holes or missing
 * corners. Right and bottom edges lie outside a region throughout, so a rectangle from 0 to 10
 * covers 0 to 9. Handles are deleted at the end of each test that makes them.
 */
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Region.h"

namespace {

RECT Box(HRGN region) {
  RECT box{};
  GetRgnBox(region, &box);
  return box;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(GdiRegion, CombineModesGiveBoxesAndComplexity) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  // CombineRgn writes into an existing region, so the destination is created empty first and then
  // reused for each mode.
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetRgnBox(r, nullptr), RGN_ERROR);
  EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), SIMPLEREGION);
  EXPECT_TRUE(SameRect(Box(r), {5, 5, 10, 10}));
  EXPECT_EQ(CombineRgn(r, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(SameRect(Box(r), {0, 0, 15, 15}));
  // (12, 2) lies in the joined box 0..15 but in neither square, so this tells the true shape from
  // its bounds.
  EXPECT_FALSE(PtInRegion(r, 12, 2));
  EXPECT_TRUE(PtInRegion(r, 12, 12));
  EXPECT_EQ(CombineRgn(r, a, b, RGN_DIFF), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(r, 2, 7));
  EXPECT_FALSE(PtInRegion(r, 7, 7));
  EXPECT_EQ(CombineRgn(r, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(r, 7, 7));
  EXPECT_TRUE(PtInRegion(r, 12, 12));
  // Two rectangles that make one again are one rectangle.
  HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
  EXPECT_EQ(CombineRgn(r, left, right, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(r, a));
  EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_COPY), SIMPLEREGION);
  EXPECT_EQ(OffsetRgn(r, -3, 4), SIMPLEREGION);
  EXPECT_TRUE(SameRect(Box(r), {-3, 4, 7, 14}));
  for (HRGN h : {a, b, r, left, right}) EXPECT_TRUE(DeleteObject(h));
  EXPECT_EQ(GetRgnBox(a, nullptr), RGN_ERROR);  // a stale handle is refused
}

TEST(GdiRegion, EllipseIsSymmetricAndInsideItsRectangle) {
  const RegionData e = RegionData::Ellipse(10, 20, 31, 37);
  const RECT box = e.Box();
  EXPECT_TRUE(SameRect(box, {10, 20, 31, 37}));
  for (int y = 20; y < 37; ++y)
    for (int x = 10; x < 31; ++x) {
      // Columns run from 10 to 30, so the mirror of x is 40 - x: 10 pairs with 30. Rows 20 to 36
      // pair the same way through 56 - y.
      EXPECT_EQ(e.Contains(x, y), e.Contains(10 + 30 - x, y)) << x << "," << y;
      EXPECT_EQ(e.Contains(x, y), e.Contains(x, 20 + 36 - y)) << x << "," << y;
    }
  EXPECT_TRUE(e.Contains(20, 28));
  EXPECT_FALSE(e.Contains(10, 20));
  EXPECT_TRUE(RegionData::Ellipse(0, 0, 2, 2) == RegionData(0, 0, 2, 2));
  EXPECT_TRUE(RegionData::Ellipse(5, 5, 5, 9).Empty());
}

TEST(GdiRegion, PolygonFillModes) {
  // A square traced twice around: even-odd leaves it empty, winding fills it.
  const POINT twice[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  HRGN alternate = CreatePolygonRgn(twice, 8, ALTERNATE);
  HRGN winding = CreatePolygonRgn(twice, 8, WINDING);
  EXPECT_EQ(GetRgnBox(alternate, nullptr) , RGN_ERROR);
  RECT box;
  // An empty region is still a valid handle: with a real rectangle the answer is NULLREGION, not
  // an error.
  EXPECT_EQ(GetRgnBox(alternate, &box), NULLREGION);
  EXPECT_EQ(GetRgnBox(winding, &box), SIMPLEREGION);
  EXPECT_TRUE(SameRect(box, {0, 0, 10, 10}));
  const POINT triangle[] = {{0, 0}, {8, 0}, {0, 8}};
  HRGN t = CreatePolygonRgn(triangle, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(t, 0, 0));
  EXPECT_TRUE(PtInRegion(t, 6, 0));
  EXPECT_FALSE(PtInRegion(t, 7, 7));
  EXPECT_EQ(CreatePolygonRgn(triangle, 1, ALTERNATE), nullptr);
  for (HRGN h : {alternate, winding, t}) DeleteObject(h);
}

TEST(GdiRegion, ErosionMakesFrames) {
  const RegionData r(0, 0, 10, 6);
  // The amounts come off both sides: 2 from left and right, 1 from top and bottom, so 10 x 6
  // becomes 6 x 4.
  EXPECT_TRUE(r.Eroded(2, 1) == RegionData(2, 1, 8, 5));
  EXPECT_TRUE(r.Eroded(5, 0).Empty());
  // An L shape loses its thin arm entirely.
  const RegionData l = RegionData::Combine(RegionData(0, 0, 10, 2), RegionData(0, 0, 2, 10), RGN_OR);
  EXPECT_TRUE(l.Eroded(1, 1).Empty());
}

}  // namespace
