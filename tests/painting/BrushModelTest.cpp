// The brush model: tip geometry, spacing, the thumbnail's reduced display,
// validation and the brush records, the dab masks and their sub-pixel
// copies, sub-pixel wishes of sampled brushes and the cursor fit.
#include <gtest/gtest.h>

#include <cmath>

#include "painting/SampledBrush.h"
#include "pixels/PaintingSuite.h"
#include "tests/painting/PaintingFixture.h"

namespace {

// Checks computed and sampled brushes through their numbers, their stored records and the mask
// bytes they render. Small helpers build a brush, write a record field by field or make a striped
// sample plane, and the tests compare the outcome with tabled values or with relations between
// pixels. The mask tests share the current paint buffer: RenderDabMasks sets it up, BufferPlane
// points into it, and ReleaseDabBuffer comes after the last read. Refusals are caught as error
// codes, so one table can mix good and bad input.
class BrushModelTest : public PaintingTest {
 protected:
  // The parameters are ordered by how often a test varies them, not in Init's order, which puts
  // spacing first and hardness after angle. EXPECT is used because gtest's ASSERT macros need a
  // function returning void; a failing Init is reported and the brush is still returned.
  static std::unique_ptr<TComputedBrush> Brush(int16_t diameter, int16_t hardness, int16_t roundness = 100,
                                               int16_t angle = 0, int16_t spacing = 25) {
    auto brush = std::make_unique<TComputedBrush>();
    EXPECT_FALSE(CatchAnyFailure([&] { brush->Init(spacing, diameter, roundness, angle, hardness, 29); }).raised);
    return brush;
  }
  // A record of a computed brush with the numbers given.
  static void WriteComputed(TStreamWriter& w, int16_t spacing, int16_t diameter, int16_t roundness, int16_t angle,
                            int16_t hardness) {
    w.WriteLong(7);
    w.WriteShort(spacing);
    // The order in the record is diameter, roundness, angle, hardness; it must match what
    // TComputedBrush::Read takes, not the order of the Brush helper's parameters.
    for (int16_t v : {diameter, roundness, angle, hardness}) w.WriteShort(v);
  }
  static PlaneRef Sample(int32_t rows, int32_t columns) {
    PlaneRef plane;
    EXPECT_FALSE(CatchAnyFailure([&] { plane = NewTiledPlane({0, 0, rows, columns}, 8); }).raised);
    // Each row has one value of its own, so a row read from the wrong place shows up: rows 0, 1
    // and 2 hold 0, 37 and 74, and row 7 wraps to 259 - 256 = 3.
    for (int32_t y = 0; y < rows; ++y) plane->FillRect({y, 0, y + 1, columns}, uint8_t(y * 37 % 256));
    return plane;
  }
  // The planes of the buffer the brush registered.
  static const uint8_t* BufferPlane(int plane) {
    const PaintScratchBuffer& b = CurrentPaintBuffer();
    // Planes lie one after another, planeSize bytes apart; the product is widened to 64 bits
    // before it is added to the base.
    return b.base + int64_t(plane) * b.planeSize;
  }
};

TEST_F(BrushModelTest, TipGeometryFollowsDiameterRoundnessAndHardness) {
  struct Case {
    int16_t diameter, hardness, roundness;
    bool soft;
    int32_t R, r;
    uint16_t W;
  } cases[] = {
      // Diameter 1 is two quarter pixels whatever the hardness; the short
      // radius is raised to 6 and then held at R.
      {1, 100, 100, false, 2, 2, 65535},
      {1, 0, 100, true, 2, 2, 65535},
      // Diameter 2 soft: m = 0, f = 3.3, R = round(8.25) = 8.
      {2, 0, 100, true, 8, 8, 65535},
      // Roundness 0 still gives a short radius of 6 quarter pixels.
      {20, 100, 0, false, 40, 6, 655360 / 40},
      // Hardness 100 on a large brush: W = 655360 / R; hardness 0: 65535.
      {100, 100, 100, false, 200, 200, 655360 / 200},
      {100, 0, 100, true, 330, 330, 65535},
  };
  for (const Case& c : cases) {
    // Radii are in quarter pixels, so a hard brush of 20 pixels has R = 20 * 4 / 2 = 40 and W =
    // 655360 / 40 = 16384. For R = 2 the quotient would be 327680, more than 16 bits hold, and
    // 65535 is expected instead.
    const TipGeometry tip = Brush(c.diameter, c.hardness, c.roundness)->ComputeTipGeometry(c.soft);
    EXPECT_EQ(tip.longRadius, c.R) << c.diameter;
    EXPECT_EQ(tip.shortRadius, c.r) << c.diameter;
    EXPECT_EQ(tip.edgeWidth, c.W) << c.diameter;
  }
}

TEST_F(BrushModelTest, AngleNinetyTurnsAFlatTipAndLeavesARoundOne) {
  auto extents = [](int16_t roundness, int16_t angle) {
    return TipExtents(Brush(20, 100, roundness, angle)->ComputeTipGeometry(false));
  };
  EXPECT_EQ(extents(100, 0), extents(100, 90));
  // At angle 0 the short radius runs vertically, so the flat tip is wider than high; a quarter
  // turn must swap the two extents exactly.
  const LongPoint flat = extents(30, 0), turned = extents(30, 90);
  EXPECT_EQ(flat.v, turned.h);
  EXPECT_EQ(flat.h, turned.v);
  EXPECT_LT(flat.v, flat.h);
}

TEST_F(BrushModelTest, SpacingStepIsRoundedUpInQuarterPixels) {
  // Ten pixels are 40 quarter pixels, and 25 percent of them is 10.
  EXPECT_EQ(Brush(10, 100)->GetSpacingStep(), 10);
  EXPECT_EQ(Brush(10, 100, 100, 0, 1)->GetSpacingStep(), 1);  // (10 + 24) / 25
  // A negative spacing yields no step at all, rather than the step of its absolute value.
  EXPECT_EQ(Brush(10, 100, 100, 0, -25)->GetSpacingStep(), 0);
  // Roundness 50 halves the step from 10 to 5, so the step follows the short side of the tip and
  // not the diameter alone.
  EXPECT_EQ(Brush(10, 100, 50)->GetSpacingStep(), 5);
}

TEST_F(BrushModelTest, ABrushTooLargeForItsCellShowsSeventeenAndKeepsItsDiameter) {
  auto large = Brush(40, 100);
  EXPECT_TRUE(large->ShownReduced());
  EXPECT_EQ(large->Diameter(), 40);
  EXPECT_EQ(large->Thumbnail().width, 19);
  // The reduced display touches only the images; Diameter still answers the real 40.
  EXPECT_EQ(large->Outline().width, 17);
  auto small = Brush(13, 100);
  EXPECT_FALSE(small->ShownReduced());
  EXPECT_EQ(small->Outline().width, 13);
  // The outline's bits are set outside the shape: the corner is set, the centre clear.
  const BrushImage& o = small->Outline();
  // Bits run from the highest down, so 0x80 is the leftmost pixel of a row. The centre of 13
  // pixels is row 6, column 6, which is bit 0x80 >> 6 of that row's first byte.
  EXPECT_NE(o.pixels[0] & 0x80, 0);
  EXPECT_EQ(o.pixels[size_t(6 * o.rowBytes)] & (0x80 >> 6), 0);
}

TEST_F(BrushModelTest, RecordsValidateSpacingAndNumbersAndRoundTrip) {
  struct Case {
    // The rows probe the limits from both sides: spacing passes up to 999 either way, while
    // diameter 0 or 1000, roundness 101, angle 181 and hardness -1 are refused. A stored spacing
    // of 0 is read as -25.
    int16_t spacing, diameter, roundness, angle, hardness;
    ErrorCode error;
    int16_t spacingRead;
  } cases[] = {
      {0, 10, 100, 0, 100, 0, -25},  {-999, 10, 100, 0, 100, 0, -999}, {999, 10, 100, 0, 100, 0, 999},
      {1000, 10, 100, 0, 100, kBrushSettingOutOfRange, 0}, {-1000, 10, 100, 0, 100, kBrushSettingOutOfRange, 0}, {25, 0, 100, 0, 100, kBrushSettingOutOfRange, 0},
      {25, 1000, 100, 0, 100, kBrushSettingOutOfRange, 0}, {25, 10, 101, 0, 100, kBrushSettingOutOfRange, 0},  {25, 10, 100, 181, 100, kBrushSettingOutOfRange, 0},
      {25, 10, 100, -180, 0, 0, 25},     {25, 10, 100, 0, -1, kBrushSettingOutOfRange, 0},
  };
  for (const Case& c : cases) {
    TComputedBrush brush;
    const CaughtFailure caught =
        RoundTrip([&](TStreamWriter& w) { WriteComputed(w, c.spacing, c.diameter, c.roundness, c.angle, c.hardness); },
                  [&](TStreamReader& r) { brush.Read(r); });
    EXPECT_EQ(caught.error, c.error) << c.spacing << " " << c.diameter;
    // A refused record leaves nothing to compare, so spacingRead is a mere filler in those rows.
    if (c.error != 0) continue;
    EXPECT_EQ(brush.Spacing(), c.spacingRead);
    // What was read writes the same record again.
    TComputedBrush again;
    EXPECT_FALSE(RoundTrip([&](TStreamWriter& w) { brush.Write(w); }, [&](TStreamReader& r) { again.Read(r); }).raised);
    // Compared with the brush that was read, not with the table's input, because a spacing of 0
    // has already become -25 by then.
    EXPECT_EQ(again.Spacing(), brush.Spacing());
    EXPECT_EQ(again.Angle(), c.angle);
    EXPECT_EQ(again.Hardness(), c.hardness);
    EXPECT_EQ(again.Diameter(), c.diameter);
  }
}

TEST_F(BrushModelTest, SampledBrushesRoundTripAndRefuseUnusableRectangles) {
  auto brush = NewSampledBrush(Sample(10, 30));
  TSampledBrush copy;
  ASSERT_FALSE(RoundTrip([&](TStreamWriter& w) { brush->Write(w); }, [&](TStreamReader& r) { copy.Read(r); }).raised);
  EXPECT_EQ(copy.Sample()->Bounds(), brush->Sample()->Bounds());
  EXPECT_TRUE(copy.AntiAliased());
  // Column 29 is the last one, so a plane cut short or read with a wrong row length would differ
  // here.
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(copy.Sample()->GetPixel(y, 29), brush->Sample()->GetPixel(y, 29));
  // An empty rectangle and one too large to allocate are refused before a plane is made.
  for (ShortRect rect : {ShortRect{5, 5, 5, 9}, ShortRect{0, 0, 30000, 30000}}) {
    TSampledBrush bad;
    const CaughtFailure caught = RoundTrip(
        [&](TStreamWriter& w) {
          // The record stops after the rectangle, without pixel data, so the expected error has to
          // come from the rectangle itself. The first one has no rows (5 to 5); the second would
          // need 900 million pixels.
          w.WriteLong(1);
          w.WriteShort(25);
          w.WriteBoolean(1);
          w.WriteRect(rect);
        },
        [&](TStreamReader& r) { bad.Read(r); });
    EXPECT_EQ(caught.error, kBrushSettingOutOfRange);
  }
}

TEST_F(BrushModelTest, SampledBrushesWantSubPixelPlacementOnlyWhenSmallAndAntiAliased) {
  EXPECT_TRUE(NewSampledBrush(Sample(10, 30))->WantsSubPixel());
  // The limit is 32 pixels and holds for each side separately: 33 columns or 33 rows are enough to
  // lose sub-pixel placement, while 32 x 32 still has it.
  EXPECT_FALSE(NewSampledBrush(Sample(10, 33))->WantsSubPixel());
  EXPECT_FALSE(NewSampledBrush(Sample(33, 10))->WantsSubPixel());
  EXPECT_TRUE(NewSampledBrush(Sample(32, 32))->WantsSubPixel());
  TSampledBrush plain;
  EXPECT_FALSE(CatchAnyFailure([&] { plain.Init(Sample(32, 32), false); }).raised);
  EXPECT_FALSE(plain.WantsSubPixel());
}

TEST_F(BrushModelTest, TheHardMaskOfAnOddDiameterIsSymmetric) {
  for (int16_t diameter : {3, 9, 15}) {
    auto brush = Brush(diameter, 100);
    LongRect rect;
    ASSERT_FALSE(CatchAnyFailure([&] { rect = brush->RenderDabMasks(false, false, 1, {}); }).raised);
    ASSERT_EQ(RectRows(rect), diameter);
    ASSERT_EQ(RectColumns(rect), diameter);
    // The rectangle is placed around the origin, so the middle pixel of an odd diameter lies at 0:
    // a diameter of 9 starts at -4 and ends with row 4.
    EXPECT_EQ(rect.top, -(diameter / 2));
    const uint8_t* mask = BufferPlane(0);
    const int32_t stride = CurrentPaintBuffer().stride;
    for (int y = 0; y < diameter; ++y)
      for (int x = 0; x < diameter; ++x) {
        const uint8_t m = mask[y * stride + x];
        // Mirroring left to right, top to bottom and across the diagonal together covers the
        // symmetries of a pixel circle. Rows are stepped by the buffer's stride, which need not
        // equal the diameter.
        EXPECT_EQ(m, mask[y * stride + diameter - 1 - x]) << diameter << " " << y << "," << x;
        EXPECT_EQ(m, mask[(diameter - 1 - y) * stride + x]) << diameter << " " << y << "," << x;
        EXPECT_EQ(m, mask[x * stride + y]) << diameter;
      }
    EXPECT_EQ(mask[(diameter / 2) * stride + diameter / 2], 255);
    brush->ReleaseDabBuffer();
  }
}

TEST_F(BrushModelTest, TheSixteenSubPixelPlanesFollowFromPlaneFive) {
  auto brush = Brush(11, 40);
  LongRect rect;
  ASSERT_FALSE(CatchAnyFailure([&] { rect = brush->RenderDabMasks(true, true, 16, {}); }).raised);
  const int rows = RectRows(rect), columns = RectColumns(rect);
  const int32_t stride = CurrentPaintBuffer().stride;
  auto at = [&](int plane, int y, int x) { return int(BufferPlane(plane)[y * stride + x]); };
  // Each copy lies between the exact weighted mean and the mean plus the
  // largest noise the rounding may add.
  auto expectMix = [&](int got, int a, int b, int weightA, int divisor, const char* what) {
    // For a = 100, b = 201 and weight 3 of 4 the sum is 501, so 125 and 126 are both accepted: the
    // quotient rounded down and rounded up.
    const int sum = weightA * a + (divisor - weightA) * b;
    EXPECT_GE(got, sum / divisor) << what;
    EXPECT_LE(got, (sum + divisor - 1) / divisor) << what;
  };
  for (int y = 1; y + 1 < rows; ++y)
    for (int x = 0; x + 1 < columns; ++x) {
      // Plane 5 is the unshifted tip, with 4 a quarter pixel to the left, 6 a quarter and 7 a half
      // to the right. With p = 100 and q = 200 they hold 125, 175 and 150.
      const int p = at(5, y, x), q = at(5, y, x + 1);
      expectMix(at(4, y, x), p, q, 3, 4, "plane 4");
      expectMix(at(6, y, x + 1), p, q, 1, 4, "plane 6");
      expectMix(at(7, y, x + 1), p, q, 1, 2, "plane 7");
    }
  // The vertical copies are checked against the actual bytes of planes 4 to 7, not against plane
  // 5, so one rounding step is all the tolerance needed. Sources 4 to 7 lead to planes 0 to 3, 8
  // to 11 and 12 to 15, which completes the sixteen.
  for (int source = 4; source <= 7; ++source)
    for (int y = 0; y + 1 < rows; ++y)
      for (int x = 0; x < columns; ++x) {
        const int p = at(source, y, x), q = at(source, y + 1, x);
        expectMix(at(source - 4, y, x), p, q, 3, 4, "quarter up");
        expectMix(at(source + 4, y + 1, x), p, q, 1, 4, "quarter down");
        expectMix(at(source + 8, y + 1, x), p, q, 1, 2, "half down");
      }
  // The centre of plane 5 is the full tip.
  EXPECT_EQ(at(5, rows / 2, columns / 2), 255);
  brush->ReleaseDabBuffer();
}

TEST_F(BrushModelTest, TheCursorFitCountsTheZoomAndNeverDividesByZero) {
  struct Case {
    int16_t diameter, zoom;
    bool fits;
  } cases[] = {
      {100, 1, true}, {100, 0, true}, {100, 2, true}, {100, 3, false}, {300, -2, true},
      {600, -2, false}, {257, 1, false}, {999, -4, true}, {999, -1, false},
  };
  // A positive zoom multiplies the diameter and a negative one divides it: 100 at 2 is 200 and
  // fits, 100 at 3 is 300 and does not, 999 at -4 is about 250 and fits. The limit lies below 257.
  for (const Case& c : cases) EXPECT_EQ(Brush(c.diameter, 100)->FitsCursor(c.zoom), c.fits) << c.diameter << " " << c.zoom;
}

TEST_F(BrushModelTest, TheListFindsTheNextLargerIdOrTheLast) {
  TBrushList list;
  for (int32_t id : {2, 5, 9}) {
    auto brush = Brush(5, 100);
    brush->SetId(id);
    // The id is set first because the move hands the brush to the list and leaves the local
    // pointer empty.
    list.Append(std::move(brush));
  }
  EXPECT_EQ(list.FindBrush(7, false)->Id(), 9);
  EXPECT_EQ(list.FindBrush(20, false)->Id(), 9);
  EXPECT_EQ(list.FindBrush(7, true), nullptr);
  EXPECT_EQ(list.FindBrush(5, true)->Id(), 5);
  // An id of -1 finds nothing even in the inexact search, although every id in the list is larger.
  EXPECT_EQ(list.FindBrushIndex(-1, false), -1);
  AddDefaultBrushes(&list);
  // Three brushes were there already, so the defaults add 16 and do not replace them.
  EXPECT_EQ(list.Count(), 19);
}

}  // namespace
