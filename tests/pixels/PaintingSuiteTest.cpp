#include "pixels/PaintingSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pixels/HypotTable.h"
#include "pixels/MemorySuite.h"
#include "pixels/NoiseBuffer.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

constexpr int kRows = 8, kCols = 10, kStride = 12, kPlanes = 6;

class PaintingSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
  void SetUp() override {
    buffer_.assign(size_t(kRows) * kStride * kPlanes, 0);
    pntg::SetPaintBuffer::Call(buffer_.data(), kRows, kCols, kStride, kPlanes);
    InstallNoiseBuffer();  // every test starts from the same noise
  }
  uint8_t& Cell(int plane, int row, int col) {
    return buffer_[size_t(plane) * kRows * kStride + size_t(row) * kStride + size_t(col)];
  }
  void FillRandom(int plane, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kStride; ++c) Cell(plane, r, c) = uint8_t(rng());
  }
  std::vector<uint8_t> buffer_;
};

TEST_F(PaintingSuite, BufferCellsAddressPlanesRowsAndColumns) {
  const PaintScratchBuffer& b = CurrentPaintBuffer();
  EXPECT_EQ(b.planeSize, kRows * kStride);
  const uint8_t src[2][3] = {{1, 2, 3}, {4, 5, 6}};
  pntg::LoadPlane::Call(2, 3, 4, 2, 3, &src[0][0], 3);
  EXPECT_EQ(Cell(2, 3, 4), 1);
  EXPECT_EQ(Cell(2, 4, 6), 6);
  uint8_t out[2][3] = {};
  pntg::StorePlane::Call(2, 3, 4, 2, 3, &out[0][0], 3);
  EXPECT_EQ(std::vector<uint8_t>(&out[0][0], &out[0][0] + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  pntg::FillPlane::Call(5, 9);
  EXPECT_TRUE(std::all_of(buffer_.end() - kRows * kStride, buffer_.end(), [](uint8_t v) { return v == 9; }));
  EXPECT_EQ(Cell(4, kRows - 1, kStride - 1), 0);

  // Three channels in, three out, through planes p, p + 1, p + 2.
  const uint8_t r[1] = {10}, g[1] = {20}, bl[1] = {30};
  pntg::LoadPlanes3::Call(1, 0, 0, 1, 1, r, g, bl, 1);
  EXPECT_EQ(std::vector<uint8_t>({Cell(1, 0, 0), Cell(2, 0, 0), Cell(3, 0, 0)}), (std::vector<uint8_t>{10, 20, 30}));
  uint8_t o1[1], o2[1], o3[1], o4[1];
  pntg::StorePlanes4::Call(0, 0, 0, 1, 1, o1, o2, o3, o4, 1);
  EXPECT_EQ(std::vector<uint8_t>({o1[0], o2[0], o3[0], o4[0]}), (std::vector<uint8_t>{0, 10, 20, 30}));
}

TEST_F(PaintingSuite, BlendingTowardAValue) {
  Cell(0, 0, 0) = 255;
  Cell(0, 0, 1) = 0;
  uint8_t dst[2] = {0, 77};
  const uint8_t* noiseBefore = CurrentNoiseBuffer().current;
  pntg::BlendToValue::Call(0, 0, 0, 1, 2, dst, 2, 255);
  EXPECT_EQ(dst[0], 255);
  EXPECT_EQ(dst[1], 77);
  // The shared pointer moves on by the row's columns.
  EXPECT_EQ(CurrentNoiseBuffer().current, noiseBefore + 2);

  // A sample the mask leaves alone takes no noise byte: the second sample of
  // [0, m] uses the byte the first sample of [m] would.
  Cell(0, 1, 0) = 0;
  Cell(0, 1, 1) = 100;
  Cell(0, 2, 0) = 100;
  InstallNoiseBuffer();
  uint8_t pair[2] = {3, 3};
  pntg::BlendToValue::Call(0, 1, 0, 1, 2, pair, 2, 250);
  InstallNoiseBuffer();
  uint8_t single[1] = {3};
  pntg::BlendToValue::Call(0, 2, 0, 1, 1, single, 1, 250);
  EXPECT_EQ(pair[1], single[0]);

  // Half of a step of one lands on one about half the time.
  std::vector<uint8_t> mask(1000, 128), ones(1000, 0);
  pntg::SetPaintBuffer::Call(mask.data(), 1, 1000, 1000, 1);
  pntg::BlendToValue::Call(0, 0, 0, 1, 1000, ones.data(), 1000, 1);
  const auto raised = std::count(ones.begin(), ones.end(), 1);
  EXPECT_NEAR(double(raised), 500, 70);
  EXPECT_EQ(std::count(ones.begin(), ones.end(), 0) + raised, 1000);
}

TEST_F(PaintingSuite, RaisingNeverLowers) {
  FillRandom(0, 3);
  std::vector<uint8_t> dst(size_t(kRows) * kCols), before;
  std::mt19937 rng(4);
  for (auto& v : dst) v = uint8_t(rng());
  before = dst;
  pntg::RaiseToValue::Call(0, 0, 0, kRows, kCols, dst.data(), kCols, 120);
  for (size_t i = 0; i < dst.size(); ++i) {
    EXPECT_GE(dst[i], before[i]);
    if (before[i] >= 120) {
      EXPECT_EQ(dst[i], before[i]);
    }
    EXPECT_LE(dst[i], std::max<uint8_t>(before[i], 120));
  }
  pntg::ThresholdRaise::Call(0, 0, 0, 0, kRows, kCols, dst.data(), kCols, 130);
  for (size_t i = 0; i < dst.size(); ++i) EXPECT_GE(dst[i], 130);
}

TEST_F(PaintingSuite, TwoStageBlendsScaleTheChangeTwice) {
  Cell(0, 0, 0) = 255;
  Cell(0, 0, 1) = 255;
  Cell(1, 0, 0) = 200;
  Cell(1, 0, 1) = 0;
  uint8_t dst[2] = {0, 100};
  // Full amount: all the way; amount 0: nowhere.
  pntg::BlendToPlaneScaled::Call(0, 1, 0, 0, 1, 2, dst, 2, 255);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 2), (std::vector<uint8_t>{200, 0}));
  pntg::BlendToValueScaled::Call(0, 0, 0, 1, 2, dst, 2, 50, 0);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 2), (std::vector<uint8_t>{200, 0}));
  // Half and half: a quarter of the way, within the dithering.
  Cell(0, 0, 0) = 128;
  uint8_t quarter[1] = {0};
  pntg::BlendToValueScaled::Call(0, 0, 0, 1, 1, quarter, 1, 200, 128);
  EXPECT_NEAR(quarter[0], 50, 1);
}

TEST_F(PaintingSuite, Thresholds) {
  Cell(3, 0, 0) = 10;
  Cell(3, 0, 1) = 200;
  Cell(3, 0, 2) = 128;
  uint8_t d1[3] = {1, 1, 1}, d2[3] = {2, 2, 2}, d3[3] = {3, 3, 3};
  pntg::ThresholdToValue3::Call(3, 128, 0, 0, 1, 3, d1, d2, d3, 3, 50, 60, 70);
  EXPECT_EQ(std::vector<uint8_t>(d1, d1 + 3), (std::vector<uint8_t>{1, 50, 50}));
  EXPECT_EQ(std::vector<uint8_t>(d3, d3 + 3), (std::vector<uint8_t>{3, 70, 70}));
  uint8_t bits[2] = {0x00, 0xFF};
  pntg::ThresholdToBits::Call(3, 128, 0, 0, 1, 3, bits, 6, 2, 1);  // bits 6, 7 and 8
  EXPECT_EQ(bits[0], 0x01);
  EXPECT_EQ(bits[1], 0xFF);
  pntg::ThresholdToBits::Call(3, 128, 0, 0, 1, 3, bits, 6, 2, 0);
  EXPECT_EQ(bits[0], 0x00);
  EXPECT_EQ(bits[1], 0x7F);
}

TEST_F(PaintingSuite, BrushTips) {
  const auto& ratio = HypotTable();
  EXPECT_EQ(ratio[0], 16384);
  EXPECT_EQ(ratio[128], 18318);
  EXPECT_EQ(ratio[256], 23170);
  const uint16_t* falloff = BrushFalloffTable();
  const std::pair<int, int> rows[] = {{0, 65280}, {64, 63709}, {128, 59221}, {256, 44214},
                                      {384, 27166}, {512, 13737}, {640, 5717},  {768, 1958},
                                      {896, 552},   {1016, 32},   {1023, 4}};
  for (auto [i, v] : rows) EXPECT_EQ(falloff[i], v) << i;
  EXPECT_TRUE(std::is_sorted(falloff, falloff + 1024, std::greater<>()));

  // Centred on pixel (0, 0): P and Q are 0 there.
  uint8_t corner[4] = {};
  pntg::RenderBrushTip::Call(corner, 2, 2, 2, 2, 2, 40, 40, 16384, 0, 0, 30000);
  EXPECT_EQ(corner[0], 255);

  // A round tip of 10 pixels centred on (12, 12), soft over its outer half.
  auto render = [](int16_t a, int16_t b, int16_t cosine, int16_t sine, int16_t mode, uint16_t hardness) {
    std::vector<uint8_t> tip(25 * 25, 99);
    pntg::RenderBrushTip::Call(tip.data(), 25, 25, 25, 50, 50, a, b, cosine, sine, mode, hardness);
    return tip;
  };
  const std::vector<uint8_t> round = render(40, 40, 16384, 0, 1, 32768);
  auto at = [](const std::vector<uint8_t>& t, int r, int c) { return t[size_t(r * 25 + c)]; };
  EXPECT_EQ(at(round, 12, 12), 255);
  EXPECT_EQ(at(round, 12, 16), 255);  // inside the solid half
  EXPECT_EQ(at(round, 12, 23), 0);    // beyond the radius
  for (int k = 0; k <= 12; ++k) {
    EXPECT_EQ(at(round, 12, 12 + k), at(round, 12, 12 - k)) << k;
    EXPECT_EQ(at(round, 12, 12 + k), at(round, 12 + k, 12)) << k;
    if (k > 0) {
      EXPECT_LE(at(round, 12, 12 + k), at(round, 12, 12 + k - 1)) << k;
    }
  }
  EXPECT_GT(at(round, 12, 20), 0);
  EXPECT_LT(at(round, 12, 20), 255);

  // An ellipse of 10 by 5 pixels, then turned a quarter.
  const std::vector<uint8_t> flat = render(40, 20, 16384, 0, 1, 1000);
  const std::vector<uint8_t> turned = render(40, 20, 0, 16384, 1, 1000);
  EXPECT_GT(at(flat, 12, 20), 0);
  EXPECT_EQ(at(flat, 20, 12), 0);
  EXPECT_EQ(at(turned, 12, 20), 0);
  EXPECT_GT(at(turned, 20, 12), 0);

  // The falloff form dithers between neighbouring levels of the table.
  const std::vector<uint8_t> soft = render(40, 40, 16384, 0, 0, 65535);
  EXPECT_EQ(at(soft, 12, 12), 255);
  EXPECT_EQ(at(soft, 12, 23), 0);
  EXPECT_GT(at(soft, 12, 16), at(soft, 12, 20));

  // No radius and no hardness: a thin tip and a solid one, without dividing
  // by zero.
  const std::vector<uint8_t> thin = render(0, 0, 16384, 0, 0, 30000);
  EXPECT_EQ(at(thin, 12, 12), 255);
  EXPECT_EQ(at(thin, 12, 14), 0);
  const std::vector<uint8_t> solid = render(40, 40, 16384, 0, 0, 0);
  for (uint8_t v : solid) ASSERT_TRUE(v == 0 || v == 255);
  EXPECT_EQ(at(solid, 12, 20), 255);
  EXPECT_EQ(at(solid, 12, 23), 0);
}

TEST_F(PaintingSuite, SubPixelShifts) {
  const uint8_t src[2][4] = {{10, 11, 12, 200}, {50, 50, 50, 50}};
  for (int16_t phase : {0, 4}) {
    uint8_t dst[2][4] = {{7, 7, 7, 7}, {7, 7, 7, 7}};
    pntg::InterpolateColumns::Call(&src[0][0], &dst[0][0], 2, 3, 4, phase);
    pntg::InterpolateRows::Call(&src[0][0], &dst[0][0], 1, 3, 4, phase);
    for (auto& row : dst)
      for (uint8_t v : row) EXPECT_EQ(v, 7);
  }
  for (int16_t phase : {1, 2, 3}) {
    uint8_t dst[2][4] = {};
    pntg::InterpolateColumns::Call(&src[0][0], &dst[0][0], 2, 3, 4, phase);
    EXPECT_EQ(dst[1][0], 50);  // flat stays flat
    EXPECT_TRUE(dst[0][0] == 10 || dst[0][0] == 11);
    EXPECT_EQ(dst[0][3], 0);  // beyond the columns
  }
  uint8_t down[1][3] = {};
  pntg::InterpolateRows::Call(&src[0][0], &down[0][0], 1, 3, 4, 2);
  EXPECT_EQ(down[0][0], 30);
}

TEST_F(PaintingSuite, BlurAndSharpenInPlaceLandUpAndLeft) {
  FillRandom(2, 8);
  std::vector<uint8_t> expected(buffer_);
  auto cell = [&](std::vector<uint8_t>& b, int r, int c) -> uint8_t& {
    return b[size_t(2) * kRows * kStride + size_t(r) * kStride + size_t(c)];
  };
  // The area rows 2-5, columns 2-6, extended upward (the corner cells beside
  // the repeated row too) and to the left.
  for (int c = 1; c <= 7; ++c) cell(expected, 1, c) = cell(expected, 2, c);
  for (int r = 1; r <= 5; ++r) cell(expected, r, 1) = cell(expected, r, 2);
  const std::vector<uint8_t> extended = expected;
  for (int r = 2; r <= 5; ++r)
    for (int c = 2; c <= 6; ++c) {
      auto x = [&](int i, int j) { return int(cell(const_cast<std::vector<uint8_t>&>(extended), r + i, c + j)); };
      const int corners = x(-1, -1) + x(-1, 1) + x(1, -1) + x(1, 1);
      const int edges = x(-1, 0) + x(1, 0) + x(0, -1) + x(0, 1);
      cell(expected, r - 1, c - 1) = uint8_t((corners + 2 * edges + 4 * x(0, 0)) >> 4);
    }
  pntg::BlurPlanes::Call(2, 1, 2, 2, 4, 5, 1, 0, 1, 0);
  EXPECT_EQ(buffer_, expected);

  pntg::FillPlane::Call(4, 90);
  pntg::SharpenPlanes::Call(4, 1, 1, 1, 6, 8, 1, 1, 1, 1);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kStride; ++c) ASSERT_EQ(Cell(4, r, c), 90);
}

TEST_F(PaintingSuite, ResamplingPlanes) {
  FillRandom(0, 12);
  // A scale of 255 keeps every sample where it is.
  pntg::ResamplePlane::Call(0, 1, 2, 2, 2, 255);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) ASSERT_EQ(Cell(1, r, c), Cell(0, r, c)) << r << "," << c;
  // Twice the scale: every other row falls halfway between two.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) Cell(0, r, c) = r % 2 ? 200 : 0;
  pntg::ResamplePlane::Call(0, 1, 2, 2, 2, 510);
  EXPECT_EQ(Cell(1, 0, 0), 0);
  EXPECT_EQ(Cell(1, 1, 0), 100);
  EXPECT_EQ(Cell(1, 2, 0), 200);
  pntg::ResamplePlane::Call(0, 1, 2, 2, 2, 0);
}

TEST_F(PaintingSuite, CoverageBuildsAndScreens) {
  Cell(0, 0, 0) = 255;
  Cell(0, 0, 1) = 0;
  Cell(0, 0, 2) = 255;
  Cell(1, 0, 1) = 9;
  uint8_t dst[3] = {40, 40, 250};
  pntg::BuildUpToLimit::Call(0, 1, 0, 0, 1, 3, dst, 3, 200);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 3), (std::vector<uint8_t>{200, 40, 250}));
  EXPECT_EQ(Cell(1, 0, 0), 255);
  EXPECT_EQ(Cell(1, 0, 1), 0);
  EXPECT_EQ(Cell(1, 0, 2), 204);  // the limit's share of what is there
  pntg::ScreenIntoPlane::Call(0, 1, 0, 0, 1, 3, dst, 3);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 3), (std::vector<uint8_t>{255, 40, 255}));
  EXPECT_EQ(Cell(1, 0, 0), 255);

  // A plane scaled by a factor, and planes multiplied and divided by a mask.
  Cell(2, 0, 0) = 200;
  pntg::ScalePlane::Call(2, 3, 0, 0, 1, 2, 255);
  EXPECT_EQ(Cell(3, 0, 0), 200);
  EXPECT_EQ(Cell(3, 0, 1), 0);
  Cell(4, 0, 0) = 128;
  pntg::MultiplyPlanesByMask::Call(2, 1, 4, 0, 0, 1, 1);
  EXPECT_EQ(Cell(2, 0, 0), 100);
  pntg::DividePlanesByMask::Call(2, 1, 4, 0, 0, 1, 1);
  EXPECT_EQ(Cell(2, 0, 0), 199);
}

TEST_F(PaintingSuite, PlaneCombinations) {
  // Colour spreads from covered cells into their uncovered neighbours.
  Cell(0, 1, 1) = 255;
  for (int c = 0; c < 3; ++c) Cell(2, 1, c) = uint8_t(10 + c);
  Cell(2, 0, 1) = 50;
  pntg::SpreadAcrossMaskEdges::Call(2, 1, 0, 0, 0, 3, 3);
  EXPECT_EQ(Cell(2, 1, 0), 11);
  EXPECT_EQ(Cell(2, 1, 2), 11);
  EXPECT_EQ(Cell(2, 0, 1), 11);
  EXPECT_EQ(Cell(2, 0, 0), 0);

  // c = a, then multiplied by b.
  Cell(3, 0, 0) = 200;
  Cell(4, 0, 0) = 128;
  pntg::CompositePlanes::Call(3, 4, 5, 0, 0, 1, 1);
  EXPECT_EQ(Cell(5, 0, 0), 100);

  // Subtracting a level leaves the memory suite's table as it was.
  const uint8_t* before = CurrentLookupTable();
  Cell(3, 0, 1) = 30;
  pntg::SubtractLevelPlane::Call(3, 1, 50);
  EXPECT_EQ(Cell(1, 0, 0), 150);
  EXPECT_EQ(Cell(1, 0, 1), 0);
  EXPECT_EQ(CurrentLookupTable(), before);
}

}  // namespace
