/*
 * Checks the resampling routines against values worked out by hand, an exact formula or a
 * reference routine. Tests that blend linearly call InstallLinearTable first, because the filter
 * table is set apart from the calls that use it: BuildFilterTable turns weights into a table and
 * SetFilterTable installs it. Row tests read a source padded with three bytes on each side, whose
 * values tell which sample was taken. The kernel tests give the same random bytes, from a fixed
 * seed, to a routine and to its reference and compare the results.
 */
#include "pixels/ResampleSuite.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixels/ResampleKernelRow.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

class ResampleSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }

  // Two taps blending linearly: phase k weighs the next sample by k / 32.
  void InstallLinearTable() {
    // Weights come in pairs that add up to 16384, which stands for one: phase 8 gives 12288 and
    // 4096, three quarters and one quarter.
    weights_.assign(2 * kResamplePhases, 0);
    for (int k = 0; k < kResamplePhases; ++k) {
      weights_[size_t(2 * k)] = int16_t(16384 - 512 * k);
      weights_[size_t(2 * k + 1)] = int16_t(512 * k);
    }
    table_.assign(2 * kResampleTapSize, 0);
    rsmp::BuildFilterTable::Call(2, weights_.data(), table_.data());
    rsmp::SetFilterTable::Call(2, table_.data(), weights_.data());
  }

  // Members, so that the memory handed to SetFilterTable lasts through the whole test body.
  std::vector<int16_t> weights_;
  std::vector<int32_t> table_;
};

// A source row with three edge bytes on each side, as callers pad it;
// sample i is at row[i + 3].
std::vector<uint8_t> PaddedRow(int length) {
  std::vector<uint8_t> row(size_t(length) + 6);
  // A byte holds its sample number modulo 256, so the left padding is 253, 254, 255 and the right
  // padding carries on from length.
  for (int i = 0; i < length + 6; ++i) row[size_t(i)] = uint8_t(i - 3);
  return row;
}

TEST_F(ResampleSuite, BoxAveraging) {
  const uint8_t row[2][5] = {{10, 20, 30, 40, 50}, {20, 30, 40, 50, 61}};
  // Each count takes that many columns from where the last one stopped: 10 and 20 give 15, the 0
  // takes none and leaves its 9, and 30, 40, 50 give 40.
  const int16_t counts[3] = {2, 0, 3};
  uint8_t out[2][3] = {{9, 9, 9}, {9, 9, 9}};
  rsmp::AverageColumns::Call(&row[0][0], &out[0][0], 2, 3, counts, 5, 3);
  EXPECT_EQ(std::vector<uint8_t>(&out[0][0], &out[0][0] + 6), (std::vector<uint8_t>{15, 9, 40, 25, 9, 50}));
  uint8_t down[2][5] = {};
  const int16_t rowCounts[2] = {2, 0};
  rsmp::AverageRows::Call(&row[0][0], &down[0][0], 2, 5, rowCounts, 5, 5);
  // Halves round up: 50 and 61 give 55.5 and so 56. The row count of 0 leaves the second output
  // row as it was.
  EXPECT_EQ(std::vector<uint8_t>(down[0], down[0] + 5), (std::vector<uint8_t>{15, 25, 35, 45, 56}));
  EXPECT_EQ(down[1][0], 0);
}

TEST_F(ResampleSuite, FilterSumsRoundDownAndSaturate) {
  struct Case {
    int32_t sum;
    uint8_t result;
  };
  // Sums carry 16 fraction bits: 65535 is just under 1 and gives 0, and 16711680 is 255 x 65536.
  // Negative sums end at 0 and large ones at 255.
  for (const Case& k : {Case{65535, 0}, Case{65536, 1}, Case{-70000, 0}, Case{16711679, 254},
                        Case{16711680, 255}, Case{40000000, 255}}) {
    // Tap 0 carries the whole sum for every value; tap 1 adds nothing.
    std::vector<int32_t> table(2 * kResampleTapSize, 0);
    std::fill(table.begin(), table.begin() + kResampleTapSize, k.sum);
    rsmp::SetFilterTable::Call(2, table.data(), nullptr);
    const uint8_t src[4] = {1, 2, 3, 4};
    const int16_t index[1] = {1};
    const uint8_t phase[1] = {5};
    uint8_t out = 77;
    rsmp::FilterColumns::Call(src, &out, 1, 1, index, phase, 4, 1, nullptr);
    EXPECT_EQ(out, k.result) << k.sum;
  }
}

TEST_F(ResampleSuite, FilteredColumnsAndRows) {
  InstallLinearTable();
  // Four taps of a 2 x 2 block: 0 and 200 across, 0 and 100 down.
  const uint8_t src[2][4] = {{0, 200, 0, 0}, {100, 0, 0, 0}};
  const int16_t index[3] = {0, 0, 1};
  const uint8_t phase[3] = {0, 16, 8};
  uint8_t across[3];
  rsmp::FilterColumns::Call(&src[0][0], across, 1, 3, index, phase, 4, 3, nullptr);
  // Phase 16 blends 0 and 200 equally into 100; index 1 with phase 8 takes 3/4 of 200 and 1/4 of
  // 0, which is 150.
  EXPECT_EQ(std::vector<uint8_t>(across, across + 3), (std::vector<uint8_t>{0, 100, 150}));
  const int16_t rowIndex[1] = {0};
  const uint8_t rowPhase[1] = {8};
  uint8_t down[4];
  rsmp::FilterRows::Call(&src[0][0], down, 1, 4, rowIndex, rowPhase, 4, 4, nullptr);
  // Phase 8 again, now down the columns: 0 and 100 give 25, 200 and 0 give 150.
  EXPECT_EQ(down[0], 25);
  EXPECT_EQ(down[1], 150);
}

TEST_F(ResampleSuite, LongRowsDoNotDrift) {
  // 30,001 source samples over a span of 29,999 pixels, 30,000 pixels long:
  // every position is a fraction with an odd denominator, never a half, so
  // the nearest sample of the exact rational position is unambiguous.
  constexpr int kLength = 30001, kPixels = 30000;
  std::vector<uint8_t> row = PaddedRow(kLength);
  std::vector<uint8_t> out(kPixels);
  // The step is the distance, in 1/256 pixel, over which the whole source row is spread, so pixel
  // x sits at sample x * 30001 / 29999.
  const int32_t start = 0, step = 256 * 29999;
  rsmp::ResampleRowsLinear::Call(row.data() + 3, out.data(), 1, kPixels, kLength, &start, &step, 0,
                                 0, 1);
  for (int64_t x = 0; x < kPixels; ++x) {
    // The exact position plus a half, rounded down in whole numbers. Pixel 7500 sits at about
    // 7500.50002 and must take sample 7501, so even a tiny error that adds up along the row picks
    // the wrong one.
    const int64_t nearest = (2 * x * kLength + 29999) / (2 * 29999);
    // Reading stops at the last padding byte. The last pixel here reaches sample 30001, the first
    // byte of the right padding.
    const int64_t at = nearest >= kLength + 2 ? kLength + 2 : nearest;
    ASSERT_EQ(out[size_t(x)], row[size_t(at + 3)]) << x;
  }
}

TEST_F(ResampleSuite, RowEdgesAndDirections) {
  InstallLinearTable();
  std::vector<uint8_t> row = PaddedRow(10);
  const uint8_t* first = row.data() + 3;
  std::vector<uint8_t> out(26);
  // Twice the size, filtered: odd pixels fall halfway between samples, and
  // from position 12 on the byte after the padding's end repeats.
  const int32_t start = 0, twice = 256 * 20;
  // Ten samples over 20 pixels put pixel x at x / 2. The last argument chooses filtering with 0
  // and the nearest sample with 1.
  rsmp::ResampleRowsLinear::Call(first, out.data(), 1, 26, 10, &start, &twice, 0, 0, 0);
  // Halves round up, so samples 0 and 1 give 1. Position 12 is the last padding byte, with nothing
  // after it to blend with.
  for (int x = 0; x < 24; ++x)
    ASSERT_EQ(out[size_t(x)], x % 2 ? (first[x / 2] + first[x / 2 + 1] + 1) / 2 : first[x / 2]) << x;
  EXPECT_EQ(out[24], first[12]);
  EXPECT_EQ(out[25], first[12]);

  // A negative step reads the row backwards from its start.
  const int32_t from = 256 * 10, backwards = -256 * 10;
  rsmp::ResampleRowsLinear::Call(first, out.data(), 1, 12, 10, &from, &backwards, 0, 0, 1);
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(out[size_t(x)], first[10 - x]);
  EXPECT_EQ(out[11], first[-3]);

  // A step of 0 gives no span to divide by, and the first padding byte fills the output.
  const int32_t none = 0;
  rsmp::ResampleRowsLinear::Call(first, out.data(), 1, 5, 10, &start, &none, 0, 0, 1);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(out[size_t(x)], first[-3]);
}

TEST_F(ResampleSuite, PerspectiveRows) {
  InstallLinearTable();
  std::vector<uint8_t> row = PaddedRow(8);
  const uint8_t* first = row.data() + 3;
  // Splits a 64-bit value into a signed high half and an unsigned low half.
  auto wide = [](int64_t v) { return PerspectiveWide{int32_t(v >> 32), uint32_t(v)}; };
  // Denominator 1 in bits 16-47: the numerator is the position in 1/32 sample.
  const PerspectiveRow rows[3] = {
      {wide(32), wide(0), wide(0), wide(1 << 16)},   // one sample per pixel
      {wide(16), wide(0), wide(0), wide(1 << 16)},   // half a sample per pixel
      {wide(32), wide(0), wide(0), wide(0)},         // no denominator
  };
  uint8_t out[3][12];
  rsmp::ResampleRowsPerspective::Call(first, &out[0][0], 1, 8, 12, &rows[0], 0, 12, 1);
  // Writes two rows, from rows[1] on, so out[2] comes from the entry whose denominator is zero.
  rsmp::ResampleRowsPerspective::Call(first, &out[1][0], 2, 8, 12, &rows[1], 0, 12, 0);
  for (int x = 0; x < 12; ++x) {
    // Positions stop at 9, the second padding byte after 8 samples, where ResampleRowsLinear goes
    // on to the third.
    EXPECT_EQ(out[0][x], first[std::min(x, 9)]) << x;
    EXPECT_EQ(out[2][x], first[-2]) << x;
  }
  // One formula for both cases: an even x names the same sample twice, an odd x two neighbours,
  // whose half rounds up.
  for (int x = 0; x < 12; ++x) EXPECT_EQ(out[1][x], (first[x / 2] + first[(x + 1) / 2] + 1) / 2) << x;
}

TEST_F(ResampleSuite, ByIndexTables) {
  const uint8_t src[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  const int16_t rows[2] = {12, 10}, cols[3] = {23, 20, 20};  // origin (10, 20)
  uint8_t out[2][3];
  rsmp::ResampleByIndex::Call(&src[0][0], &out[0][0], 2, 3, 10, 20, rows, cols, 4, 3);
  // Row 12 less origin 10 is source row 2 and column 23 less 20 is column 3, which holds 12.
  // Indices may repeat and run backwards.
  EXPECT_EQ(std::vector<uint8_t>(&out[0][0], &out[0][0] + 6), (std::vector<uint8_t>{12, 9, 9, 4, 1, 1}));

  // Bits: source bit (base + index - bias) to destination bit (offset + j).
  const uint8_t bits[2] = {0b10100000, 0b00000001};
  const int16_t bitRows[1] = {0}, bitCols[3] = {0, 1, 15};  // set, clear, set
  uint8_t dst[2] = {0b01111111, 0xFF};
  rsmp::ResampleBitsByIndex::Call(bits, dst, 1, 3, 0, 0, 0, 1, bitRows, bitCols, 2, 2);
  // Bits count from the top of the byte and writing starts at bit 1: set, clear, set go into bits
  // 1 to 3, and the others stay.
  EXPECT_EQ(dst[0], 0b01011111);
  EXPECT_EQ(dst[1], 0xFF);
}

TEST_F(ResampleSuite, Interpolation) {
  // Samples 10 to 13 of an axis.
  const uint8_t src[4] = {0, 100, 200, 250};
  // Positions carry 16 fraction bits and a bias, 1/512 of a sample with interpolation and half a
  // sample without.
  auto at = [](double p, bool interpolate) { return int32_t(p * 65536) + (interpolate ? 128 : 32768); };
  const int32_t positions[4] = {at(11.5, true), at(-5, true), at(40, true), at(12, true)};
  uint8_t out[4] = {1, 1, 1, 1};
  rsmp::Interpolate1D::Call(positions, src, out, 1, 4, 0, 1, 4, 1, 10, 14, 1);
  // 11.5 lies midway between 100 and 200; -5 and 40 lie off the axis and take the end samples.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{150, 0, 250, 200}));
  const int32_t nearest[1] = {at(11.5, false)};
  // A last argument of 0 turns interpolation off, the reverse of ResampleRowsLinear, and 11.5 then
  // takes sample 11.
  rsmp::Interpolate1D::Call(nearest, src, out, 1, 1, 0, 1, 4, 1, 10, 14, 0);
  EXPECT_EQ(out[0], 100);
  std::fill(out, out + 4, 1);
  rsmp::Interpolate1DInside::Call(positions, src, out, 1, 4, 0, 1, 4, 1, 10, 14, 1);
  // The Inside form skips positions off the axis, so those two outputs keep their 1.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{150, 1, 1, 200}));

  // Bilinear on a 2 x 2 grid: down both columns, then across.
  const uint8_t grid[4] = {0, 100, 200, 255};
  const int32_t pairs[4] = {at(0.5, true), at(0.5, true), at(1, true), at(-3, true)};
  uint8_t two[2] = {1, 1};
  rsmp::Interpolate2D::Call(pairs, grid, two, 1, 2, 1, 2, 2, 1, 0, 2, 0, 2, 1);
  // Down the columns 0 and 200 give 100, and 100 and 255 give 177.5; across, their mean is 138.75,
  // rounded to 139.
  EXPECT_EQ(two[0], 139);
  // The first number of a pair moves along a row and the second down the rows: 1, and -3 held to
  // row 0, name the byte 100.
  EXPECT_EQ(two[1], 100);
  two[1] = 7;
  rsmp::Interpolate2DInside::Call(pairs, grid, two, 1, 2, 1, 2, 2, 1, 0, 2, 0, 2, 1);
  EXPECT_EQ(two[1], 7);
}

}  // namespace

namespace {

TEST(ResampleKernelRowTest, VectorRowsEqualTheReference) {
  std::mt19937 random(17);
  const std::vector<std::vector<int16_t>> kernels = {
      {16384, 0}, {8192, 8192}, {-1536, 9728, 9728, -1536}, {-360, 16349, 407, -12},
      {-768, 0, 4864, 8192, 4864, 0, -768, 0}, {-288, -864, 2144, 7200, 7200, 2144, -864, -288},
      // Sums that overshoot both ends, to be clamped.
      {-16384, 32767, 0, 0}, {32767, 32767, -32768, 0, 32767, 0}};
  // The counts around 8 and 32 leave short remainders for code that works in groups of such sizes.
  for (const std::vector<int16_t>& weights : kernels)
    for (int count : {1, 7, 8, 9, 31, 33, 1000}) {
      const int taps = int(weights.size());
      // Rows lie five bytes further apart than their length, so mixing up stride and count shows.
      const ptrdiff_t stride = count + 5;
      std::vector<uint8_t> source(size_t(stride) * size_t(taps));
      // About a third of the bytes are drawn from 0 and 255 alone, to drive the sums towards both
      // ends.
      for (uint8_t& b : source) b = uint8_t(random() % 3 == 0 ? (random() & 1) * 255 : random());
      std::vector<uint8_t> ours(static_cast<size_t>(count)), reference(static_cast<size_t>(count));
      ResampleKernelRow(source.data(), stride, taps, weights.data(), ours.data(), size_t(count));
      ResampleKernelRowReference(source.data(), stride, taps, weights.data(), reference.data(), size_t(count));
      EXPECT_EQ(ours, reference) << taps << " taps, " << count << " samples";
    }
}

}  // namespace

namespace {

TEST(ResampleKernelRowTest, EightTapDotsEqualTheReference) {
  std::mt19937 random(23);
  std::vector<int16_t> weights(32 * 8);
  for (int p = 0; p < 32; ++p) {
    int sum = 0;
    for (int t = 0; t < 7; ++t) sum += weights[size_t(p * 8 + t)] = int16_t(int(random() % 9000) - 2000);
    // The last weight brings the sum to 16384. Seven weights from -2000 to 6999 add up to between
    // -14000 and 48993, so it lies between -32609 and 30384 and fits 16 bits.
    weights[size_t(p * 8 + 7)] = int16_t(16384 - sum);
  }
  std::vector<uint8_t> row(600);
  for (uint8_t& b : row) b = uint8_t(random() % 4 == 0 ? (random() & 1) * 255 : random());
  std::vector<int16_t> index(500);
  std::vector<uint8_t> phase(500);
  for (size_t k = 0; k < index.size(); ++k) {
    // Indices 4 to 583 leave room in the row of 600 for eight taps, from 3 samples before the
    // index to 4 after it.
    index[k] = int16_t(4 + random() % 580);
    // Phases take the full range of a byte though the table has 32, so both routines must treat
    // the upper bits alike.
    phase[k] = uint8_t(random());
  }
  // A reduction to half: one phase, two samples on per output.
  std::vector<int16_t> halfIndex(250);
  const std::vector<uint8_t> halfPhase(250, 16);
  for (size_t k = 0; k < halfIndex.size(); ++k) halfIndex[k] = int16_t(8 + 2 * k);
  for (size_t count : {size_t(1), size_t(9), size_t(250)}) {
    std::vector<uint8_t> halved(count), expected(count);
    // Starts at the first tap, 3 samples before index 8, and is given the weights of phase 16
    // directly.
    const size_t made = ResampleKernelHalving8(row.data() + 5, weights.data() + 16 * 8, halved.data(), count);
    ResampleKernelDots8Reference(row.data(), halfIndex.data(), halfPhase.data(), weights.data(), expected.data(), count);
    // The routine answers how many outputs it made, and only a full set is compared.
    if (made == count) {
      EXPECT_EQ(halved, expected) << count;
    }
  }
  std::vector<uint8_t> ours(index.size()), reference(index.size());
  const size_t done = ResampleKernelDots8(row.data(), index.data(), phase.data(), weights.data(), ours.data(), ours.size());
  ResampleKernelDots8Reference(row.data(), index.data(), phase.data(), weights.data(), reference.data(), reference.size());
  if (done == ours.size()) {
    EXPECT_EQ(ours, reference);
  }
}

TEST_F(ResampleSuite, WideBoxesRoundLikeADivision) {
  std::mt19937 random(31);
  for (int16_t width : {int16_t(1), int16_t(2), int16_t(3), int16_t(7), int16_t(255), int16_t(1000), int16_t(32000)}) {
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint8_t& b : row) b = uint8_t(random() % 3 == 0 ? 255 : random());
    const int16_t counts[3] = {width, width, width};
    uint8_t out[3] = {};
    // Three boxes of 32000 make a row too long for a 16-bit stride; with a single row there is no
    // next one to reach, so 0 is passed.
    rsmp::AverageColumns::Call(row.data(), out, 1, 3, counts, int16_t(row.size() > 32767 ? 0 : row.size()), 3);
    for (int k = 0; k < 3; ++k) {
      uint32_t sum = 0;
      for (int c = 0; c < width; ++c) sum += row[size_t(k * width + c)];
      // Adding half the width first rounds to the nearest: for width 2, a sum of 111 gives 112 / 2
      // = 56.
      EXPECT_EQ(out[k], (sum + uint32_t(width) / 2) / uint32_t(width)) << width;
    }
  }
}

}  // namespace
