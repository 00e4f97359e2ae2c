/*
 * Makes small pictures in memory and computes, in plain double arithmetic, what a geometric effect
 * should make of them. A test fills a TestPicture with smooth or random samples, passes its View
 * to the kernel, and gives the same mapping to ReferenceWarp, which reads each pixel through
 * ReferenceBilinear. WithinLevels then compares the two results, allowing a small difference for
 * rounding.
 */
#pragma once
// Small pictures for the effect kernels' tests and the references they are
// checked against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "plugins/bundled/effects/Raster.h"

// Rows are packed without padding and channels are interleaved. When alpha is set, the last
// channel is the transparency and counts among the channels.
struct TestPicture {
  int width = 0, height = 0, channels = 0;
  bool alpha = false;
  std::vector<uint8_t> bytes;

  TestPicture() = default;
  TestPicture(int w, int h, int c, bool hasAlpha = false)
      : width(w), height(h), channels(c), alpha(hasAlpha), bytes(size_t(w) * size_t(h) * size_t(c)) {}
  // With width 10 and 4 channels, At(2, 1) is byte (1 * 10 + 2) * 4 = 48. Coordinates are not
  // checked.
  uint8_t* At(int x, int y) { return bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels); }
  const uint8_t* At(int x, int y) const {
    return bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
  }
  // The view points into bytes, so it holds only while the picture lives and bytes is not resized.
  effects::Raster View() { return {bytes.data(), width, height, channels, ptrdiff_t(width) * channels, alpha}; }
  effects::ConstRaster View() const {
    return {bytes.data(), width, height, channels, ptrdiff_t(width) * channels, alpha};
  }
  // The same shape with every sample 0, ready to be rendered into.
  TestPicture Blank() const { return TestPicture(width, height, channels, alpha); }
};

// Gentle waves in every channel (at most some 30 levels between neighbours),
// so that a pixel read from a slightly wrong place shows by a level or two.
inline TestPicture SmoothPicture(int w, int h, int c, bool alpha = false) {
  // The samples stay within 128 ± 90, that is 38 to 218, so none wraps when stored in a byte.
  TestPicture p(w, h, c, alpha);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c; ++k)
        p.At(x, y)[k] = uint8_t(std::lround(128 + 90 * std::sin(x / 3.1 + k) * std::cos(y / 4.3 - k)));
  // Replaces the last channel's waves with values from 70 to 250; never 0, so every pixel's colour
  // keeps some weight.
  if (alpha)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.At(x, y)[c - 1] = uint8_t(std::lround(160 + 90 * std::cos((x + y) / 5.0)));
  return p;
}

// The generator gives the same sequence for a seed on every platform, so a failure can be
// repeated.
inline TestPicture RandomPicture(int w, int h, int c, bool alpha = false, unsigned seed = 7) {
  TestPicture p(w, h, c, alpha);
  std::mt19937 random(seed);
  for (uint8_t& b : p.bytes) b = uint8_t(random());
  return p;
}

// The picture read at (x, y) (pixel index coordinates), bilinearly between
// pixels, the edge pixels beyond the picture; colours weighed by their
// transparency.
inline std::vector<double> ReferenceBilinear(const TestPicture& p, double x, double y) {
  // Clamping comes before the split into whole and fraction: at width 37, x = 40 becomes 36 with
  // fraction 0, and x1 stays at 36 too.
  x = std::clamp(x, 0.0, double(p.width - 1));
  y = std::clamp(y, 0.0, double(p.height - 1));
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
  const double fx = x - x0, fy = y - y0;
  // In the same order as the pixels below. For fractions 0.25 across and 0.5 down they are 0.375,
  // 0.125, 0.375 and 0.125.
  const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const uint8_t* pixels[4] = {p.At(x0, y0), p.At(x1, y0), p.At(x0, y1), p.At(x1, y1)};
  std::vector<double> out(size_t(p.channels), 0.0);
  const int colours = p.alpha ? p.channels - 1 : p.channels;
  double coverage = 0;
  if (p.alpha)
    for (int i = 0; i < 4; ++i) coverage += weights[i] * pixels[i][colours];
  // Halfway between 200 at transparency 255 and 0 at transparency 0, coverage is 127.5 and the
  // colour 0.5 * 200 * 255 / 127.5 = 200, not 100. With coverage 0 the plain weights are used,
  // which avoids dividing by zero.
  for (int k = 0; k < colours; ++k)
    for (int i = 0; i < 4; ++i)
      out[size_t(k)] += weights[i] * pixels[i][k] * (p.alpha && coverage > 0 ? pixels[i][colours] / coverage : 1.0);
  if (p.alpha) out[size_t(colours)] = coverage;
  return out;
}

// The result a mapping gives: each pixel read where `source` says (pixel
// index coordinates), bilinearly.
inline TestPicture ReferenceWarp(const TestPicture& p, const std::function<void(int x, int y, double& sx, double& sy)>& source) {
  TestPicture out = p.Blank();
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // A mapping that leaves these alone returns the pixel unchanged.
      double sx = x, sy = y;
      source(x, y, sx, sy);
      const std::vector<double> v = ReferenceBilinear(p, sx, sy);
      for (int k = 0; k < p.channels; ++k) out.At(x, y)[k] = uint8_t(std::clamp(std::lround(v[size_t(k)]), 0L, 255L));
    }
  return out;
}

// Every sample of `actual` within `levels` of `expected`.
inline ::testing::AssertionResult WithinLevels(const TestPicture& actual, const TestPicture& expected, int levels) {
  // Compares the number of samples, not width and height; a difference of exactly `levels` passes.
  if (actual.bytes.size() != expected.bytes.size()) return ::testing::AssertionFailure() << "sizes differ";
  int worst = 0, count = 0;
  size_t first = 0;
  for (size_t i = 0; i < actual.bytes.size(); ++i) {
    const int d = std::abs(int(actual.bytes[i]) - int(expected.bytes[i]));
    if (d > levels) {
      if (count++ == 0) first = i;
      worst = std::max(worst, d);
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  // Turns the byte index back into a place: with 3 channels and width 10, byte 47 is pixel 15, so
  // x 5, y 1, channel 2.
  const size_t pixel = first / size_t(actual.channels);
  return ::testing::AssertionFailure() << count << " samples off by more than " << levels << " (worst " << worst
                                       << "), the first at x " << pixel % size_t(actual.width) << " y "
                                       << pixel / size_t(actual.width) << " channel " << first % size_t(actual.channels)
                                       << ": " << int(actual.bytes[first]) << " for " << int(expected.bytes[first]);
}
