#include "pixels/FilterSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

#include "pixels/BoxMean.h"
#include "pixels/ConvolveTaps.h"
#include "pixels/FilterState.h"
#include "pixels/MathRoutines.h"
#include "tests/pixels/PixelTestSupport.h"
#include "tests/pixels/TestPlane.h"

namespace {

class FilterSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
  void SetUp() override {
    filt::SetFilterParams::Call(0, 0, 0, 0);
    filt::SetBandOrigin::Call(0, 0);
  }
  static void SetParams(FilterParam p1, FilterParam p2, FilterParam p3) {
    filt::SetFilterParams::Call(0, p1, p2, p3);
  }
  template <class T>
  static FilterParam Pointer(T* p) {
    return reinterpret_cast<FilterParam>(p);
  }
};

// Runs a kernel of the usual convention from one plane into another of the
// same shape.
template <class Slot>
TestPlane Apply(const TestPlane& src, uint8_t fill = 0) {
  TestPlane dst(src.rows(), src.cols(), src.margin(), fill);
  Slot::Call(src.data(), dst.data(), int16_t(src.rows()), int16_t(src.cols()), src.stride(),
             dst.stride());
  return dst;
}

// A box of the given radius over a plane, keeping `margin` of the result:
// each window's exact sum from a table of sums of every top-left rectangle.
TestPlane NaiveBox(const TestPlane& in, int radius, int margin) {
  const int m = in.margin(), h = in.rows() + 2 * m, w = in.cols() + 2 * m;
  std::vector<uint64_t> sums(size_t(h + 1) * size_t(w + 1), 0);
  auto S = [&](int r, int c) -> uint64_t& { return sums[size_t(r) * size_t(w + 1) + size_t(c)]; };
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) S(r + 1, c + 1) = in(r - m, c - m) + S(r, c + 1) + S(r + 1, c) - S(r, c);
  const uint64_t n = uint64_t(2 * radius + 1), area = n * n;
  TestPlane out(in.rows(), in.cols(), margin);
  for (int r = -margin; r < in.rows() + margin; ++r)
    for (int c = -margin; c < in.cols() + margin; ++c) {
      const int top = r - radius + m, left = c - radius + m, bottom = top + int(n), right = left + int(n);
      const uint64_t sum = S(bottom, right) - S(top, right) - S(bottom, left) + S(top, left);
      out(r, c) = uint8_t(((sum + area / 2) * (8388608 / area)) >> 23);
    }
  return out;
}

TEST_F(FilterSuite, BlurAndSharpenOfASpikeAndOfFlatAreas) {
  TestPlane spike(5, 5, 1, 0);
  spike(2, 2) = 255;
  const TestPlane blurred = Apply<filt::Blur3x3>(spike);
  EXPECT_EQ(blurred(2, 2), 128);
  for (auto [r, c] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) EXPECT_EQ(blurred(r, c), 32);
  EXPECT_EQ(blurred(1, 1), 0);
  EXPECT_EQ(Apply<filt::Sharpen3x3>(spike)(2, 2), 255);

  TestPlane hole(5, 5, 1, 255);
  hole(2, 2) = 0;
  EXPECT_EQ(Apply<filt::Sharpen3x3>(hole)(2, 2), 0);

  // Every 3 x 3 kernel that averages or sharpens keeps a flat area flat.
  for (uint8_t v : {0, 1, 77, 254, 255}) {
    const TestPlane flat(4, 6, 1, v);
    for (const TestPlane& out :
         {Apply<filt::Blur3x3>(flat), Apply<filt::BlurMore3x3>(flat), Apply<filt::Sharpen3x3>(flat),
          Apply<filt::SharpenMore3x3>(flat), Apply<filt::BoxMean3x3>(flat), Apply<filt::Median3x3>(flat)})
      for (uint8_t s : out.Inner()) ASSERT_EQ(s, v);
    for (uint8_t d : Apply<filt::MinimumDirection3x3>(flat).Inner()) EXPECT_EQ(d, 4);  // the centre wins ties
    for (uint8_t d : Apply<filt::LocalDeviation3x3>(flat).Inner()) EXPECT_EQ(d, 0);
  }
}

TEST_F(FilterSuite, EdgeStrengthFollowsTheGradientThroughTheMap) {
  std::array<uint8_t, 256> identity;
  std::iota(identity.begin(), identity.end(), 0);
  SetParams(Pointer(identity.data()), 0, 0);
  // A diagonal ramp: both gradients are 80, so the magnitude is 80 x sqrt(2).
  TestPlane ramp(3, 3, 1);
  for (int r = -1; r <= 3; ++r)
    for (int c = -1; c <= 3; ++c) ramp(r, c) = uint8_t(100 + 10 * c - 10 * r);
  for (uint8_t m : Apply<filt::SobelMagnitudeMapped>(ramp).Inner()) EXPECT_EQ(m, 113);
  // A hard vertical edge saturates.
  TestPlane edge(3, 4, 1, 0);
  for (int r = -1; r <= 3; ++r)
    for (int c = 2; c <= 4; ++c) edge(r, c) = 255;
  const TestPlane strength = Apply<filt::SobelMagnitudeMapped>(edge);
  EXPECT_EQ(strength(1, 1), 255);
  EXPECT_EQ(strength(1, 3), 0);
}

TEST_F(FilterSuite, ContourTracing) {
  std::array<uint8_t, 256> map{};
  map[0] = 9;
  map[255] = 200;
  TestPlane src(4, 4, 1, 50);
  for (int r = -1; r <= 4; ++r) src(r, 2) = src(r, 3) = src(r, 4) = 150;
  SetParams(-1, -1, Pointer(map.data()));
  for (uint8_t s : Apply<filt::TraceContour>(src).Inner()) EXPECT_EQ(s, 9);
  // Upper level 100: the bright samples next to the dark ones; lower level
  // 60: the dark samples next to the bright ones.
  SetParams(100, -1, Pointer(map.data()));
  TestPlane traced = Apply<filt::TraceContour>(src);
  EXPECT_EQ(traced(1, 1), 9);
  EXPECT_EQ(traced(1, 2), 200);
  EXPECT_EQ(traced(1, 3), 9);
  SetParams(-1, 60, Pointer(map.data()));
  traced = Apply<filt::TraceContour>(src);
  EXPECT_EQ(traced(1, 1), 200);
  EXPECT_EQ(traced(1, 2), 9);
}

TEST_F(FilterSuite, MediansAgreeWithSorting) {
  const TestPlane src = TestPlane::Random(23, 31, 3, 7);
  SetParams(1, 0, 0);
  EXPECT_EQ(Apply<filt::Median3x3>(src).bytes(), Apply<filt::MedianRadius>(src).bytes());
  SetParams(3, 0, 0);
  const TestPlane median = Apply<filt::MedianRadius>(src);
  for (int r = 0; r < src.rows(); ++r)
    for (int c = 0; c < src.cols(); ++c) {
      std::vector<uint8_t> window;
      for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j) window.push_back(src(r + i, c + j));
      std::nth_element(window.begin(), window.begin() + 24, window.end());
      ASSERT_EQ(median(r, c), window[24]) << r << "," << c;
    }
}

TEST_F(FilterSuite, BoxMeanTakesAnyWidthInChunks) {
  // More columns than the column sums hold at once, and a box wider than
  // they could ever hold.
  for (auto [radius, cols] : {std::pair{2, 2200}, {40, 2200}, {1030, 2}}) {
    const TestPlane src = TestPlane::Random(2, cols, radius, uint32_t(radius));
    TestPlane dst(2, cols, 0);
    filt::BoxMeanRadius::Call(src.data(), dst.data(), 2, int16_t(cols), src.stride(),
                              dst.stride(), int16_t(radius));
    EXPECT_EQ(dst.bytes(), NaiveBox(src, radius, 0).bytes()) << radius;
  }
}

TEST_F(FilterSuite, FastBoxMeanMatchesThePlainLoop) {
  struct Case {
    int rows, cols, radius;
    uint8_t fill;  // 0 and 255 are flat; anything else means random
  };
  const Case cases[] = {{9, 70, 1, 1},    {5, 2100, 3, 1},  {5, 300, 30, 1},   {4, 40, 127, 1},
                        {4, 30, 128, 1},  {7, 53, 5, 255},  {7, 53, 5, 0},     {3, 1, 9, 1},
                        {40, 17, 2, 255}, {2, 2050, 1, 1},   {1, 100, 4, 1}};
  for (const Case& k : cases) {
    TestPlane src = k.fill == 1 ? TestPlane::Random(k.rows, k.cols, k.radius, uint32_t(k.cols))
                                : TestPlane(k.rows, k.cols, k.radius, k.fill);
    TestPlane fast(k.rows, k.cols, 1, 17), plain(k.rows, k.cols, 1, 17);
    BoxMeanArea(src.data(), fast.data(), k.rows, k.cols, src.stride(), fast.stride(), k.radius);
    BoxMeanAreaReference(src.data(), plain.data(), k.rows, k.cols, src.stride(), plain.stride(),
                         k.radius);
    EXPECT_EQ(fast.bytes(), plain.bytes()) << k.rows << "x" << k.cols << " r" << k.radius;
    if (k.fill != 1) {
      for (uint8_t s : fast.Inner()) ASSERT_EQ(s, k.fill);
    }
  }
}

// The boxes of the last plan, largest first.
std::vector<int16_t> PlannedBoxes() {
  const FilterSuiteState& f = Filter();
  return {f.boxes.begin(), f.boxes.begin() + f.boxCount};
}

TEST_F(FilterSuite, BoxSequencePlans) {
  struct Plan {
    int32_t spread;
    uint8_t fewer;
    std::vector<int16_t> boxes;
  };
  const Plan plans[] = {
      {3 << 16, 0, {2, 2, 2, 2, 1}},
      {30 << 16, 0, {23, 23, 23, 22, 22, 5, 1}},
      {3 << 16, 1, {3, 2, 2, 1}},
      {1 << 15, 0, {}},
  };
  for (const Plan& p : plans) {
    const int16_t margin = filt::PlanBoxSequence::Call(p.spread, p.fewer);
    EXPECT_EQ(PlannedBoxes(), p.boxes) << p.spread;
    EXPECT_EQ(margin, std::accumulate(p.boxes.begin(), p.boxes.end(), 0)) << p.spread;
  }
  // A wide spread stops at 15 boxes, each at most 128.
  filt::PlanBoxSequence::Call(400 << 16, 0);
  const std::vector<int16_t> wide = PlannedBoxes();
  EXPECT_EQ(wide.size(), 15u);
  EXPECT_LE(wide.front(), 128);
  EXPECT_TRUE(std::is_sorted(wide.rbegin(), wide.rend()));
}

TEST_F(FilterSuite, BoxSequenceBlurMatchesBoxesRunOneAfterAnother) {
  struct Case {
    int32_t spread;
    int rows, cols;
  };
  // The wide case crosses the column chunks of every pass.
  for (const Case& k : {Case{3 << 16, 11, 2300}, Case{30 << 16, 5, 140}, Case{5 << 15, 9, 9}}) {
    const int margin = filt::PlanBoxSequence::Call(k.spread, 0);
    const TestPlane src = TestPlane::Random(k.rows, k.cols, margin, uint32_t(k.cols));
    TestPlane dst(k.rows, k.cols, margin);
    std::vector<uint8_t> s0(size_t(k.rows + 2 * margin) * size_t(dst.stride()));
    filt::SetScratchBuffer::Call(0, 0, s0.data());
    filt::BoxSequenceBlur::Call(src.data(), dst.data(), int16_t(k.rows), int16_t(k.cols),
                                src.stride(), dst.stride());
    TestPlane expected = src;
    int left = margin;
    for (int16_t r : PlannedBoxes()) {
      left -= r;
      expected = NaiveBox(expected, r, left);
    }
    EXPECT_EQ(dst.Inner(), expected.Inner()) << k.spread;
  }
}

TEST_F(FilterSuite, SeparableConvolutionMatchesTheKernelAppliedTwice) {
  const int32_t weights[7] = {4, 18, 52, 107, 52, 18, 4};  // 255 in all
  filt::SetConvolutionKernel::Call(weights, 3);
  const TestPlane src = TestPlane::Random(13, 21, 3, 5);
  TestPlane dst(13, 21, 0);
  std::vector<uint8_t> s0(size_t(13 + 6) * size_t(src.stride()));
  filt::SetScratchBuffer::Call(0, 0, s0.data());
  filt::ConvolveSeparable::Call(src.data(), dst.data(), 13, 21, src.stride(), dst.stride());

  auto tap = [&](int i) { return int64_t((int64_t(weights[i]) << 23) / 255); };
  auto result = [](int64_t sum) { return uint8_t(sum >= 0x7F800000 ? 255 : sum >> 23); };
  TestPlane across(13, 21, 3);
  for (int r = -3; r < 16; ++r)
    for (int c = 0; c < 21; ++c) {
      int64_t sum = 0x404040;
      for (int i = 0; i < 7; ++i) sum += src(r, c + i - 3) * tap(i);
      across(r, c) = result(sum);
    }
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 21; ++c) {
      int64_t sum = 0x404040;
      for (int i = 0; i < 7; ++i) sum += across(r + i - 3, c) * tap(i);
      ASSERT_EQ(dst(r, c), result(sum)) << r << "," << c;
    }

  // Weights that sum past 255 saturate rather than wrap; negative sums give 0.
  const int32_t strong[3] = {0, 600, 0}, negative[3] = {0, -255, 0};
  const TestPlane bright(1, 4, 1, 200);
  filt::SetConvolutionKernel::Call(strong, 1);
  for (uint8_t v : Apply<filt::ConvolveRows>(bright).Inner()) EXPECT_EQ(v, 255);
  filt::SetConvolutionKernel::Call(negative, 1);
  for (uint8_t v : Apply<filt::ConvolveColumns>(bright).Inner()) EXPECT_EQ(v, 0);
}

// The byte form of symmetric kernels (16-bit sums) gives the bytes of the
// general loop's 32-bit weights, along rows and down columns, for flat white
// (the largest sums), random samples and widths on either side of a vector;
// kernels it does not take (uneven, too long) still run the general loop.
TEST_F(FilterSuite, ByteTapKernelsGiveTheGeneralLoopsBytes) {
  auto weightsOf = [](std::initializer_list<int32_t> half) {  // centre first
    std::vector<int32_t> w(half.begin(), half.end());
    std::vector<int32_t> full(w.rbegin(), w.rend());
    full.insert(full.end(), w.begin() + 1, w.end());
    return full;
  };
  std::vector<int32_t> longest(65, 3);
  longest[32] = 255 - 64 * 3;
  std::vector<int32_t> tooLong(67, 1);
  const std::vector<std::vector<int32_t>> kernels = {
      {255},
      weightsOf({107, 52, 18, 4}),
      weightsOf({63, 50, 27, 11, 3, 1}),  // 247 in all
      weightsOf({255, 0, 0}),
      weightsOf({1, 1}),
      weightsOf({127, 64}),  // 255 exactly with odd halves
      longest,
      tooLong,
      {10, 200, 45},  // uneven
  };
  auto expected = [](const std::vector<int32_t>& w, auto sample) {
    int64_t sum = 0x404040;
    for (size_t i = 0; i < w.size(); ++i) sum += sample(int(i) - int(w.size() / 2)) * ((int64_t(w[i]) << 23) / 255);
    return uint8_t(sum >= 0x7F800000 ? 255 : sum >> 23);
  };
  for (const auto& w : kernels) {
    const int radius = int(w.size() / 2);
    ByteTaps taps;
    EXPECT_EQ(MakeByteTaps(w.data(), radius, taps), radius <= kByteTapsLongest && w.front() == w.back()) << radius;
    filt::SetConvolutionKernel::Call(w.data(), int16_t(radius));
    for (int cols : {1, 15, 16, 17, 31, 33, 64, 130}) {
      for (uint8_t fill : {uint8_t(255), uint8_t(1)}) {
        const TestPlane src = fill == 1 ? TestPlane::Random(3, cols, radius, uint32_t(cols + radius))
                                        : TestPlane(3, cols, radius, fill);
        const TestPlane across = Apply<filt::ConvolveRows>(src), down = Apply<filt::ConvolveColumns>(src);
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < cols; ++c) {
            ASSERT_EQ(across(r, c), expected(w, [&](int d) { return src(r, c + d); }))
                << "radius " << radius << " width " << cols << " at " << r << "," << c;
            ASSERT_EQ(down(r, c), expected(w, [&](int d) { return src(r + d, c); }))
                << "radius " << radius << " width " << cols << " at " << r << "," << c;
          }
        if (radius > kByteTapsLongest || w.front() != w.back()) continue;
        // The vector form and the plain loop of the byte form alike.
        std::vector<uint8_t> fast(static_cast<size_t>(cols)), plain(static_cast<size_t>(cols));
        ConvolveByteTaps(src.data(), src.stride(), fast.data(), size_t(cols), taps);
        ConvolveByteTapsReference(src.data(), src.stride(), plain.data(), size_t(cols), taps);
        ASSERT_EQ(fast, plain) << "radius " << radius << " width " << cols;
      }
    }
  }
}

TEST_F(FilterSuite, CustomKernels) {
  // Horizontal (1, 2, 1) / 4, plus 10.
  alignas(CustomKernelRecord) uint8_t storage[sizeof(CustomKernelRecord) + 3 * sizeof(CustomKernelEntry)];
  auto* record = reinterpret_cast<CustomKernelRecord*>(storage);
  *record = {2, 4, 10, -1, 0};
  CustomKernelEntry* entries = CustomKernelEntries(record);
  entries[0] = {0, -1, 1, -1, 0};
  entries[1] = {0, 0, 2, -1, 0};
  entries[2] = {0, 1, 1, -1, 0};
  SetParams(Pointer(&record), 0, 0);
  const TestPlane src = TestPlane::Random(3, 8, 1, 3);
  TestPlane dst(3, 8, 0);
  filt::ConvolveCustom::Call(src.data(), dst.data(), 3, 8, src.stride(), dst.stride());
  EXPECT_EQ(record->cachedStride, src.stride());
  EXPECT_EQ(entries[2].sourceOffset, 1);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(dst(r, c), std::min(255, (src(r, c - 1) + 2 * src(r, c) + src(r, c + 1)) / 4 + 10));

  // The same as shifts: (sample << 1) - N, shifted right by 0, for a
  // negative scale negated; and a scale of 0 does not divide.
  entries[0] = {-1, 0, -1, 0, 0};
  entries[1] = {0, 0, 1, 1, 0};
  *record = {1, -1, 200, 0, 0};
  filt::ConvolveCustom::Call(src.data(), dst.data(), 3, 8, src.stride(), dst.stride());
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(dst(r, c), std::clamp(200 - (2 * src(r, c) - src(r - 1, c)), 0, 255));
  *record = {1, 0, 0, -1, 0};
  filt::ConvolveCustom::Call(src.data(), dst.data(), 3, 8, src.stride(), dst.stride());
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(dst(r, c), std::clamp(2 * src(r, c) - src(r - 1, c), 0, 255));
}

// One 3 x 3 minimum or maximum pass, square or plus, as a reference.
TestPlane MinMaxPass(const TestPlane& in, bool maximum, bool square, int margin) {
  TestPlane out(in.rows(), in.cols(), margin);
  for (int r = -margin; r < in.rows() + margin; ++r)
    for (int c = -margin; c < in.cols() + margin; ++c) {
      uint8_t v = in(r, c);
      for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
          if (square || i == 0 || j == 0) v = maximum ? std::max(v, in(r + i, c + j)) : std::min(v, in(r + i, c + j));
      out(r, c) = v;
    }
  return out;
}

TEST_F(FilterSuite, MinimumAndMaximumOverARadius) {
  struct Case {
    int radius;
    bool maximum, alternate;
  };
  const TestPlane src = TestPlane::Random(9, 12, 3, 11);
  std::vector<uint8_t> s0(4096), s1(4096);
  filt::SetScratchBuffer::Call(0, 0, s0.data());
  filt::SetScratchBuffer::Call(0, 1, s1.data());
  for (const Case& k : {Case{1, false, false}, Case{1, true, true}, Case{2, false, false},
                        Case{3, true, true}, Case{3, false, true}, Case{0, true, false}}) {
    SetParams(k.maximum, k.alternate, k.radius);
    const TestPlane dst = Apply<filt::MinOrMaxRadius>(src);
    // Alternating shapes start with the square for a maximum, the plus for a minimum.
    TestPlane expected = src;
    for (int pass = 0; pass < k.radius; ++pass) {
      const bool square = !k.alternate || ((pass % 2 == 0) == k.maximum);
      expected = MinMaxPass(expected, k.maximum, square, k.radius - 1 - pass);
    }
    EXPECT_EQ(dst.Inner(), expected.Inner()) << k.radius << k.maximum << k.alternate;
  }
}

TEST_F(FilterSuite, EdgeLimitedFiltersBlendBackTowardTheSource) {
  const TestPlane src = TestPlane::Random(6, 9, 2, 21);
  std::vector<uint8_t> s0(size_t(10) * size_t(src.stride()));
  filt::SetScratchBuffer::Call(0, 0, s0.data());
  std::array<uint8_t, 256> map;
  // No edge strength anywhere: the plain filter; full strength: the source.
  map.fill(0);
  SetParams(Pointer(map.data()), 0, 0);
  EXPECT_EQ(Apply<filt::SharpenEdgesOnly>(src).Inner(), Apply<filt::Sharpen3x3>(src).Inner());
  EXPECT_EQ(Apply<filt::BlurMoreOffEdges>(src).Inner(), Apply<filt::BlurMore3x3>(src).Inner());
  map.fill(255);
  EXPECT_EQ(Apply<filt::SharpenEdgesOnly>(src).Inner(), src.Inner());
}

TEST_F(FilterSuite, FacetKeepsAStepEdgeSharp) {
  TestPlane step(4, 8, 2, 0);
  for (int r = -2; r < 6; ++r)
    for (int c = 4; c < 10; ++c) step(r, c) = 200;
  std::vector<uint8_t> s0(size_t(8) * size_t(step.stride()));
  filt::SetScratchBuffer::Call(0, 0, s0.data());
  EXPECT_EQ(Apply<filt::FacetSmooth>(step).Inner(), step.Inner());
  EXPECT_NE(Apply<filt::BoxMean3x3>(step).Inner(), step.Inner());
}

TEST_F(FilterSuite, UnsharpMaskAndHighPass) {
  const TestPlane src = TestPlane::Random(3, 40, 0, 8);
  TestPlane blurred = TestPlane::Random(3, 40, 0, 9);
  auto unsharp = [&](FilterParam amount, FilterParam threshold) {
    SetParams(0, amount, threshold);
    TestPlane dst = blurred;
    filt::UnsharpCore::Call(src.data(), dst.data(), 3, 40, src.stride(), dst.stride());
    return dst;
  };
  EXPECT_EQ(unsharp(0, 0).Inner(), src.Inner());
  const TestPlane sharpened = unsharp(100, 0), thresholded = unsharp(100, 20);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 40; ++c) {
      // At 100 % the difference from the blur is added once more.
      const int o = src(r, c), d = ((blurred(r, c) - o) * 4096 + 2048) * 16 >> 16;
      EXPECT_EQ(sharpened(r, c), std::clamp(o - d, 0, 255));
      EXPECT_EQ(thresholded(r, c), std::abs(d) <= 20 ? o : std::clamp(o - d + (d > 0 ? 20 : -20), 0, 255));
    }
  TestPlane high = blurred;
  filt::HighPassDifference::Call(src.data(), high.data(), 3, 40, src.stride(), high.stride());
  for (int c = 0; c < 40; ++c) EXPECT_EQ(high(1, c), std::clamp(src(1, c) - blurred(1, c) + 128, 0, 255));
}

TEST_F(FilterSuite, KindAttributes) {
  struct Case {
    uint8_t kind;
    FilterParam radius;
    uint8_t a, b, c;
    int16_t rows;
  };
  // Flag A comes in as 7 and stays unless the kind clears it.
  const Case cases[] = {{12, 0, 7, 1, 1, 1}, {10, 0, 7, 0, 0, 1}, {13, 0, 7, 0, 0, 0},
                        {13, 1, 0, 1, 1, 1}, {13, 4, 0, 1, 1, 2}, {20, 0, 0, 1, 1, 1},
                        {24, 0, 0, 0, 0, 0}, {30, 0, 7, 1, 1, 0}, {33, 0, 7, 1, 0, 0},
                        {5, 0, 7, 0, 0, 0}};
  for (const Case& k : cases) {
    SetParams(0, 0, k.radius);
    uint8_t a = 7, b = 9, c = 9;
    int16_t rows = 9;
    filt::GetKindAttributes::Call(k.kind, &a, &b, &c, &rows);
    EXPECT_EQ(std::tuple(a, b, c, rows), std::tuple(k.a, k.b, k.c, k.rows)) << int(k.kind);
  }
  EXPECT_EQ(FilterSlotForKind(20), 32);
  EXPECT_EQ(FilterSlotForKind(14), -1);
}

TEST_F(FilterSuite, RandomTables) {
  SetRandomSeed(1);
  std::vector<uint8_t> directions(5000);
  filt::RandomDirections::Call(directions.data(), 5000);
  const std::set<uint8_t> seen(directions.begin(), directions.end());
  EXPECT_EQ(seen, (std::set<uint8_t>{0, 1, 2, 3, 5, 6, 7, 8}));

  std::vector<int16_t> values(300);
  filt::RandomSpacedValues::Call(values.data(), 300, 255, 100);
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_GE(std::abs(values[i] - (i ? values[i - 1] : 0)), 100);
    ASSERT_LE(values[i], 255);
  }
  // No value under a mask of 3 is 10 away from another: each first draw is
  // kept rather than drawing for ever.
  filt::RandomSpacedValues::Call(values.data(), 300, 3, 10);
  EXPECT_EQ(std::set<int16_t>(values.begin(), values.end()), (std::set<int16_t>{0, 1, 2, 3}));

  filt::RandomOffsets::Call(values.data(), 300, 3);
  EXPECT_EQ(*std::min_element(values.begin(), values.end()), -3);
  EXPECT_EQ(*std::max_element(values.begin(), values.end()), 3);
  filt::RandomOffsets::Call(values.data(), 300, -5);
  for (int16_t v : values) EXPECT_EQ(v, 0);

  // The noise has the amount (in 1/4096) as its standard deviation.
  std::vector<int16_t> noise(20000);
  filt::GaussianNoise::Call(noise.data(), 20000, 1024);
  double sum = 0, squares = 0;
  for (int16_t v : noise) {
    sum += v;
    squares += double(v) * v;
  }
  const double mean = sum / 20000, deviation = std::sqrt(squares / 20000 - mean * mean);
  EXPECT_NEAR(mean, 0, 10);
  EXPECT_NEAR(deviation, 1024, 40);
  filt::GaussianNoise::Call(noise.data(), 100, 0);
  EXPECT_TRUE(std::all_of(noise.begin(), noise.begin() + 100, [](int16_t v) { return v == 0; }));
}

TEST_F(FilterSuite, BandKernelsFindTheirRowsThroughTheBandOrigin) {
  // Tables of 20 rows of 30 values: row offsets 30 apart; the band starts
  // at image row 7, column 4 of an image whose bounds start at (5, 1).
  FilterBounds bounds{5, 1, 25, 31};
  std::vector<int16_t> offsets(20), noise(600);
  for (int i = 0; i < 20; ++i) offsets[size_t(i)] = int16_t(30 * i);
  for (int i = 0; i < 600; ++i) noise[size_t(i)] = int16_t(i % 2 ? -i : i);
  filt::SetBandOrigin::Call(7, 4);
  SetParams(Pointer(noise.data()), Pointer(offsets.data()), Pointer(&bounds));
  const TestPlane src(3, 5, 1, 100);
  const TestPlane noisy = Apply<filt::AddNoiseBand>(src);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) {
      const int i = 30 * (2 + r) + 3 + c;
      EXPECT_EQ(noisy(r, c), std::clamp(100 + (i % 2 ? -i : i), 0, 255));
    }

  // Diffuse: every direction east takes each sample's right neighbour.
  std::vector<uint8_t> directions(600, 5);
  SetParams(Pointer(directions.data()), Pointer(offsets.data()), Pointer(&bounds));
  const TestPlane ramp = [] {
    TestPlane p(3, 5, 1);
    for (int r = -1; r < 4; ++r)
      for (int c = -1; c < 6; ++c) p(r, c) = uint8_t(10 * c + r);
    return p;
  }();
  const TestPlane diffused = Apply<filt::DiffuseNormal>(ramp);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(diffused(r, c), ramp(r, c + 1));
  const TestPlane darker = Apply<filt::DiffuseDarken>(ramp), lighter = Apply<filt::DiffuseLighten>(ramp);
  EXPECT_EQ(darker(1, 1), ramp(1, 1));
  EXPECT_EQ(lighter(1, 1), ramp(1, 2));
}

TEST_F(FilterSuite, MosaicCells) {
  // More cells in a row than the sums hold at once.
  const TestPlane src = TestPlane::Random(2, 2200, 0, 4);
  TestPlane dst(2, 2200, 0);
  filt::CellMeans::Call(src.data(), dst.data(), src.stride(), dst.stride(), 1, 1100, 2, 2, nullptr);
  for (int k = 0; k < 1100; ++k) {
    const int sum = src(0, 2 * k) + src(0, 2 * k + 1) + src(1, 2 * k) + src(1, 2 * k + 1);
    for (int r = 0; r < 2; ++r)
      for (int c = 2 * k; c < 2 * k + 2; ++c) ASSERT_EQ(dst(r, c), (sum + 2) / 4) << k;
  }

  // Cells on the image grid: a band from image row -3, column 5, cells of
  // 4 at rows -4, 0 and 4 and at columns 4, 8 and 12. Cells the band cuts
  // are averaged whole from the rows and columns around it, so that a cell
  // has one value wherever the bands and tiles fall; the image bounds cut
  // the cells at row -2 and column 14.
  for (const bool cutByBounds : {false, true}) {
    SCOPED_TRACE(cutByBounds ? "bounds at row -2, column 14" : "bounds far away");
    FilterBounds bounds = cutByBounds ? FilterBounds{-2, 0, 100, 14} : FilterBounds{-10, 0, 100, 100};
    filt::SetBandOrigin::Call(-3, 5);
    SetParams(4, 0, Pointer(&bounds));
    const TestPlane band = TestPlane::Random(6, 9, 4, 6);
    const TestPlane mosaic = Apply<filt::MosaicAligned>(band);
    // Band rows and columns of the cells, clipped to the bounds.
    const int top = bounds.top + 3, right = bounds.right - 5;
    const std::pair<int, int> rowCells[] = {{std::max(-1, top), 3}, {3, 7}},
                              colCells[] = {{-1, 3}, {3, 7}, {7, std::min(11, right)}};
    for (auto [r0, r1] : rowCells)
      for (auto [c0, c1] : colCells) {
        int sum = 0, area = (r1 - r0) * (c1 - c0);
        for (int r = r0; r < r1; ++r)
          for (int c = c0; c < c1; ++c) sum += band(r, c);
        const uint8_t mean = uint8_t(double(sum + area / 2) * (1.0 / area));
        for (int r = std::max(r0, 0); r < std::min(r1, 6); ++r)
          for (int c = std::max(c0, 0); c < std::min(c1, 9); ++c) ASSERT_EQ(mosaic(r, c), mean) << r << "," << c;
      }
  }
  // The unaligned form: whole cells from the corner, the rest as smaller cells.
  const TestPlane band = TestPlane::Random(6, 9, 0, 6);
  TestPlane unaligned(6, 9, 0);
  filt::MosaicUnaligned::Call(band.data(), unaligned.data(), 6, 9, band.stride(), unaligned.stride(), 4);
  const uint8_t corner = uint8_t((band(4, 8) + band(5, 8) + 1) / 2);  // a cell of 2 x 1
  EXPECT_EQ(unaligned(4, 8), corner);
  EXPECT_EQ(unaligned(5, 8), corner);
  // Cells of no size leave the destination alone.
  const TestPlane before = unaligned;
  filt::MosaicUnaligned::Call(band.data(), unaligned.data(), 6, 9, band.stride(), unaligned.stride(), 0);
  EXPECT_EQ(unaligned.bytes(), before.bytes());
}

TEST_F(FilterSuite, BoxSequenceAcrossRowsAndDownColumns) {
  filt::PlanBoxSequence::Call(4 << 16, 0);
  const std::vector<int16_t> boxes = PlannedBoxes();
  const int margin = std::accumulate(boxes.begin(), boxes.end(), 0);
  for (bool across : {true, false}) {
    TestPlane src = TestPlane::Random(7, 9, margin, across ? 1 : 2);
    // One-dimensional boxes in turn, each result at its own position.
    TestPlane expected = src;
    int left = margin;
    for (int16_t r : boxes) {
      left -= r;
      TestPlane next(7, 9, margin);
      for (int y = across ? 0 : -left; y < 7 + (across ? 0 : left); ++y)
        for (int x = across ? -left : 0; x < 9 + (across ? left : 0); ++x) {
          uint32_t sum = 0;
          for (int i = -r; i <= r; ++i) sum += across ? expected(y, x + i) : expected(y + i, x);
          const uint32_t n = uint32_t(2 * r + 1);
          next(y, x) = uint8_t(((sum + n / 2) * (8388608 / n)) >> 23);
        }
      expected = next;
    }
    TestPlane dst(7, 9, margin);
    (across ? filt::BoxSequenceRows::Call : filt::BoxSequenceColumns::Call)(
        src.data(), dst.data(), 7, 9, src.stride(), dst.stride());
    EXPECT_EQ(dst.Inner(), expected.Inner()) << across;
  }
}

TEST_F(FilterSuite, MotionBlurIsACentredRunningMean) {
  const TestPlane src = TestPlane::Random(4, 10, 3, 12);
  SetParams(-4, 5, 0);
  const TestPlane rows = Apply<filt::MotionBlurRows>(src), cols = Apply<filt::MotionBlurColumns>(src);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 10; ++c) {
      int across = 0, down = 0;
      for (int i = -2; i <= 3; ++i) across += src(r, c + i);  // 6 samples from 2 to the left
      for (int i = -2; i <= 2; ++i) down += src(r + i, c);     // 5 samples from 2 up
      EXPECT_EQ(rows(r, c), ((across + 3) * (8388608 / 6)) >> 23);
      EXPECT_EQ(cols(r, c), ((down + 2) * (8388608 / 5)) >> 23);
    }
}

TEST_F(FilterSuite, WindowMinimumMaximumCombination) {
  // With one window over the whole row, only the sample that is neither the
  // lowest nor the highest rises.
  const uint8_t a[3] = {0, 10, 20};
  uint8_t dst[3] = {0, 0, 0}, maxima[8], minima[8];
  filt::WindowMinMaxCombine::Call(a, a, dst, 1, 3, 3, 3, 2, maxima, minima);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 3), (std::vector<uint8_t>{0, 10, 0}));
}

}  // namespace
