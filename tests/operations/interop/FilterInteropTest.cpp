// The area filters against ImageMagick's: the exact Gaussian within two
// levels of convert -gaussian-blur (edge pixels repeating beyond the
// image), the 3 x 3 median pixel for pixel.
#include <gtest/gtest.h>

#include <random>

#include "operations/filters/AreaFilters.h"
#include "tests/operations/interop/ConvertToolTest.h"

namespace {

class FilterInteropTest : public ConvertToolTest {
 protected:
  static constexpr int32_t kHeight = 256, kWidth = 256;

  // The largest difference between two rasters.
  static int Largest(const Samples& a, const Samples& b) {
    int most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
  }
};

// Our exact kernel averages the Gaussian over each pixel's width, so it is
// a little wider than ImageMagick's, which samples it at the pixel centres
// (at 0.5 pixel markedly so). Compared at our kernel's own deviation (from
// its integer weights), on a smooth photo-like picture, the two agree
// within two levels.
TEST_F(FilterInteropTest, GaussianBlurIsWithinTwoLevelsOfImageMagick) {
  Samples picture(size_t(kHeight) * kWidth);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      picture[size_t(y) * kWidth + size_t(x)] =
          uint8_t(120 + 55 * std::sin(x * 0.09) * std::cos(y * 0.06) + 18 * std::sin((3 * x + y) * 0.4));
  const PlaneRef source = Plane({0, 0, kHeight, kWidth});
  SetRows(*source, source->Bounds(), picture);
  for (const double deviation : {0.5, 1.0, 2.0}) {
    const PlaneRef destination = Plane(source->Bounds());
    ASSERT_FALSE(CatchAnyFailure([&] {
                   RunConvolution({source, nullptr, kRepeatEdgePixels}, {destination, nullptr, kRepeatEdgePixels},
                                  source->Bounds(), Deviation(deviation * 65536), false, PlaneRef());
                 }).raised);
    const std::vector<int32_t> weights = ComputeGaussianWeights(Deviation(deviation * 65536), 255).weights;
    const int radius = int(weights.size() / 2);
    double variance = 0;
    for (int i = -radius; i <= radius; ++i) variance += weights[size_t(i + radius)] * double(i * i) / 255;
    const Samples theirs = Convert(picture, kHeight, kWidth,
                                   "-virtual-pixel edge -gaussian-blur 0x" + std::to_string(std::sqrt(variance)),
                                   kHeight, kWidth);
    EXPECT_LE(Largest(Rows(*destination), theirs), 2) << "deviation " << deviation;
  }
}

TEST_F(FilterInteropTest, MedianOfThreeByThreeEqualsImageMagicks) {
  std::mt19937 random(31);
  Samples noise(size_t(kHeight) * kWidth);
  for (uint8_t& b : noise) b = uint8_t(random());
  const PlaneRef source = Plane({0, 0, kHeight, kWidth}), destination = Plane({0, 0, kHeight, kWidth});
  SetRows(*source, source->Bounds(), noise);
  ASSERT_FALSE(CatchAnyFailure([&] { RunRadiusAreaFilter(source, destination, source->Bounds(), 1, kRepeatEdgePixels); }).raised);
  EXPECT_EQ(Rows(*destination),
            Convert(noise, kHeight, kWidth, "-virtual-pixel edge -statistic Median 3x3", kHeight, kWidth));
}

}  // namespace
