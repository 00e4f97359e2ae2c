// The band filter engine: windows filled beyond the plane as the source
// asks, the routine of each kind over bands and tiles, the plain forms of
// kinds 17 to 19, mattes, and the refusal of a kind that wants too many
// scratch buffers.
#include <gtest/gtest.h>

#include "operations/filters/AreaFilters.h"
#include "operations/filters/ChannelMattes.h"
#include "pixels/FilterRoutines.h"
#include "pixels/FilterSuite.h"
#include "tests/operations/filters/FilterTestSupport.h"

namespace {

// Runs the area and band filter entry points over whole planes and compares each pixel with a
// value worked out independently in the test. A source carries the rule for pixels beyond its
// plane, a destination may carry a matte, and a mask may weigh the result. Planes are built from
// images, filtered inside CatchAnyFailure so that a raised failure is reported by the test, and
// read back as images. Destinations are often filled with a marker value first, which shows where
// the filter wrote.
class BandFilterTest : public FilterTest {};

// The reference for the sharpen kernel: eight times the centre less the four direct neighbours,
// divided by 4 with rounding. On a uniform 100 this gives 800 - 400 + 2 = 402, and 402 >> 2 = 100.
// The clamp to 1020, which is 4 x 255, comes before the shift, so the shift meets no negative
// value and the result fits a byte.
uint8_t Sharpened(const std::function<int(int32_t, int32_t)>& at, int32_t v, int32_t h) {
  const int value = 8 * at(v, h) - at(v - 1, h) - at(v + 1, h) - at(v, h - 1) - at(v, h + 1) + 2;
  return uint8_t(std::clamp(value, 0, 1020) >> 2);
}

TEST_F(BandFilterTest, SharpenReadsBeyondThePlaneAsTheSourceAsks) {
  const Image image = Image::Noise(300, 290, 7);
  const PlaneRef source = PlaneOf(image);
  struct Case {
    const char* what;
    int16_t outside;
    LongRect area;
  };
  const Case cases[] = {
      {"edge pixels repeat, whole plane", kRepeatEdgePixels, {0, 0, 300, 290}},
      {"edge pixels repeat, inner area across tiles", kRepeatEdgePixels, {5, 100, 290, 200}},
      {"a constant outside", 200, {0, 0, 300, 290}},
      {"black outside, bottom right corner", 0, {250, 250, 300, 290}},
  };
  for (const Case& c : cases) {
    const PlaneRef destination = Plane({0, 0, 300, 290});
    // 77 marks pixels that were not written; the comparison below expects it everywhere outside
    // the area.
    destination->FillAll(77);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   RunAreaFilter(Source(source, c.outside), Destination(destination), c.area, kSharpenKind, 1,
                                 PlaneRef());
                 }).raised)
        << c.what;
    // Mirrors the source's rule for the outside. A value of 0 or more is the constant to read
    // there; otherwise image.At gets the coordinate as it is and has to repeat the edge pixel,
    // since the kernel asks for row -1 and column -1.
    const auto at = [&](int32_t v, int32_t h) -> int {
      if (c.outside >= 0 && (v < 0 || h < 0 || v >= image.height || h >= image.width)) return c.outside;
      return image.At(v, h);
    };
    const Image result = ImageOf(destination);
    int wrong = 0;
    for (int32_t v = 0; v < 300; ++v)
      for (int32_t h = 0; h < 290; ++h) {
        const bool inside = c.area.ContainsPoint({v, h});
        // Checks both sides of the area's border: filtered values inside, the marker outside. A
        // filter that writes past its area fails here even if its values are right.
        wrong += result.At(v, h) != (inside ? Sharpened(at, v, h) : 77);
      }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST_F(BandFilterTest, GaussianKindsWithoutNeighbourhoodCopyOrGiveMiddleGrey) {
  const Image image = Image::Noise(140, 150, 3);
  const PlaneRef source = PlaneOf(image);
  for (const int32_t kind : {kGaussianKind, kGaussianHighPassKind, kGaussianUnsharpKind}) {
    const PlaneRef destination = Plane({0, 0, 140, 150});
    ASSERT_FALSE(CatchAnyFailure([&] {
                   RunBandFilter(Source(source), Destination(destination), {0, 0, 140, 150}, kind, ShortRect{},
                                 PlaneRef());
                 }).raised);
    // With an empty neighbourhood the blurred value is the pixel itself. The blur and the unsharp
    // mask then return the source, while the high pass has a difference of 0 everywhere, which it
    // shows as 128.
    const Image expected = kind == kGaussianHighPassKind ? Image::Filled(140, 150, 128) : image;
    EXPECT_EQ(ImageOf(destination).pixels, expected.pixels) << "kind " << kind;
  }
}

TEST_F(BandFilterTest, AKindThatSelectsNoRoutineChangesNothing) {
  const PlaneRef source = PlaneOf(Image::Noise(50, 50, 1));
  const PlaneRef destination = Plane({0, 0, 50, 50});
  destination->FillAll(9);
  for (const int32_t kind : {0, 14, 23, 28, 35}) {
    bool done = false;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   done = RunAreaFilter(Source(source), Destination(destination), {0, 0, 50, 50}, kind, 1, PlaneRef());
                 }).raised);
    // Selecting no routine counts as a completed run, not as a failure, so the answer is still
    // true while the destination keeps its 9.
    EXPECT_TRUE(done);
    EXPECT_EQ(ImageOf(destination).pixels, Image::Filled(50, 50, 9).pixels) << "kind " << kind;
  }
}

TEST_F(BandFilterTest, ThirtyOneScratchBuffersAreRefusedBeforeAnythingIsAllocated) {
  const auto original = filt::GetKindAttributes::Current();
  // The replacement leaves the other outputs alone and asks for 31 scratch buffers, whatever the
  // kind.
  filt::GetKindAttributes::Install(+[](uint8_t, uint8_t*, uint8_t*, uint8_t*, int16_t* scratch) { *scratch = 31; });
  const PlaneRef source = PlaneOf(Image::Noise(40, 40, 1));
  const PlaneRef destination = Plane({0, 0, 40, 40});
  const CaughtFailure caught = CatchAnyFailure(
      [&] { RunAreaFilter(Source(source), Destination(destination), {0, 0, 40, 40}, kPlusBlurKind, 1, PlaneRef()); });
  // The installed routine is shared by later filters, so it is put back before anything is
  // checked. CatchAnyFailure makes sure a raised failure still reaches this line.
  filt::GetKindAttributes::Install(original);
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, kTooManyScratchBuffersError);
}

TEST_F(BandFilterTest, SelectionMaskMixesTheResultWithTheSource) {
  const Image image = Image::Noise(130, 140, 5);
  const PlaneRef source = PlaneOf(image);
  // Left third unselected, middle half selected, right fully selected.
  const Image weights = Image::Of(130, 140, [](int32_t, int32_t h) { return uint8_t(h < 40 ? 0 : h < 90 ? 128 : 255); });
  const PlaneRef mask = PlaneOf(weights);
  const PlaneRef plain = Plane({0, 0, 130, 140});
  const PlaneRef masked = Plane({0, 0, 130, 140});
  ASSERT_FALSE(CatchAnyFailure([&] {
                 RunAreaFilter(Source(source), Destination(plain), {0, 0, 130, 140}, kPlusBlurKind, 1, PlaneRef());
                 RunAreaFilter(Source(source), Destination(masked), {0, 0, 130, 140}, kPlusBlurKind, 1, mask);
               }).raised);
  // The unmasked run serves as the reference for the masked one, so this test does not depend on
  // the blur's own arithmetic.
  const Image filtered = ImageOf(plain), result = ImageOf(masked);
  int wrong = 0;
  for (int32_t v = 0; v < 130; ++v)
    for (int32_t h = 0; h < 140; ++h) {
      const int s = image.At(v, h), f = filtered.At(v, h), r = result.At(v, h);
      if (h < 40)
        wrong += r != s;
      else if (h >= 90)
        wrong += r != f;
      else
        wrong += r < std::min(s, f) || r > std::max(s, f);
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(BandFilterTest, DestinationMatteLeavesClearTilesAndWritesOpaqueOnes) {
  // The tile width is asked of a plane, so the image below spans three tile columns whatever that
  // width is.
  const int32_t tile = Plane({0, 0, 10, 1000})->TileWidth();
  const LongRect bounds{0, 0, 60, 3 * tile};
  const PlaneRef source = PlaneOf(Image::Filled(60, 3 * tile, 200));
  // Black matte: transparent over the first tile column, opaque over the
  // second, half over the third.
  const PlaneRef transparency =
      PlaneOf(Image::Of(60, 3 * tile, [tile](int32_t, int32_t h) { return uint8_t(h < tile ? 0 : h < 2 * tile ? 255 : 128); }));
  const ChannelMatte matte{kBlackMatte, transparency};
  const PlaneRef destination = Plane(bounds);
  destination->FillAll(7);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 RunAreaFilter(Source(source), {destination, &matte, kRepeatEdgePixels}, bounds, kPlusBlurKind, 1,
                               PlaneRef());
               }).raised);
  // Each sample is taken in the middle of its tile column, away from the columns where the
  // transparency changes.
  const Image result = ImageOf(destination);
  EXPECT_EQ(result.At(30, tile / 2), 7) << "a fully transparent tile is left as it was";
  EXPECT_EQ(result.At(30, tile + tile / 2), 200) << "opaque: the filtered value";
  EXPECT_EQ(result.At(30, 2 * tile + tile / 2), 255) << "half covered: 200 divided by 128/255, saturated";
}

TEST_F(BandFilterTest, MattingAndUnmattingFollowTheSharedTables) {
  struct Case {
    int32_t kind;
    uint8_t value, mask, matted, unmatted;
  };
  // mul(x, y) = round(x y / 255); div(x, y) = (x 255 + y / 2) / y, 255 when y <= x.
  const Case cases[] = {
      {kBlackMatte, 100, 128, 50, 199}, {kWhiteMatte, 100, 128, 177, 0},
      {kGreyMatte, 200, 128, 164, 255}, {kGreyMatte, 60, 128, 94, 0},
      {kBlackMatte, 100, 0, 0, 255},    {kWhiteMatte, 100, 255, 100, 100},
  };
  for (const Case& c : cases) {
    uint8_t out = 0;
    // Each buffer is a single byte, so the counts and steps are all 1. For value 100 and mask 128,
    // black gives mul(100, 128) = 50, white adds 255 - 128 = 127 for 177, and grey 200 gives 100 +
    // mul(128, 127) = 164.
    MatteRows(c.kind, &c.value, &out, &c.mask, 1, 1, 1, 1, 1);
    EXPECT_EQ(out, c.matted) << "matte kind " << c.kind << " of " << int(c.value) << " by " << int(c.mask);
    // Starts from the original value again, not from the matted one, so the two columns are
    // separate checks and not a round trip. Black gives (100 x 255 + 64) / 128 = 199. White
    // divides the distance from 255, and as 155 exceeds the mask it saturates to 0.
    UnmatteRows(c.kind, &c.value, &out, &c.mask, 1, 1, 1, 1, 1);
    EXPECT_EQ(out, c.unmatted) << "unmatte kind " << c.kind << " of " << int(c.value) << " by " << int(c.mask);
  }
}

TEST_F(BandFilterTest, MinimumMaximumAndMedianWrappersCopyAtRadiusZero) {
  const Image image = Image::Noise(70, 80, 11);
  const PlaneRef source = PlaneOf(image);
  const LongRect all{0, 0, 70, 80};
  // At radius 0 the window is the pixel itself, so minimum, maximum and median all equal the
  // source.
  for (int which = 0; which < 3; ++which) {
    const PlaneRef destination = Plane(all);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   if (which == 0) RunAreaFilterContract(source, destination, all, 0, -1, false);
                   if (which == 1) RunAreaFilterExpand(source, destination, all, 0, -1, false);
                   if (which == 2) RunRadiusAreaFilter(source, destination, all, 0, -1);
                 }).raised);
    EXPECT_EQ(ImageOf(destination).pixels, image.pixels) << "wrapper " << which;
  }
  // Radius 1: the 3 x 3 minimum and maximum.
  const PlaneRef low = Plane(all), high = Plane(all);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 RunAreaFilterContract(source, low, all, 1, -1, false);
                 RunAreaFilterExpand(source, high, all, 1, -1, false);
               }).raised);
  const Image lows = ImageOf(low), highs = ImageOf(high);
  int wrong = 0;
  for (int32_t v = 0; v < 70; ++v)
    for (int32_t h = 0; h < 80; ++h) {
      uint8_t lo = 255, hi = 0;
      for (int dv = -1; dv <= 1; ++dv)
        for (int dh = -1; dh <= 1; ++dh) {
          // Beyond the plane, At repeats edge pixels that the window already holds, so the borders
          // need no special case: duplicates cannot change a minimum or maximum.
          lo = std::min(lo, image.At(v + dv, h + dh));
          hi = std::max(hi, image.At(v + dv, h + dh));
        }
      wrong += lows.At(v, h) != lo || highs.At(v, h) != hi;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
