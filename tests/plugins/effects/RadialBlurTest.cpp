// Radial blur: the mean over the taps along each pixel's circle (spin) or
// line from the centre (zoom), checked on pictures whose means are known.
#include <gtest/gtest.h>

#include <numbers>

#include "plugins/bundled/effects/RadialBlurKernel.h"
#include "tests/plugins/effects/EffectTestPictures.h"

namespace {

using namespace effects;

// A plane in every channel: bilinear reading is exact on it, and the mean of
// its values at the taps is its value at the mean of the taps.
TestPicture Ramp(int w, int h, int c) {
  TestPicture p(w, h, c);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c; ++k) p.At(x, y)[k] = uint8_t(40 + 2 * x + 1.5 * y - 10 * k);
  return p;
}

double RampValue(double x, double y, int k) { return 40 + 2 * x + 1.5 * y - 10 * k; }

int Taps(double path, double spacing) {
  int taps = 2;
  while (taps < path / spacing + 1 && taps < 8192) taps *= 2;
  return taps;
}

TEST(RadialBlur, IsTheMeanOverItsTaps) {
  struct Case {
    RadialBlurMethod method;
    int amount;
    RadialBlurQuality quality;
    int levels;  // draft reads the nearest pixels
  };
  const Case cases[] = {{RadialBlurMethod::kSpin, 30, RadialBlurQuality::kGood, 1},
                        {RadialBlurMethod::kSpin, 100, RadialBlurQuality::kBest, 1},
                        {RadialBlurMethod::kSpin, 1, RadialBlurQuality::kGood, 1},
                        {RadialBlurMethod::kSpin, 60, RadialBlurQuality::kDraft, 2},
                        {RadialBlurMethod::kZoom, 40, RadialBlurQuality::kGood, 1},
                        {RadialBlurMethod::kZoom, 100, RadialBlurQuality::kBest, 1},
                        {RadialBlurMethod::kZoom, 80, RadialBlurQuality::kDraft, 2}};
  const int size = 61;
  const double centre = size / 2.0 - 0.5;  // pixel index coordinates
  const double longest = std::hypot(size / 2.0, size / 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.method)) + " amount " + std::to_string(c.amount) + " quality " +
                 std::to_string(int(c.quality)));
    const TestPicture source = Ramp(size, size, 3);
    TestPicture out = source.Blank();
    RadialBlurSettings settings;
    settings.method = c.method;
    settings.amount = c.amount;
    settings.quality = c.quality;
    ASSERT_TRUE(RunRadialBlur(settings, source.View(), out.View(), {}));

    const bool spin = c.method == RadialBlurMethod::kSpin;
    const double range = spin ? c.amount * std::numbers::pi / 180 : std::log(1 + c.amount / 100.0);
    const double z = std::sqrt(1 + c.amount / 100.0);
    const double spacing = c.quality == RadialBlurQuality::kDraft ? 2 : c.quality == RadialBlurQuality::kGood ? 1 : 0.5;
    const int taps = Taps(spin ? longest * range : longest * (z - 1 / z), spacing);
    // The mean turn (its cosine; the sines cancel) or the mean factor.
    double mean = 0;
    for (int j = 0; j < taps; ++j) {
      const double t = range * (double(j) / (taps - 1) - 0.5);
      mean += (spin ? std::cos(t) : std::exp(t)) / taps;
    }
    // Only where no tap, nor a pixel a pass reads from, falls beyond the picture.
    const double reach = (spin ? 1.0 : z) * 1.0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const double d = std::hypot(x - centre, y - centre);
        if (d * reach > 18) continue;
        for (int k = 0; k < 3; ++k) {
          const double expected = RampValue(centre + mean * (x - centre), centre + mean * (y - centre), k);
          EXPECT_NEAR(out.At(x, y)[k], expected, c.levels + 0.5) << x << ", " << y;
        }
      }
  }
}

TEST(RadialBlur, SpreadsADotAlongItsPath) {
  // A white dot 10 pixels right of the centre of a black picture.
  TestPicture source(41, 41, 1);
  source.At(30, 20)[0] = 255;
  RadialBlurSettings spin;
  spin.amount = 90;
  TestPicture out = source.Blank();
  ASSERT_TRUE(RunRadialBlur(spin, source.View(), out.View(), {}));
  EXPECT_GT(out.At(27, 27)[0], 0);  // 45 degrees round the circle
  EXPECT_GT(out.At(27, 13)[0], 0);
  EXPECT_EQ(out.At(20, 30)[0], 0);  // 90 degrees: beyond the arc
  EXPECT_EQ(out.At(25, 20)[0], 0);  // inside the circle
  EXPECT_EQ(out.At(36, 20)[0], 0);  // outside it

  RadialBlurSettings zoom = spin;
  zoom.method = RadialBlurMethod::kZoom;
  zoom.amount = 100;
  ASSERT_TRUE(RunRadialBlur(zoom, source.View(), out.View(), {}));
  // Along the line out from the centre, where the factors 0.71 to 1.41
  // reach the dot.
  EXPECT_GT(out.At(28, 20)[0], 0);
  EXPECT_GT(out.At(34, 20)[0], 0);
  EXPECT_EQ(out.At(24, 20)[0], 0);
  EXPECT_EQ(out.At(30, 24)[0], 0);

  // With the centre on the dot it stays where it was, spreading only into
  // its neighbours.
  zoom.centreX = 30.5 / 41;
  zoom.centreY = 20.5 / 41;
  ASSERT_TRUE(RunRadialBlur(zoom, source.View(), out.View(), {}));
  EXPECT_EQ(out.At(30, 20)[0], 255);
  EXPECT_EQ(out.At(27, 20)[0], 0);
  EXPECT_EQ(out.At(30, 17)[0], 0);
}

TEST(RadialBlur, ClearPixelsLendNoColour) {
  // An opaque orange square on clear pixels whose colour is black.
  TestPicture source(30, 30, 4, true);
  for (int y = 12; y < 20; ++y)
    for (int x = 18; x < 26; ++x) {
      uint8_t* p = source.At(x, y);
      p[0] = 250, p[1] = 140, p[2] = 20, p[3] = 255;
    }
  for (RadialBlurMethod method : {RadialBlurMethod::kSpin, RadialBlurMethod::kZoom}) {
    RadialBlurSettings settings;
    settings.method = method;
    settings.amount = 50;
    TestPicture out = source.Blank();
    ASSERT_TRUE(RunRadialBlur(settings, source.View(), out.View(), {}));
    int partly = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const uint8_t* p = out.At(x, y);
        if (p[3] < 8) continue;  // too clear to carry its colour to a level
        partly += p[3] < 250;
        EXPECT_NEAR(p[0], 250, 1);
        EXPECT_NEAR(p[1], 140, 1);
        EXPECT_NEAR(p[2], 20, 1);
      }
    EXPECT_GT(partly, 20);
  }
}

TEST(RadialBlur, TinyPicturesAndStopping) {
  for (const TestPicture& source : {RandomPicture(1, 1, 3), RandomPicture(3, 5, 1)}) {
    TestPicture out = source.Blank();
    RadialBlurSettings settings;
    settings.amount = 100;
    ASSERT_TRUE(RunRadialBlur(settings, source.View(), out.View(), {}));
    if (source.width == 1) {
      EXPECT_EQ(out.bytes, source.bytes);
    }
    // Means stay within the picture's own values.
    const auto [low, high] = std::minmax_element(source.bytes.begin(), source.bytes.end());
    for (uint8_t b : out.bytes) {
      EXPECT_GE(b, *low);
      EXPECT_LE(b, *high);
    }
  }
  const TestPicture source = Ramp(50, 50, 3);
  TestPicture out = source.Blank();
  RadialBlurSettings settings;
  int64_t calls = 0;
  EXPECT_FALSE(RunRadialBlur(settings, source.View(), out.View(), [&](int64_t, int64_t) { return ++calls < 3; }));
  EXPECT_EQ(calls, 3);
}

}  // namespace
