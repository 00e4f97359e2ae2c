#pragma once
// Planes for the band filter engine's tests, and plain reference forms of
// the filters: every sample read beyond the plane repeats the nearest edge
// sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "operations/filters/BandFilter.h"
#include "operations/filters/FilterChannel.h"
#include "tests/imagedata/PlaneTestSupport.h"

// A grey image held as rows, read with edge replication.
struct Image {
  int32_t height = 0, width = 0;
  Samples pixels;
  uint8_t At(int32_t v, int32_t h) const {
    v = std::clamp(v, 0, height - 1);
    h = std::clamp(h, 0, width - 1);
    return pixels[size_t(v) * size_t(width) + size_t(h)];
  }
  uint8_t& operator()(int32_t v, int32_t h) { return pixels[size_t(v) * size_t(width) + size_t(h)]; }
  static Image Noise(int32_t height, int32_t width, uint32_t seed) {
    Image image{height, width, Samples(size_t(height) * size_t(width))};
    std::mt19937 random(seed);
    for (uint8_t& b : image.pixels) b = uint8_t(random());
    return image;
  }
  static Image Filled(int32_t height, int32_t width, uint8_t value) {
    return {height, width, Samples(size_t(height) * size_t(width), value)};
  }
  // Each sample from a function of its position.
  static Image Of(int32_t height, int32_t width, const std::function<uint8_t(int32_t, int32_t)>& f) {
    Image image = Filled(height, width, 0);
    for (int32_t v = 0; v < height; ++v)
      for (int32_t h = 0; h < width; ++h) image(v, h) = f(v, h);
    return image;
  }
};

// The number of samples in the rectangle (the whole of a) that differ.
inline int Differences(const Image& a, const Image& b, const LongRect& rect) {
  if (a.pixels.empty() || b.pixels.empty()) return -1;
  int count = 0;
  for (int32_t v = rect.top; v < rect.bottom; ++v)
    for (int32_t h = rect.left; h < rect.right; ++h) count += a.At(v, h) != b.At(v, h);
  return count;
}
inline int Differences(const Image& a, const Image& b) { return Differences(a, b, {0, 0, a.height, a.width}); }

class FilterTest : public PlaneTest {
 protected:
  void TearDown() override {
    SetBandFilterMemoryCap(0);
    PlaneTest::TearDown();
  }
  // A plane at the origin holding the image.
  static PlaneRef PlaneOf(const Image& image) {
    PlaneRef plane = Plane({0, 0, image.height, image.width});
    SetRows(*plane, plane->Bounds(), image.pixels);
    return plane;
  }
  static Image ImageOf(const PlaneRef& plane) {
    const LongRect& b = plane->Bounds();
    return {b.bottom - b.top, b.right - b.left, Rows(*plane)};
  }
  static FilterChannel Source(const PlaneRef& plane, int16_t outside = kRepeatEdgePixels) {
    return {plane, nullptr, outside};
  }
  static FilterChannel Destination(const PlaneRef& plane) { return {plane, nullptr, kRepeatEdgePixels}; }
};

// The exact Gaussian kernel of a deviation in pixels: sampled at the
// pixel edges, made integers that sum to 255, outer zeros trimmed.
inline std::vector<int32_t> ReferenceGaussianWeights(double s) {
  const int k = int(std::floor(s * 10 + 0.5));
  const int h = (k + 1) / 2;
  auto g = [s](double x) { return std::exp(-x * x / (2 * s * s)); };
  std::vector<double> real(size_t(2 * h + 1));
  for (int i = -h; i <= h; ++i)
    real[size_t(i + h)] = i == 0 ? (1 + g(0.5)) / 2 : (g(std::abs(i) - 0.5) + g(std::abs(i) + 0.5)) / 2;
  double sum = 0;
  for (double w : real) sum += w;
  std::vector<int32_t> weights;
  int total = 0;
  for (double w : real) {
    weights.push_back(std::min(255, int(w / sum * 255)));
    total += weights.back();
  }
  weights[size_t(h)] += 255 - total;
  while (weights.size() > 1 && weights.front() == 0) {
    weights.erase(weights.begin());
    weights.pop_back();
  }
  return weights;
}

// Rows, then columns, each sample the weighted sum in 2^23 units rounded.
inline Image ReferenceGaussian(const Image& source, double deviation) {
  const std::vector<int32_t> weights = ReferenceGaussianWeights(deviation);
  const int r = int(weights.size() / 2);
  std::vector<int64_t> fixed;
  for (int32_t w : weights) fixed.push_back((int64_t(w) << 23) / 255);
  auto pass = [&](const Image& in, bool rows) {
    Image out = Image::Filled(in.height, in.width, 0);
    for (int32_t v = 0; v < in.height; ++v)
      for (int32_t h = 0; h < in.width; ++h) {
        int64_t sum = 0x404040;
        for (int i = -r; i <= r; ++i) sum += fixed[size_t(i + r)] * (rows ? in.At(v, h + i) : in.At(v + i, h));
        out(v, h) = sum >= 0x7F800000 ? 255 : uint8_t(sum >> 23);
      }
    return out;
  };
  return pass(pass(source, true), false);
}
