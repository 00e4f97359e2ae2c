/*
 * Tests a region that keeps its shape in short coordinates relative to a long origin, so it
 * reaches only 30000 units from that origin on each side. Area owns one region per object and
 * reads it two ways: Bounds gives absolute coordinates, Relative gives the raw box with the origin
 * still subtracted. The tests place rectangles, move the origin and combine regions, then compare
 * both views. The origin is set before the rectangle when the place lies far out, because parts
 * beyond the current window are dropped.
 */
#include "pixels/OffsetRegion.h"

#include <gtest/gtest.h>

#include "tests/support/FailureTesting.h"
#include "toolbox/PortRegion.h"

namespace {

// An offset region freed when the test ends.
class Area {
 public:
  Area() : region_(NewOffsetRegion()) {}
  ~Area() { region_->Free(); }
  // Copying is barred because two Areas would hold the same pointer and each destructor would free
  // it.
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
  TOffsetRegion* operator->() const { return region_; }
  TOffsetRegion& operator*() const { return *region_; }
  LongRect Bounds() const {
    LongRect bounds;
    region_->GetBounds(bounds);
    return bounds;
  }
  LongRect Relative() const { return LongRect::FromShortRect(region_->Region()->box); }

 private:
  TOffsetRegion* region_;
};

TEST(OffsetRegion, NewRegionIsEmptyAtTheOrigin) {
  Area area;
  EXPECT_TRUE(area->IsEmpty());
  EXPECT_TRUE(area->IsRectangular());
  EXPECT_EQ(area->Origin(), (LongPoint{0, 0}));
}

TEST(OffsetRegion, RectanglesKeepWithinTheWindow) {
  Area area;
  area->SetRect({0, 0, 40000, 40000});
  EXPECT_EQ(area.Bounds(), (LongRect{0, 0, 30000, 30000}));
  EXPECT_TRUE(area->IsRectangular());

  area->SetOrigin({100000, 200000});
  area->SetRect({100010, 199990, 100020, 200005});
  // Stored edges are the absolute ones less the origin: 100010 - 100000 = 10 and 199990 - 200000 =
  // -10.
  EXPECT_EQ(area.Relative(), (LongRect{10, -10, 20, 5}));
  EXPECT_EQ(area.Bounds(), (LongRect{100010, 199990, 100020, 200005}));
  area->SetRect({0, 0, 10, 10});  // far outside the window
  EXPECT_TRUE(area->IsEmpty());
}

TEST(OffsetRegion, MovingTheOrigin) {
  Area area;
  area->SetRect({0, 0, 100, 100});
  area->SetOrigin({70000, 0});
  EXPECT_TRUE(area->IsEmpty());  // no part lies within both windows

  Area kept;
  kept->SetRect({0, 0, 100, 100});
  kept->SetOrigin({20000, 0});
  EXPECT_EQ(kept.Relative(), (LongRect{-20000, 0, -19900, 100}));
  EXPECT_EQ(kept.Bounds(), (LongRect{0, 0, 100, 100}));

  // Two moves keep the position as one move does, moved in steps of 30,000.
  Area once, twice;
  once->SetRect({10000, -5000, 10050, 5000});
  twice->SetRect({10000, -5000, 10050, 5000});
  once->SetOrigin({35000, -20000});
  // The detour puts the rows at 25000 to 25050 relative to the origin, still inside the window, so
  // nothing is cut before the second move.
  twice->SetOrigin({-15000, 10000});
  twice->SetOrigin({35000, -20000});
  EXPECT_EQ(once.Bounds(), (LongRect{10000, -5000, 10050, 5000}));
  EXPECT_EQ(twice.Bounds(), once.Bounds());
  EXPECT_EQ(twice.Relative(), (LongRect{-25000, 15000, -24950, 25000}));
}

TEST(OffsetRegion, CombiningAreas) {
  Area area;
  area->SetRect({0, 0, 100, 100});
  area->UnionRect({50, 50, 200, 200});
  EXPECT_FALSE(area->IsRectangular());
  EXPECT_EQ(area.Bounds(), (LongRect{0, 0, 200, 200}));
  area->DiffRect({0, 0, 100, 100});
  // The square taken away covers only the corner from 50 to 100, so the bounds stay put and the
  // point at 60, 60 has to prove the hole.
  EXPECT_EQ(area.Bounds(), (LongRect{50, 50, 200, 200}));
  EXPECT_FALSE(IsPointInPortRegion(ShortPoint{60, 60}.Packed(), area->Region()));

  // Another region at another origin, united and taken away again.
  Area other;
  other->SetOrigin({1000, 1000});
  other->SetRect({900, 900, 1100, 1100});
  area->UnionOffsetRegion(*other);
  // The union gives the area the other region's origin, while its absolute position stays the
  // same.
  EXPECT_EQ(area->Origin(), (LongPoint{1000, 1000}));
  EXPECT_EQ(area.Bounds(), (LongRect{50, 50, 1100, 1100}));
  area->DiffOffsetRegion(*other);
  EXPECT_EQ(area.Bounds(), (LongRect{50, 50, 200, 200}));

  // A region by itself leaves nothing.
  other->DiffOffsetRegion(*other);
  EXPECT_TRUE(other->IsEmpty());

  // Same-origin regions; one reaching past the window is clipped to it.
  PortRegion* wide = NewPortRegionOrFail();
  SetPortRegionToRect(wide, {-800, -32000, -700, 32000});
  area->UnionRegion(wide);
  // Port regions are read relative to the origin at 1000: rows 50 to 200 are stored as -950 to
  // -800, and the strip extends them to -700.
  EXPECT_EQ(area.Relative(), (LongRect{-950, -30000, -700, 30000}));
  SetPortRegionToRect(wide, {-960, -960, -850, -850});
  area->SectRegion(wide);
  EXPECT_EQ(area.Bounds(), (LongRect{50, 50, 150, 150}));
  area->DiffRegion(wide);
  EXPECT_TRUE(area->IsEmpty());
  DisposePortRegion(wide);
}

TEST(OffsetRegion, PartsInsideRectangles) {
  Area area;
  area->SetOrigin({-500, 500});
  area->SetRect({0, 0, 100, 100});
  area->UnionRect({200, 200, 300, 300});

  LongRect rect{50, 50, 250, 250};
  area->BoundsInRect(rect);
  // The two parts meet the rectangle at 50 to 100 and 200 to 250, so their joint bounds equal the
  // rectangle passed in.
  EXPECT_EQ(rect, (LongRect{50, 50, 250, 250}));
  rect = {0, 150, 150, 190};  // misses both parts
  area->BoundsInRect(rect);
  EXPECT_TRUE(rect.IsEmpty());

  PortRegion* out = NewPortRegionOrFail();
  area->SectRectInto({90, 90, 210, 210}, out);
  // The result is relative too, so the origin is added back before comparing.
  EXPECT_EQ(LongRect::FromShortRect(out->box).OffsetCopy(area->Origin()), (LongRect{90, 90, 210, 210}));
  area->SectRectInto({90000, 0, 90001, 1}, out);
  EXPECT_TRUE(IsPortRegionEmpty(out));
  DisposePortRegion(out);

  // A copy holds a region of its own.
  TBaseObject* copy = area->Clone();
  area->SetEmpty();
  LongRect copied;
  static_cast<TOffsetRegion*>(copy)->GetBounds(copied);
  EXPECT_EQ(copied, (LongRect{0, 0, 300, 300}));
  copy->Free();
}

}  // namespace
