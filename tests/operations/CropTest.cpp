// Cropping: the crop box's geometry (turned by at most 45 degrees, shrunk
// and moved to fit the image, resized about the opposite corner), the
// output size and resolution the target size asks for, and the crop
// command on a document with undo of the pixels and the resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "imagedata/document/ImageDocument.h"
#include "operations/CropBox.h"
#include "operations/CropCommand.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Rectangles are top, left, bottom, right: the image is 300 high and 400 wide.
const LongRect kImage{0, 0, 300, 400};

TEST(CropBoxTest, TheAngleStopsAt45DegreesAndALargeBoxShrinksToFit) {
  struct Case {
    double angle, width, height;
    double wantAngle;
    bool shrinks;
  };
  // Pi / 4 is about 0.785, so 1.2 and -2.0 are held there, while 2 pi + 0.1 first loses its full
  // turn. At angle 0.5 the 390 x 290 box would span about 481 x 441, and the 1000 wide box needs
  // no turn to be too large.
  for (const Case& c : {Case{0.3, 100, 80, 0.3, false}, Case{1.2, 100, 80, kPi / 4, false},
                        Case{-2.0, 100, 80, -kPi / 4, false}, Case{2 * kPi + 0.1, 100, 80, 0.1, false},
                        Case{0.5, 390, 290, 0.5, true}, Case{0, 1000, 100, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.angle << " " << c.width << "x" << c.height);
    // The fields are width, height, angle, then the centre as v and h. This is the middle of the
    // image, so a box that does not fit has to shrink; moving it would not help.
    CropBox box{c.width, c.height, c.angle, 150, 200};
    QuadCorners corners{};
    FitCropBox(box, kImage, corners, true);
    EXPECT_NEAR(box.angle, c.wantAngle, 1e-9);
    // Only the width is compared here; the check of the proportions below covers the height.
    EXPECT_EQ(box.width < c.width, c.shrinks);
    // The corners stay in the image and the box keeps its proportions.
    const LongRect bounds = QuadBounds(corners);
    EXPECT_TRUE(kImage.ContainsRect(bounds)) << bounds.top << " " << bounds.left << " " << bounds.bottom << " "
                                             << bounds.right;
    EXPECT_NEAR(box.width / box.height, c.width / c.height, 1e-9);
    // Opposite sides are equal: a parallelogram.
    EXPECT_EQ(corners[1].v - corners[0].v, corners[2].v - corners[3].v);
    EXPECT_EQ(corners[1].h - corners[0].h, corners[2].h - corners[3].h);
  }
}

TEST(CropBoxTest, ABoxStickingOutMovesBackToTheEdge) {
  CropBox box{100, 50, 0, 20, 380};  // centre near the top-right corner
  QuadCorners corners{};
  // The box covers -5..45 by 330..430. It moves down 5 and left 30 and keeps its size, because it
  // fits once moved.
  FitCropBox(box, kImage, corners, true);
  EXPECT_EQ(corners[0], (LongPoint{0, 300}));
  EXPECT_EQ(corners[2], (LongPoint{50, 400}));
  EXPECT_DOUBLE_EQ(box.centreV, 25);
  EXPECT_DOUBLE_EQ(box.centreH, 350);
}

TEST(CropBoxTest, TheTrackersAdjustTheBox) {
  // This box spans 70..130 vertically and 100..200 horizontally; the expected corners below are
  // these edges.
  const CropBox start{100, 60, 0, 100, 150};
  // Ctrl on a corner moves the centre by the drag (1/32 pixel).
  const CropBox moved = MoveCropBox(start, {32 * 10, -32 * 20});
  EXPECT_DOUBLE_EQ(moved.centreV, 110);
  EXPECT_DOUBLE_EQ(moved.centreH, 130);
  // Alt turns it by the angle the corner swept about the centre; fitting stops it at 45 degrees.
  const LongPoint centre{100 * 32, 150 * 32}, corner{70 * 32, 100 * 32};
  const double startAngle = std::atan2(double(corner.v - centre.v), double(corner.h - centre.h));
  // The drag takes the top-left corner from (-30, -50) to (-230, 150) relative to the centre, a
  // sweep of about 92 degrees. RotateCropBox does not limit the angle, which is why the fit has to
  // follow.
  CropBox turned = RotateCropBox(start, corner, {-32 * 200, 32 * 200}, centre, startAngle);
  EXPECT_GT(turned.angle, kPi / 4);
  QuadCorners corners{};
  FitCropBox(turned, kImage, corners, true);
  EXPECT_NEAR(turned.angle, kPi / 4, 1e-9);
  // Dragging the bottom-right corner grows the box and keeps the top-left corner.
  CropBox bigger = ResizeCropBox(start, kImage, 2, {32 * 10, 32 * 20}, 0);
  // Corner 2 went down 10 and right 20, so the width grows from 100 to 120 and the height from 60
  // to 70.
  EXPECT_DOUBLE_EQ(bigger.width, 120);
  EXPECT_DOUBLE_EQ(bigger.height, 70);
  FitCropBox(bigger, kImage, corners, false);
  EXPECT_EQ(corners[0], (LongPoint{70, 100}));
  // With a fixed ratio of 2 the ratio holds and the opposite corner stays.
  CropBox ratio = ResizeCropBox(start, kImage, 0, {-32 * 40, -32 * 40}, 2.0);
  // Corner 0 is pulled out by 40 both ways, which alone would give 140 x 100; the ratio overrides
  // that, and corner 2 stays at 130, 200.
  EXPECT_DOUBLE_EQ(ratio.width / ratio.height, 2.0);
  FitCropBox(ratio, kImage, corners, false);
  EXPECT_EQ(corners[2], (LongPoint{130, 200}));
}

TEST(CropBoxTest, ACornerDraggedOutsideStopsAtTheImageEdge) {
  const LongPoint corner{290 * 32, 390 * 32};
  // The corner at 290, 390 has only 10 pixels left to each edge, so a drag of 50 is cut to 10.
  // Each direction is limited on its own, in units of 1/32 pixel.
  EXPECT_EQ(ClampCornerOffset(corner, {32 * 50, 32 * 50}, kImage), (LongPoint{32 * 10, 32 * 10}));
  EXPECT_EQ(ClampCornerOffset(corner, {-32 * 500, 0}, kImage), (LongPoint{-290 * 32, 0}));
  EXPECT_EQ(ClampCornerOffset(corner, {32, -32}, kImage), (LongPoint{32, -32}));
}

TEST(CropSizeTest, TheTargetSizeGivesTheOutputSizeAndResolution) {
  // Sizes and resolutions are 16.16 fixed point, so this is 1.0.
  constexpr int32_t kOne = 65536;
  const CropResolution document{72 * kOne, 1};
  // Settings are width, height and resolution, each followed by its unit; for lengths 1 means
  // pixels and 2 inches. Size is height first, and a resolution of -1 is not checked.
  struct Case {
    const char* what;
    CropSettings settings;
    bool fixed;
    CropBox box;
    LongPoint size;
    int32_t resolution;
  };
  // Inches set the resolution from the box: 400 pixels over 4 inches give 100. Pixels set the
  // scale: a width of 200 halves the 400 x 600 box. In the huge case the height follows the uncut
  // width, 50 x 32000 / 100 = 16000, and only then is the width cut to 30000.
  const Case cases[] = {
      {"no fixed size: the box at the document's resolution", {4 * kOne, 2, 6 * kOne, 2, 0, 1}, false,
       {400, 600, 0, 300, 200}, {600, 400}, 72 * kOne},
      {"4 x 6 inches without resolution: 100 per inch", {4 * kOne, 2, 6 * kOne, 2, 0, 1}, true,
       {400, 600, 0, 300, 200}, {600, 400}, 100 * kOne},
      {"only a width in pixels: the height follows the box", {200 * kOne, 1, 0, 2, 0, 1}, true,
       {400, 600, 0, 300, 200}, {300, 200}, 72 * kOne},
      {"only a width in inches: the height follows the box", {2 * kOne, 2, 0, 2, 0, 1}, true,
       {400, 600, 0, 300, 200}, {600, 400}, 200 * kOne},
      {"a resolution alone resamples the box", {0, 2, 0, 2, 144 * kOne, 1}, true, {100, 50, 0, 100, 100},
       {100, 200}, 144 * kOne},
      {"a huge size is cut to 30000", {32000 * kOne, 1, 0, 2, 0, 1}, true, {100, 50, 0, 100, 100},
       {16000, 30000}, 72 * kOne},
      {"an empty box gives no size", {4 * kOne, 2, 6 * kOne, 2, 0, 1}, true, {0, 600, 0, 300, 200}, {0, 0},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LongPoint size;
    CropResolution resolution;
    ComputeCropSizeFor(c.settings, c.fixed, document, c.box, size, resolution);
    EXPECT_EQ(size, c.size);
    if (c.resolution >= 0) {
      EXPECT_EQ(resolution.value, c.resolution);
    }
  }
  EXPECT_DOUBLE_EQ(CropAspectRatioFor({4 * kOne, 2, 6 * kOne, 2, 0, 1}, true, document), 4.0 / 6.0);
  // Without a fixed size the ratio is 0, the value with which ResizeCropBox leaves both sides
  // free.
  EXPECT_DOUBLE_EQ(CropAspectRatioFor({4 * kOne, 2, 6 * kOne, 2, 0, 1}, false, document), 0);
  // Mixed units are compared in pixels: 2 inches at the document's 72 per inch are 144.
  EXPECT_DOUBLE_EQ(CropAspectRatioFor({300 * kOne, 1, 2 * kOne, 2, 0, 1}, true, document), 300.0 / 144.0);
}

class CropCommandTest : public CommandTest {};

TEST_F(CropCommandTest, APixelBoxCropsWithoutResamplingAndUndoBringsBackPixelsAndResolution) {
  TImageDocument* document = Document(60, 80, false);
  for (int16_t c = 0; c < 3; ++c) FillNoise(*document->GetChannelRef(c), uint32_t(c + 5));
  document->SetResolution(72 << 16);
  // These are the 30 rows and 50 columns under the box, read before the crop so that they can be
  // compared afterwards.
  const Samples inside = Rows(*document->GetChannelRef(1), {10, 20, 40, 70});
  const uint64_t before = Digest(document);
  TCropCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // The three points are the top-left, top-right and bottom-left corners; the
                 // fourth follows from them. The output size comes next, then the resolution with
                 // its unit.
                 command = NewCropCommand(document, {10, 20}, {10, 70}, {40, 20}, {30, 50}, {300 << 16, 2});
               }).raised);
  // The box is upright and its 30 x 50 pixels match the output size, so the pixels can be taken
  // over exactly.
  EXPECT_FALSE(command->Resamples());
  ASSERT_EQ(Perform(command), 1);
  EXPECT_EQ(document->BoundsRef(), (LongRect{0, 0, 30, 50}));
  EXPECT_EQ(Rows(*document->GetChannelRef(1)), inside);
  EXPECT_EQ(document->Resolution(), 300 << 16);
  EXPECT_EQ(document->ResolutionUnit(), 2);
  Undo(command);
  EXPECT_EQ(Digest(document), before);
  EXPECT_EQ(document->Resolution(), 72 << 16);
  EXPECT_EQ(document->ResolutionUnit(), 1);
  Redo(command);
  EXPECT_EQ(document->BoundsRef(), (LongRect{0, 0, 30, 50}));
  EXPECT_EQ(document->Resolution(), 300 << 16);
  command->Free();
}

TEST_F(CropCommandTest, ATurnedBoxResamplesItsContentUpright) {
  // A square of 200 in the middle of 0, turned by 30 degrees: the box over
  // it crops to a picture that is 200 inside and 0 only at the very edges.
  TImageDocument* document = Document(200, 200, false);
  CropBox box{60, 60, kPi / 6, 100, 100};
  QuadCorners corners{};
  FitCropBox(box, document->BoundsRef(), corners, true);
  // Paint the turned square itself: every pixel whose centre lies in it.
  Samples square(200 * 200, 0);
  const double cosA = std::cos(box.angle), sinA = std::sin(box.angle);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      // The half moves from a pixel's corner to its centre; the next line turns the offset into
      // the box's own axes, along its width and across it.
      const double dy = y + 0.5 - box.centreV, dx = x + 0.5 - box.centreH;
      const double along = dx * cosA + dy * sinA, across = -dx * sinA + dy * cosA;
      // The square reaches 34 from the centre and the box only 30, so the resampling near the
      // box's edge still finds 200 around it.
      if (std::abs(along) < 34 && std::abs(across) < 34) square[size_t(y * 200 + x)] = 200;
    }
  for (int16_t c = 0; c < 3; ++c) SetRows(*document->GetChannelRef(c), {0, 0, 200, 200}, square);
  TCropCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 command = NewCropCommand(document, corners[0], corners[1], corners[3], {60, 60}, {72 << 16, 1});
               }).raised);
  // The output is 60 x 60 like the box, so the turn alone is what calls for resampling.
  EXPECT_TRUE(command->Resamples());
  ASSERT_EQ(Perform(command), 1);
  ASSERT_EQ(document->BoundsRef(), (LongRect{0, 0, 60, 60}));
  const PlaneRef& plane = document->GetChannelRef(0);
  int dark = 0;
  // A border of 3 pixels is left out and 190 is accepted for 200, which allows for corners rounded
  // to whole pixels.
  for (int32_t y = 3; y < 57; ++y)
    for (int32_t x = 3; x < 57; ++x)
      if (plane->GetPixel(y, x) < 190) ++dark;
  EXPECT_EQ(dark, 0);
  command->Free();
}

TEST_F(CropCommandTest, IndexedImagesCropWithoutInterpolation) {
  TImageDocument* document = Document(40, 40, false, kModeIndexed);
  const PlaneRef& index = document->GetChannelRef(0);
  Samples stripes(40 * 40);
  // Stripes two pixels wide put many edges in the row, and the far apart values 10 and 250 make a
  // blend easy to see.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) stripes[size_t(y * 40 + x)] = uint8_t((x / 2) % 2 == 0 ? 10 : 250);
  SetRows(*index, {0, 0, 40, 40}, stripes);
  TCropCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // Stretching 40 columns to 67 is no whole factor, so output pixels fall between
                 // source columns, where interpolation would mix the two values.
                 command = NewCropCommand(document, {0, 0}, {0, 40}, {40, 0}, {40, 67}, {72 << 16, 1});
               }).raised);
  ASSERT_EQ(Perform(command), 1);
  for (int32_t x = 0; x < 67; ++x) {
    // Pixels here are indexes into a colour table; a mean such as 130 would name an unrelated
    // colour. One row is enough because the stripes are vertical.
    const uint8_t value = document->GetChannelRef(0)->GetPixel(5, x);
    EXPECT_TRUE(value == 10 || value == 250) << x << ": " << int(value);
  }
  command->Free();
}

}  // namespace
