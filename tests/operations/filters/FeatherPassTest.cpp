// The feather of a shape's mask through the convolution cell: bounds grown
// by the kernel's margin, a soft edge that stays inside them, and the same
// pixels whatever part of the shape a destination plane covers.
#include <gtest/gtest.h>

#include "operations/filters/ImageServices.h"
#include "tests/operations/filters/FilterTestSupport.h"
#include "editing/MaskSources.h"
#include "editing/SelectionShapes.h"

namespace {

class FeatherPassTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    InstallFeatherPass();
  }
  void TearDown() override {
    GetFeatherService() = FeatherService{};
    FilterTest::TearDown();
  }
  static PlaneRef Rendered(const MaskSourceRef& source, const LongRect& rect) {
    PlaneRef plane = Plane(rect);
    const CaughtFailure caught = CatchAnyFailure([&] { source->RenderMaskInto(plane); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return plane;
  }
};

TEST_F(FeatherPassTest, AFeatheredRectangleIsSoftAndStaysInsideItsBounds) {
  const LongRect square{40, 50, 80, 100};
  // Deviation 1.5 runs the direct kernel, 6 the box cascade.
  for (const Fixed radius : {Fixed(0x18000), Fixed(6 << 16)}) {
    SCOPED_TRACE(radius);
    MaskSourceRef source;
    ASSERT_FALSE(CatchAnyFailure([&] { source = NewShapeMaskSource(NewRectShape(LongRectToSubpixel(square)), true,
                                                                   radius); })
                     .raised);
    const int32_t margin = CallKernelSizeService(radius, true);
    ASSERT_GT(margin, 0);
    LongRect bounds;
    source->GetMaskBounds(bounds);
    LongRect grown = square;
    grown.Inset(-margin, -margin);
    EXPECT_EQ(bounds, grown);

    const PlaneRef whole = Rendered(source, {0, 0, 128, 160});
    LongRect content = whole->Bounds();
    whole->TrimToContent(content, 0);
    EXPECT_FALSE(content.IsEmpty());
    EXPECT_TRUE(bounds.ContainsRect(content)) << "nothing beyond the margin";
    EXPECT_EQ(whole->GetPixel(60, 75), 255) << "the middle stays selected";
    const uint8_t inner = whole->GetPixel(60, 50), outer = whole->GetPixel(60, 49);
    EXPECT_GT(inner, 64);
    EXPECT_LT(inner, 255);
    EXPECT_GT(outer, 0);
    EXPECT_LT(outer, 192);
    EXPECT_LE(outer, inner);
    EXPECT_EQ(whole->GetPixel(60, 50), whole->GetPixel(60, 99)) << "left and right edges alike";

    // A plane over only a corner of the shape gets the same pixels: the sharp
    // mask is rendered as far as the feather can carry it into the plane.
    const LongRect corner{30, 40, 52, 61};
    const PlaneRef part = Rendered(source, corner);
    int differing = 0;
    for (int32_t v = corner.top; v < corner.bottom; ++v)
      for (int32_t h = corner.left; h < corner.right; ++h) differing += part->GetPixel(v, h) != whole->GetPixel(v, h);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
