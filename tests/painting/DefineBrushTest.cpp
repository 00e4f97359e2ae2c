// Define Brush from a selection (white gives nothing, a sample wider than a
// brush may be is refused, dark pixels paint) and the brush cursor's image
// (small brushes sit in a marked box, large ones give none).
#include <gtest/gtest.h>

#include "painting/BrushTip.h"
#include "painting/BrushCursor.h"
#include "painting/DefineBrush.h"
#include "painting/SampledBrush.h"
#include "tests/imagedata/PlainGreyConversion.h"
#include "tests/painting/PaintingFixture.h"

namespace {

class DefineBrushTest : public PaintingTest {
 protected:
  void SetUp() override {
    PaintingTest::SetUp();
    UsePlainGreyConversion();
  }
  TRasterView* WhiteView(int32_t height, int32_t width) {
    TImageDocument* document = Document(height, width, false);
    for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillAll(255);
    return ViewOn(document, FirstChannelsMask(3));
  }
  static void Select(TImageDocument* document, const LongRect& rect) {
    PlaneRef plane = Plane(rect);
    plane->FillAll(255);
    document->SetSelection(plane);
  }
  static ErrorCode Define(TRasterView* view, std::unique_ptr<TSampledBrush>& brush) {
    const CaughtFailure caught = CatchAnyFailure([&] { brush = MakeBrushFromSelection(view); });
    return caught.raised ? caught.error : ErrorCode(0);
  }
};

TEST_F(DefineBrushTest, WhiteGivesNothingTooWideIsRefusedAndDarkPixelsPaint) {
  std::unique_ptr<TSampledBrush> brush;
  TRasterView* white = WhiteView(40, 40);
  Select(white->Document(), {5, 5, 30, 30});
  EXPECT_EQ(Define(white, brush), kEmptyBrushSample);

  TRasterView* wide = WhiteView(20, 1200);
  for (int16_t c = 0; c < 3; ++c) wide->Document()->GetChannelRef(c)->FillRect({5, 10, 8, 1110}, 0);
  Select(wide->Document(), {0, 0, 20, 1200});
  EXPECT_EQ(Define(wide, brush), kBrushSampleTooLarge);

  // A dark block inside the selection: the brush is the block, full paint.
  TRasterView* view = WhiteView(40, 40);
  for (int16_t c = 0; c < 3; ++c) view->Document()->GetChannelRef(c)->FillRect({10, 12, 16, 21}, 0);
  Select(view->Document(), {2, 2, 38, 38});
  ASSERT_EQ(Define(view, brush), 0);
  EXPECT_EQ(brush->Sample()->Bounds(), (LongRect{0, 0, 6, 9}));
  EXPECT_EQ(brush->Sample()->GetPixel(3, 4), 255);
  // Pixels outside the selection do not paint.
  Select(view->Document(), {2, 2, 13, 15});
  ASSERT_EQ(Define(view, brush), 0);
  EXPECT_EQ(brush->Sample()->Bounds(), (LongRect{0, 0, 3, 3}));
}

TEST_F(DefineBrushTest, SmallBrushCursorsSitInAMarkedBoxAndLargeOnesGiveNone) {
  // A 2-pixel brush: a 16 x 16 box with marks two pixels long; a 1-pixel
  // one: 15 x 15 (odd sides), marks of one pixel.
  struct Case {
    int16_t diameter;
    int32_t side;
  };
  for (const Case& c : {Case{2, 16}, Case{1, 15}}) {
    auto brush = NewComputedBrush(c.diameter, 100);
    const BrushCursorBits small = BuildBrushCursor(*brush, false, 1);
    ASSERT_FALSE(small.Empty());
    const LongRect& b = small.bounds;
    EXPECT_EQ(RectRows(b), c.side);
    EXPECT_EQ(RectColumns(b), c.side);
    const bool two = c.side == 16;
    EXPECT_TRUE(small.At(b.top, b.left + 7));
    EXPECT_EQ(small.At(b.bottom - 1, b.left + 8), two);
    EXPECT_TRUE(small.At(b.top + 7, b.left));
    EXPECT_EQ(small.At(b.top + 8, b.right - 1), two);
    EXPECT_FALSE(small.At(b.top, b.left));
    EXPECT_FALSE(small.At(b.bottom - 1, b.right - 1));
    // The brush in the middle, around its centre.
    int set = 0;
    for (int32_t v = b.top + 2; v < b.bottom - 2; ++v)
      for (int32_t h = b.left + 2; h < b.right - 2; ++h) set += small.At(v, h) ? 1 : 0;
    EXPECT_EQ(set, c.diameter * c.diameter) << c.diameter;
  }

  auto large = NewComputedBrush(45, 0);
  const BrushCursorBits shape = BuildBrushCursor(*large, false, 1);
  ASSERT_FALSE(shape.Empty());
  EXPECT_GE(RectColumns(shape.bounds), 40);
  EXPECT_TRUE(BuildBrushCursor(*large, false, 8).Empty());  // 360 screen pixels
  EXPECT_EQ(large->GetSize(), 45);
}

}  // namespace
