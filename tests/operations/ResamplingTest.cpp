// Resampling planes: the maps of one axis, the band passes against an
// independent fixed-point resampler and a double-precision cubic
// convolution, and the passes' equal results whatever memory they get.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/prefs/GeneralPreferences.h"
#include "operations/ChannelPortCells.h"
#include "operations/Resampling.h"
#include "tests/imagedata/PlaneTestSupport.h"

namespace {

// Checks resampling maps and passes against results worked out in the tests themselves. The
// picture tests build input with Fixture and send it through Resample, which makes both planes,
// runs ResampleImageGeneral and returns the destination's rows. The map tests ask NewResampleMap
// directly about one axis. CubicPhase and FixedPointLine form a separate one-dimensional
// resampler, which the doubling test applies to the rows and then to the columns. The fixture
// saves the preferences before each test and puts them back before the base class tears down.
class ResamplingTest : public PlaneTest {
 protected:
  void SetUp() override {
    PlaneTest::SetUp();
    saved_ = CurrentPreferences();
  }
  void TearDown() override {
    CurrentPreferences() = saved_;
    PlaneTest::TearDown();
  }

  // A smooth picture with a few hard edges, its overshoots within 0..255.
  static Samples Fixture(int32_t height, int32_t width) {
    Samples s(size_t(height) * size_t(width));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        // The two waves add at most 60 and 20 around 128, so v stays within 48..208.
        double v = 128 + 60 * std::sin(x * 0.07) * std::cos(y * 0.05) + 20 * std::sin((x + 2 * y) * 0.21);
        // Tiles of 37 x 29 pixels whose column and row numbers add up to a multiple of 5 are
        // inverted. This maps 48 to about 216 and 208 to about 88, so the clamp has nothing to
        // cut.
        if ((x / 37 + y / 29) % 5 == 0) v = 255 - v * 0.8;
        s[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::clamp(int(v), 0, 255));
      }
    return s;
  }

  // The rectangles serve both as the planes' bounds and as the areas to resample. A raised failure
  // is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
  // the rows are returned all the same.
  Samples Resample(const Samples& rows, LongRect from, LongRect to, int16_t mode, int32_t limit = kNoBufferLimit) {
    PlaneRef source = Plane(from), destination = Plane(to);
    SetRows(*source, from, rows);
    EXPECT_FALSE(CatchAnyFailure([&] { ResampleImageGeneral(source, destination, from, to, mode, limit); }).raised);
    return Rows(*destination);
  }

  PreferencesRecord saved_;
};

// ---------------------------------------------------------------------------
// Maps

TEST_F(ResamplingTest, MapsChooseBoxesAndKernelsByTheScale) {
  struct Case {
    int32_t source, destination, mode;
    int32_t intermediate;
    ResampleKernel* kernel;
    // Zero in smallestBox stands for a map without boxes.
    int16_t smallestBox, largestBox;
  };
  ResampleKernel* const k8b = &ResampleKernelAt(ResampleKernelId::kCubic8b);
  const Case cases[] = {
      // Large reductions average boxes down to twice the destination first.
      {1000, 400, 2, 800, k8b, 1, 2},
      // Halving needs no box.
      {1000, 500, 2, 1000, k8b, 0, 0},
      {1000, 900, 2, 1000, &ResampleKernelAt(ResampleKernelId::kCubic6a), 0, 0},
      {1000, 1200, 2, 1000, &ResampleKernelAt(ResampleKernelId::kCubic), 0, 0},
      // Linear reductions average straight down to the destination.
      {1000, 300, 1, 300, nullptr, 3, 4},
      {1000, 700, 1, 1000, &ResampleKernelAt(ResampleKernelId::kLinear), 0, 0},
      // One pixel averages the whole span.
      {37, 1, 2, 1, nullptr, 37, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination << " mode " << c.mode);
    ResampleMapPtr map;
    // The source starts at 10 rather than 0, so a map that confused positions with lengths would
    // show up.
    ASSERT_FALSE(CatchAnyFailure([&] { map = NewResampleMap(10, 10 + c.source, 0, c.destination, c.mode); }).raised);
    EXPECT_FALSE(map->IsNearest());
    EXPECT_EQ(map->IntermediateLength(), c.intermediate);
    EXPECT_EQ(map->Kernel(), c.kernel);
    EXPECT_EQ(map->HasBox(), c.smallestBox != 0);
    if (!map->HasBox()) continue;
    int32_t total = 0;
    for (int32_t i = 0; i < c.intermediate; ++i) {
      const int16_t width = *map->BoxWidthAt(i);
      EXPECT_GE(width, c.smallestBox);
      EXPECT_LE(width, c.largestBox);
      total += width;
    }
    // The boxes cover the source once, without gap or overlap. For 1000 to 300 that takes 200
    // boxes of 3 and 100 of 4.
    EXPECT_EQ(total, c.source);
  }
}

TEST_F(ResamplingTest, NearestMapsTakeThePixelUnderEachCentre) {
  ResampleMapPtr map;
  ASSERT_FALSE(CatchAnyFailure([&] { map = NewResampleMap(100, 110, 50, 54, 0); }).raised);
  ASSERT_TRUE(map->IsNearest());
  // Entries count from the start of the source range. One destination pixel spans 10 / 4 = 2.5
  // source pixels, so the centres fall at 1.25, 3.75, 6.25 and 8.75, which round down to 1, 3, 6
  // and 8.
  EXPECT_EQ(std::vector<int16_t>(map->At(50), map->At(54)), (std::vector<int16_t>{1, 3, 6, 8}));
  int32_t first = 0, last = 0;
  // Ranges exclude their end: pixel 51 reads 100 + 3 and pixel 52 reads 100 + 6, hence 103 up to
  // 107.
  map->GetSourceRange(51, 53, first, last);
  EXPECT_EQ(first, 103);
  EXPECT_EQ(last, 107);
  // Source pixels 103..106 feed destination pixels 51 and 52.
  map->FindSourceSpan(103, 107, first, last);
  EXPECT_EQ(first, 51);
  EXPECT_EQ(last, 53);
  // An enlargement starts left of the first source pixel.
  ASSERT_FALSE(CatchAnyFailure([&] { map = NewResampleMap(0, 4, 0, 8, 2); }).raised);
  // The centre of destination pixel 0 lies at 0.5 * 4 / 8 - 0.5 = -0.25 source pixels. In 1/32
  // steps that is -8, which splits into pixel -1 and phase 24.
  EXPECT_EQ(*map->At(0), -1);
  EXPECT_EQ(*map->PhaseAt(0), 24);
}

// ---------------------------------------------------------------------------
// Passes

TEST_F(ResamplingTest, EqualSizesCopyAndUniformAreasStayUniform) {
  const Samples picture = Fixture(40, 50);
  // Both rectangles are 40 x 50 but lie at different origins, so the copy also has to translate.
  EXPECT_EQ(Resample(picture, {5, 7, 45, 57}, {-3, 2, 37, 52}, kInterpolateByRatio), picture);
  // The sizes mix reductions and an enlargement, one of them with a different direction on each
  // axis. Averages and normalised weights must keep 173 exactly, so a rounding drift in either
  // pass would be seen.
  for (const LongRect to : {LongRect{0, 0, 13, 17}, LongRect{0, 0, 30, 41}, LongRect{0, 0, 90, 33}, LongRect{0, 0, 1, 1}})
    for (int16_t mode : {kInterpolateLinear, kInterpolateByRatio})
      EXPECT_EQ(Resample(Samples(40 * 50, 173), {0, 0, 40, 50}, to, mode), Samples(size_t(to.bottom * to.right), 173))
          << to.bottom << " x " << to.right << " mode " << mode;
}

// An independent fixed-point resampler: positions of pixel centres in 1/32,
// the cubic weights of a = -0.75 normalised to 16384, rows first into 8-bit
// samples, edges repeated.
std::vector<int16_t> CubicPhase(int phase) {
  auto k = [](double x) {
    x = std::fabs(x);
    return x < 1 ? 1.25 * x * x * x - 2.25 * x * x + 1 : x < 2 ? -0.75 * x * x * x + 3.75 * x * x - 6 * x + 3 : 0.0;
  };
  double raw[4], sum = 0;
  // Tap t sits at source pixel t - 1 relative to the pixel left of the position. At phase 16 the
  // distances are 1.5, 0.5, 0.5 and 1.5, which give -1536, 9728, 9728 and -1536 after scaling.
  for (int t = 0; t < 4; ++t) sum += raw[t] = k(t - 1 - phase / 32.0);
  std::vector<int16_t> w(4);
  int total = 0, largest = 0;
  for (int t = 0; t < 4; ++t) {
    total += w[size_t(t)] = int16_t(std::lround(16384 * raw[t] / sum));
    if (w[size_t(t)] > w[size_t(largest)]) largest = t;
  }
  // Rounding each weight alone can miss the total by a little. The largest weight takes the
  // difference, where it matters least, so that flat areas keep their value.
  w[size_t(largest)] = int16_t(w[size_t(largest)] + 16384 - total);
  return w;
}

std::vector<uint8_t> FixedPointLine(const std::vector<uint8_t>& line, int32_t out) {
  const int32_t in = int32_t(line.size());
  std::vector<uint8_t> result(static_cast<size_t>(out));
  for (int32_t j = 0; j < out; ++j) {
    // When doubling, j = 0 gives -8 and j = 1 gives 8. The shift and the mask below split -8 into
    // pixel -1 and phase 24, so negative positions need no case of their own.
    const int32_t p = int32_t(std::floor(((j + 0.5) * in / out - 0.5) * 32 + 0.5));
    const std::vector<int16_t> w = CubicPhase(p & 31);
    // Four times a weight sum of 16384 is 65536, so the sum carries 16 fraction bits and 32768 is
    // the half that rounds it.
    int64_t sum = 32768;
    for (int t = 0; t < 4; ++t) sum += 4 * int64_t(w[size_t(t)]) * line[size_t(std::clamp((p >> 5) - 1 + t, 0, in - 1))];
    // The cubic's negative weights can push the sum below 0 or above 255 * 65536. Both ends are
    // cut before the narrowing cast, which would otherwise wrap around.
    result[size_t(j)] = uint8_t(sum <= 65535 ? 0 : sum >= 16711680 ? 255 : sum >> 16);
  }
  return result;
}

TEST_F(ResamplingTest, DoublingMatchesAFixedPointAndADoubleCubicResampler) {
  constexpr int32_t kSide = 256, kOut = 512;
  const Samples picture = Fixture(kSide, kSide);
  const Samples ours = Resample(picture, {0, 0, kSide, kSide}, {0, 0, kOut, kOut}, kInterpolateByRatio);
  // Rows first, then columns.
  std::vector<std::vector<uint8_t>> wide(static_cast<size_t>(kSide));
  for (int32_t y = 0; y < kSide; ++y)
    wide[size_t(y)] = FixedPointLine({picture.begin() + y * kSide, picture.begin() + (y + 1) * kSide}, kOut);
  Samples fixed(size_t(kOut) * kOut);
  for (int32_t x = 0; x < kOut; ++x) {
    std::vector<uint8_t> column(kSide);
    for (int32_t y = 0; y < kSide; ++y) column[size_t(y)] = wide[size_t(y)][size_t(x)];
    const std::vector<uint8_t> tall = FixedPointLine(column, kOut);
    for (int32_t y = 0; y < kOut; ++y) fixed[size_t(y) * kOut + size_t(x)] = tall[size_t(y)];
  }
  // Exact equality also fixes the order of the passes, because each one rounds and clamps to 8
  // bits before the next reads it.
  EXPECT_EQ(ours, fixed);
  // A cubic convolution in doubles throughout.
  auto k = [](double x) {
    x = std::fabs(x);
    return x < 1 ? 1.25 * x * x * x - 2.25 * x * x + 1 : x < 2 ? -0.75 * x * x * x + 3.75 * x * x - 6 * x + 3 : 0.0;
  };
  auto at = [&](int32_t y, int32_t x) {
    return double(picture[size_t(std::clamp(y, 0, kSide - 1)) * kSide + size_t(std::clamp(x, 0, kSide - 1))]);
  };
  int worst = 0;
  for (int32_t y = 0; y < kOut; ++y)
    for (int32_t x = 0; x < kOut; ++x) {
      // Maps the output pixel's centre back to the source: y = 0 gives -0.25, whose left neighbour
      // is -1, so the taps reach beyond the edge and rely on the clamping in at.
      const double sy = (y + 0.5) / 2 - 0.5, sx = (x + 0.5) / 2 - 0.5;
      const int32_t iy = int32_t(std::floor(sy)), ix = int32_t(std::floor(sx));
      double v = 0;
      for (int32_t m = -1; m <= 2; ++m)
        for (int32_t n = -1; n <= 2; ++n) v += k(sy - (iy + m)) * k(sx - (ix + n)) * at(iy + m, ix + n);
      const int expected = std::clamp(int(std::lround(v)), 0, 255);
      worst = std::max(worst, std::abs(expected - int(ours[size_t(y) * kOut + size_t(x)])));
    }
  // This reference rounds once at the end while the passes also round between the axes, so one
  // level of difference is allowed.
  EXPECT_LE(worst, 1);
}

TEST_F(ResamplingTest, BandsOfAnySizeGiveTheSameResult) {
  const Samples picture = Fixture(150, 130);
  struct Case {
    LongRect to;
    int16_t mode;
  };
  // The sizes cover enlargements and reductions on both axes, opposite directions on the two axes,
  // and one axis left unchanged, since each combination may buffer its lines differently.
  for (const Case& c : {Case{{0, 0, 310, 270}, 2}, Case{{0, 0, 41, 57}, 2}, Case{{0, 0, 40, 250}, 1}, Case{{0, 0, 300, 20}, 2},
                        Case{{0, 0, 150, 390}, 2}, Case{{0, 0, 20, 130}, 1}}) {
    SCOPED_TRACE(testing::Message() << c.to.bottom << " x " << c.to.right);
    const Samples unlimited = Resample(picture, {0, 0, 150, 130}, c.to, c.mode);
    // A limit of a few hundred bytes makes bands of a line or two.
    EXPECT_EQ(Resample(picture, {0, 0, 150, 130}, c.to, c.mode, 700), unlimited);
  }
}

TEST_F(ResamplingTest, BitmapsAreResampledNearest) {
  PlaneRef source = Plane({0, 0, 20, 30}, 1), destination = Plane({0, 0, 10, 45}, 1);
  const Samples bits = FillNoise(*source, 5);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 ResampleImageGeneral(source, destination, source->Bounds(), destination->Bounds(), 2, kNoBufferLimit);
               }).raised);
  // Mode 2 was asked for, yet single pixels are taken. Rows halve, so centre y falls on row 2y +
  // 1. Columns grow from 30 to 45, so x = 0, 1, 2 read columns 0, 1, 1.
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 45; ++x)
      EXPECT_EQ(destination->GetPixel(y, x), source->GetPixel(2 * y + 1, (2 * x + 1) * 30 / 90)) << y << ", " << x;
}

TEST_F(ResamplingTest, PluginCellAnswersFailuresAsCodes) {
  // A 16-bit plane is not for these passes: the cell answers the failure.
  PlaneRef source = Plane({0, 0, 4, 4}), destination = Plane({0, 0, 8, 8}, 16);
  const LongRect from = source->Bounds(), to = destination->Bounds();
  // The call is not wrapped in CatchAnyFailure, so the failure has to arrive as the returned -50.
  EXPECT_EQ(hilv::Resample::Call(&source, &destination, &from, &to, 2, kNoBufferLimit), -50);
}

}  // namespace
