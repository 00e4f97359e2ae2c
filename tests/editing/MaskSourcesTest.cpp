// Mask sources: a shape's bounds and mask, a feathered request refused while
// no feather pass is there and grown by its margin when one is, and drawn
// content reduced from a supersampled 1-bit port to coverage.
#include <gtest/gtest.h>

#include "tests/imagedata/PlaneTestSupport.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "editing/MaskSources.h"
#include "editing/SelectionShapes.h"

namespace {

class MaskSourcesTest : public PlaneTest {
 protected:
  void TearDown() override {
    GetFeatherService() = FeatherService{};
    PlaneTest::TearDown();
  }
  // A feather pass that spreads nothing and reaches `margin` pixels: it
  // copies the sharp mask where it lies and leaves 0 elsewhere.
  static void FakeFeather(int32_t margin) {
    FeatherService& feather = GetFeatherService();
    feather.kernelMargin = [margin](Fixed) { return margin; };
    feather.blur = [](const PlaneRef& source, const PlaneRef& destination, const LongRect& rect, Fixed) {
      destination->FillRect(rect, 0);
      source->CopyOverlapTo(destination, rect, false);
    };
  }
};

TEST_F(MaskSourcesTest, ShapesGiveTheirBoundsAndMask) {
  const ShapeRef square = NewRectShape(LongRectToSubpixel({4, 5, 9, 12}));
  MaskSourceRef source;
  ASSERT_FALSE(CatchAnyFailure([&] { source = NewShapeMaskSource(square, false, 0); }).raised);
  LongRect bounds;
  source->GetMaskBounds(bounds);
  EXPECT_EQ(bounds, (LongRect{4, 5, 9, 12}));
  PlaneRef plane = Plane({0, 0, 16, 16});
  plane->FillAll(77);
  ASSERT_FALSE(CatchAnyFailure([&] { source->RenderMaskInto(plane); }).raised);
  EXPECT_EQ(plane->GetPixel(4, 5), 255);
  EXPECT_EQ(plane->GetPixel(3, 5), 0) << "the plane is cleared first";
}

TEST_F(MaskSourcesTest, AFeatheredRequestIsRefusedUntilAFeatherPassIsThere) {
  const ShapeRef square = NewRectShape(LongRectToSubpixel({10, 10, 20, 20}));
  const CaughtFailure refused = CatchAnyFailure([&] { NewShapeMaskSource(square, true, 3 << 16); });
  EXPECT_TRUE(refused.raised);
  EXPECT_EQ(refused.error, kUnimplemented);

  FakeFeather(4);
  MaskSourceRef feathered;
  ASSERT_FALSE(CatchAnyFailure([&] { feathered = NewShapeMaskSource(square, true, 3 << 16); }).raised);
  LongRect bounds;
  feathered->GetMaskBounds(bounds);
  EXPECT_EQ(bounds, (LongRect{6, 6, 24, 24}));
  PlaneRef plane = Plane({0, 0, 30, 30});
  ASSERT_FALSE(CatchAnyFailure([&] { feathered->RenderMaskInto(plane); }).raised);
  LongRect content = plane->Bounds();
  plane->TrimToContent(content, 0);
  EXPECT_TRUE(bounds.ContainsRect(content));

  // An empty shape reports empty bounds and renders 0 whatever the radius.
  MaskSourceRef nothing;
  ASSERT_FALSE(CatchAnyFailure([&] { nothing = NewShapeMaskSource(NewRectShape({}), true, 5 << 16); }).raised);
  nothing->GetMaskBounds(bounds);
  EXPECT_TRUE(bounds.IsEmpty());
  plane->FillAll(9);
  ASSERT_FALSE(CatchAnyFailure([&] { nothing->RenderMaskInto(plane); }).raised);
  EXPECT_TRUE(plane->IsUniform(0, true));
}

// Paints the given port pixels black: (row, column) of the supersampled port.
class TDotsSource final : public TDrawnMaskSource {
 public:
  TDotsSource(int16_t factor, std::vector<ShortRect> dots) : factor_(factor), dots_(std::move(dots)) {}
  void GetMaskBounds(LongRect& rect) const override { rect = {0, 0, 4, 4}; }
  int16_t SupersampleFactor() const override { return factor_; }
  void DrawPiece(const LongRect& piece) const override {
    if (piece.top != 0 || piece.left != 0) return;
    for (const ShortRect& dot : dots_) PaintRectWithForeColor(dot);
  }

 private:
  int16_t factor_;
  std::vector<ShortRect> dots_;
};

TEST_F(MaskSourcesTest, DrawnContentBecomesCoverage) {
  struct Case {
    int16_t factor;
    std::vector<ShortRect> dots;
    uint8_t first, second;  // pixels (0, 0) and (0, 1)
  };
  const Case cases[] = {
      {1, {{0, 0, 1, 1}}, 255, 0},
      // Two black bits of the first 2 x 2 block: (2 + 510) / 4.
      {2, {{0, 0, 1, 2}}, 128, 0},
      {2, {{0, 0, 2, 4}}, 255, 255},
  };
  for (const Case& c : cases) {
    PlaneRef plane = Plane({0, 0, 4, 4});
    TDotsSource source(c.factor, c.dots);
    const CaughtFailure caught = CatchAnyFailure([&] { source.RenderMaskInto(plane); });
    ASSERT_FALSE(caught.raised) << caught.error;
    EXPECT_EQ(plane->GetPixel(0, 0), c.first) << "factor " << c.factor;
    EXPECT_EQ(plane->GetPixel(0, 1), c.second) << "factor " << c.factor;
    EXPECT_EQ(plane->GetPixel(3, 3), 0) << "factor " << c.factor;
  }
}

}  // namespace
