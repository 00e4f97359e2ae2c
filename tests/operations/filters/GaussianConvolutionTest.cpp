// The Gaussian convolution: the exact kernel's weights, the direct method
// against a plain implementation of the same arithmetic, the choice of
// method by deviation, and the same bytes whatever memory the bands had.
#include <gtest/gtest.h>

#include <numeric>

#include "operations/filters/GaussianConvolution.h"
#include "operations/filters/ImageServices.h"
#include "toolbox/Fixed.h"
#include "pixels/FilterSuite.h"
#include "tests/operations/filters/FilterTestSupport.h"

namespace {

class GaussianConvolutionTest : public FilterTest {
 protected:
  static Image Convolve(const Image& image, Deviation deviation, const PlaneRef& mask = PlaneRef()) {
    const PlaneRef source = PlaneOf(image);
    const PlaneRef destination = Plane(source->Bounds());
    const CaughtFailure caught = CatchAnyFailure(
        [&] { RunConvolution(Source(source), Destination(destination), source->Bounds(), deviation, false, mask); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return ImageOf(destination);
  }
};

TEST_F(GaussianConvolutionTest, WeightsAreSymmetricAndSumToTheWeightTotal) {
  // Deviation 1.0: k = 10, h = 5, eleven weights, of which the two
  // outermost on each side round to 0 and are trimmed.
  const GaussianWeights one = ComputeGaussianWeights(kFixedOne, 255);
  ASSERT_EQ(one.weights.size(), 7u);
  EXPECT_EQ(one.radius, 3);
  EXPECT_EQ(std::accumulate(one.weights.begin(), one.weights.end(), 0), 255);
  for (size_t i = 0; i < one.weights.size(); ++i) EXPECT_EQ(one.weights[i], one.weights[6 - i]) << i;
  EXPECT_EQ(one.weights, ReferenceGaussianWeights(1.0));

  const GaussianWeights tiny = ComputeGaussianWeights(0x10000 / 10, 255);
  EXPECT_EQ(tiny.weights, std::vector<int32_t>{255}) << "deviation 0.1: the outer weights trim away";
  EXPECT_EQ(tiny.radius, 0);
  EXPECT_EQ(ComputeGaussianWeights(0, 255).weights, std::vector<int32_t>{255});
}

TEST_F(GaussianConvolutionTest, DirectMethodEqualsThePlainArithmetic) {
  const Image noise = Image::Noise(256, 256, 42);
  for (const double deviation : {0.5, 1.0, 2.0}) {
    const Image result = Convolve(noise, Deviation(deviation * 65536));
    EXPECT_EQ(Differences(result, ReferenceGaussian(noise, deviation), {0, 0, 256, 256}), 0)
        << "deviation " << deviation;
  }
  EXPECT_EQ(Convolve(noise, 0x10000 / 10).pixels, noise.pixels) << "deviation 0.1 copies";
}

TEST_F(GaussianConvolutionTest, TwoPixelsIsTheLastDirectDeviation) {
  EXPECT_EQ(KernelSize(0x20000, false), int16_t(ReferenceGaussianWeights(2.0).size() / 2));
  EXPECT_EQ(KernelSize(0x20001, false), filt::PlanBoxSequence::Call(0x20001, 0)) << "beyond: the box cascade";
  EXPECT_EQ(CallKernelSizeService(0x50000, true), filt::PlanBoxSequence::Call(0x50000, 1));
}

TEST_F(GaussianConvolutionTest, BoxCascadeIsCloseToTheGaussianAndKeepsUniformAreas) {
  // A soft ramp: any Gaussian of it stays close to it.
  const Image ramp = Image::Of(200, 260, [](int32_t v, int32_t h) { return uint8_t((v + h) / 2); });
  for (const int deviation : {5, 20}) {
    const Image result = Convolve(ramp, deviation << 16);
    int far = 0;
    for (int32_t v = 40; v < 160; ++v)
      for (int32_t h = 40; h < 220; ++h) far += std::abs(result.At(v, h) - ramp.At(v, h)) > 2;
    EXPECT_EQ(far, 0) << "deviation " << deviation;
  }
  const Image grey = Image::Filled(150, 170, 93);
  EXPECT_EQ(Convolve(grey, 9 << 16).pixels, grey.pixels);
}

TEST_F(GaussianConvolutionTest, SelectedPixelsOnlyAfterASeparableBlur) {
  // Little memory makes even a modest cascade take the two passes.
  SetBandFilterMemoryCap(200000);
  const Image noise = Image::Noise(180, 200, 9);
  const Image mask = Image::Of(180, 200, [](int32_t, int32_t h) { return uint8_t(h < 100 ? 0 : 255); });
  const Image result = Convolve(noise, 15 << 16, PlaneOf(mask));
  EXPECT_EQ(Differences(result, noise, {0, 0, 180, 100}), 0) << "unselected pixels keep their values";
  EXPECT_GT(Differences(result, noise, {0, 100, 180, 200}), 180 * 90) << "selected pixels are blurred";
  // The one-pass cascade rounds each box in two dimensions, the two passes
  // in one: they agree but for rounding.
  SetBandFilterMemoryCap(0);
  const Image oneAtATime = Convolve(noise, 15 << 16, PlaneOf(mask));
  int far = 0;
  for (int32_t v = 0; v < 180; ++v)
    for (int32_t h = 100; h < 200; ++h) far += std::abs(oneAtATime.At(v, h) - result.At(v, h)) > 3;
  EXPECT_EQ(far, 0);
}

// A virtual memory too small for a band across the whole width: the area
// is cut into vertical strips of whole tile columns.
class GaussianStripsTest : public FilterTest {
 protected:
  int64_t Budget() const override { return 1 << 20; }
};

TEST_F(GaussianStripsTest, StripsGiveTheSameBytesAsThePlainArithmetic) {
  const Image noise = Image::Noise(160, 9000, 23);
  const PlaneRef source = PlaneOf(noise);
  const PlaneRef destination = Plane(source->Bounds());
  const CaughtFailure caught = CatchAnyFailure([&] {
    RunConvolution(Source(source), Destination(destination), source->Bounds(), kFixedOne, false, PlaneRef());
  });
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_EQ(Differences(ImageOf(destination), ReferenceGaussian(noise, 1.0), source->Bounds()), 0);
}

}  // namespace
