/*
 * Checks the pixel conversions, from grey, bitmap and palette work to hue, gamut and selective
 * colour, against results worked out by hand or properties that must hold. Planes, Photo and
 * Quantised build the inputs, and most tests then go through a routine's Call. Some routines keep
 * state between calls, such as the grey tables, the pixel maps and the list of exact colours, so
 * the Set or Reset call comes before the calls that rely on it. Tables that are kept by pointer
 * are static in the test so that they outlive it.
 */
#include "pixels/ConversionSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "pixels/ConversionTables.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

class ConversionSuite : public testing::Test {
 protected:
  // GoogleTest calls this once, before the first test of the fixture, so the tests share one
  // started set of routines and whatever state earlier tests left in it.
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

// Three planes of one size, filled by a function of (row, column).
struct Planes {
  // green and blue are copies of the member red, which works because red is declared, and so
  // initialised, before them. The planes start out all zero.
  Planes(int rows, int cols) : rows(rows), cols(cols), red(size_t(rows * cols)), green(red), blue(red) {}
  template <class Fn>
  void Fill(Fn fn) {
    // fn is called once per pixel, row by row. Photo relies on that order: its function draws from
    // a random generator, so another order would give another image for the same seed.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const std::array<uint8_t, 3> rgb = fn(r, c);
        red[size_t(r * cols + c)] = rgb[0];
        green[size_t(r * cols + c)] = rgb[1];
        blue[size_t(r * cols + c)] = rgb[2];
      }
  }
  int rows, cols;
  std::vector<uint8_t> red, green, blue;
};

// A photograph-like image: smooth gradients with noise.
Planes Photo(int rows, int cols, unsigned seed) {
  Planes p(rows, cols);
  std::mt19937 random(seed);
  p.Fill([&](int r, int c) {
    // One noise value from 0 to 23 serves all three channels. Red rises down the rows, green
    // across the columns and blue along the diagonal from 60, with min holding the sums to 255.
    const int n = int(random() % 24);
    return std::array<uint8_t, 3>{uint8_t(std::min(255, r * 255 / rows + n)),
                                  uint8_t(std::min(255, c * 255 / cols + n / 2)),
                                  uint8_t(std::min(255, (r + c) * 127 / (rows + cols) + 60 + n))};
  });
  return p;
}

TEST_F(ConversionSuite, LuminancePartsAddUpToTheLevel) {
  for (int i = 0; i < 256; ++i) {
    // The tolerance is above one half because some entries are not the nearest integer: at 216
    // green is 128, while 0.59 * 216 = 127.44, a difference of 0.56.
    EXPECT_LE(std::abs(kLumaR[size_t(i)] - 0.30 * i), 0.7) << i;
    EXPECT_LE(std::abs(kLumaG[size_t(i)] - 0.59 * i), 0.7) << i;
    EXPECT_LE(std::abs(kLumaB[size_t(i)] - 0.11 * i), 0.7) << i;
    EXPECT_EQ(LumaGray(uint8_t(i), uint8_t(i), uint8_t(i)), i == 216 ? 217 : i) << i;
  }
  const int rows[][4] = {{1, 0, 1, 0},       {2, 1, 1, 0},         {4, 1, 2, 1},          {16, 5, 9, 2},
                         {64, 19, 38, 7},    {128, 38, 76, 14},    {216, 65, 128, 24},    {255, 77, 150, 28}};
  for (const auto& row : rows) {
    EXPECT_EQ(kLumaR[size_t(row[0])], row[1]);
    EXPECT_EQ(kLumaG[size_t(row[0])], row[2]);
    EXPECT_EQ(kLumaB[size_t(row[0])], row[3]);
  }
  // Packed and planar grey agree.
  const uint8_t pixels[8] = {9, 200, 100, 50, 0, 255, 255, 255};
  uint8_t grey[2];
  conv::PackedRGBToGray::Call(pixels, grey, 2);
  // The first byte of a packed pixel is not a colour, so the 9 plays no part and the grey comes
  // from 200, 100 and 50.
  EXPECT_EQ(grey[0], LumaGray(200, 100, 50));
  EXPECT_EQ(grey[1], 255);
  const uint8_t r = 200, g = 100, b = 50;
  uint8_t planar = 0;
  conv::PlanarRGBToGray::Call(&r, &g, &b, &planar, 1, 1, 1, 1);
  EXPECT_EQ(planar, grey[0]);
}

TEST_F(ConversionSuite, HSBAndHSLPixelsToRGB) {
  // Hue goes once round in a byte: 0 is red, 85 green and 170 blue. x is the brightness of an HSB
  // pixel or the lightness of an HSL one, so with saturation 0 it comes back in all three
  // channels, as (40, 0, 200) gives 200, 200, 200.
  struct Case {
    bool hsl;
    uint8_t h, s, x;
    uint8_t r, g, b;
  };
  const Case cases[] = {
      {false, 0, 255, 255, 255, 0, 0},   {false, 85, 255, 255, 0, 255, 0},  {false, 170, 255, 255, 0, 0, 255},
      {false, 40, 0, 200, 200, 200, 200}, {true, 0, 255, 128, 255, 0, 0},    {true, 85, 0, 90, 90, 90, 90},
      {true, 170, 255, 127, 0, 0, 255},
  };
  for (const Case& c : cases) {
    // Three equal pixels after a different one: the repeat keeps the result.
    uint8_t pixels[16] = {7, 1, 2, 3};
    for (int i = 1; i < 4; ++i) {
      pixels[4 * i] = 7;
      pixels[4 * i + 1] = c.h, pixels[4 * i + 2] = c.s, pixels[4 * i + 3] = c.x;
    }
    (c.hsl ? conv::HSLPixelsToRGB::Call : conv::HSBPixelsToRGB::Call)(pixels, 4);
    for (int i = 1; i < 4; ++i) {
      // The leading byte went in as 7 and must come out 0, for the repeated pixels as well as for
      // the first of them.
      EXPECT_EQ(pixels[4 * i], 0);
      EXPECT_EQ(pixels[4 * i + 1], c.r) << int(c.h) << " " << int(c.s) << " " << int(c.x);
      EXPECT_EQ(pixels[4 * i + 2], c.g);
      EXPECT_EQ(pixels[4 * i + 3], c.b);
    }
  }
}

TEST_F(ConversionSuite, GrayThroughGammaWeightsAndMaps) {
  // The suite keeps pointers to the tables.
  static std::array<int16_t, 256> linear;
  static std::array<uint8_t, 4097> back;
  static std::array<uint8_t, 256> finalMap, display;
  // Linear values are 16 times the byte, so 255 becomes 4080, and back divides by 16 again.
  // finalMap inverts, which shows in the result that it was applied, while display holds only
  // zeros and would show if it were used instead.
  for (int i = 0; i < 256; ++i) linear[size_t(i)] = int16_t(i * 16), finalMap[size_t(i)] = uint8_t(255 - i);
  for (int j = 0; j < 4097; ++j) back[size_t(j)] = uint8_t(std::min(255, j / 16));
  display.fill(0);
  // The last three weights apply to red, green and blue, with 16384 standing for one: a half, a
  // quarter and a quarter.
  static const int16_t weights[6] = {0, 0, 0, 8192, 4096, 4096};
  conv::SetGrayGammaTables::Call(linear.data(), back.data());
  conv::SetGrayWeights::Call(weights, nullptr, nullptr, nullptr);
  conv::SetGrayMaps::Call(finalMap.data(), display.data());
  const uint8_t red[2] = {200, 0}, green[2] = {100, 255}, blue[2] = {0, 255};
  uint8_t out[2];
  conv::PlanarRGBToGrayGamma::Call(red, green, blue, out, 1, 2, 2, 2);
  // 200 and 100 become 3200 and 1600 in linear terms; 1600 + 400 = 2000, which back turns into 125
  // and finalMap into 130.
  EXPECT_EQ(out[0], 255 - 125);  // half of 200 and a quarter of 100
  // Green and blue each add a quarter of 4080, giving 2040. 2040 / 16 is 127.5, which the integer
  // division in back cuts to 127.
  EXPECT_EQ(out[1], 255 - 127);
}

TEST_F(ConversionSuite, PixelMapsTouchTheirBytes) {
  std::array<uint8_t, 256> inverse;
  static std::array<uint8_t, 768> channels;
  for (int i = 0; i < 256; ++i) {
    inverse[size_t(i)] = uint8_t(255 - i);
    channels[size_t(i)] = uint8_t(i / 2), channels[256 + size_t(i)] = uint8_t(i), channels[512 + size_t(i)] = 9;
  }
  conv::SetPixelByteMap::Call(inverse.data());
  inverse.fill(0);  // the suite keeps its own copy
  uint8_t pixels[4] = {1, 2, 3, 4};
  conv::MapPixelBytes::Call(pixels, 1);
  EXPECT_EQ(pixels[0], 254);
  EXPECT_EQ(pixels[3], 251);
  conv::SetChannelMaps::Call(channels.data());
  // This call starts from 254, 253, 252, 251, as the byte map left them. Byte 0 has no channel map
  // and stays; the others go through their own 256 entries: 253 / 2 = 126, 252 unchanged, and 9.
  conv::MapPixelChannels::Call(pixels, 1);
  EXPECT_EQ(pixels[0], 254);
  EXPECT_EQ(pixels[1], 126);
  EXPECT_EQ(pixels[2], 252);
  EXPECT_EQ(pixels[3], 9);
}

TEST_F(ConversionSuite, ExactColorsUpTo256) {
  // 254 colours besides black and white, then one more.
  Planes p(1, 256);
  // The red value differs in every column, so all 256 colours are distinct, and a blue of 1 or 2
  // keeps them apart from black and white.
  p.Fill([](int, int c) { return std::array<uint8_t, 3>{uint8_t(c), uint8_t(c * 7), uint8_t(c < 128 ? 1 : 2)}; });
  conv::ResetExactColors::Call();
  EXPECT_EQ(conv::CollectExactColors::Call(p.red.data(), p.green.data(), p.blue.data(), 1, 254, 256), 256);
  // Again the same colours: nothing new.
  EXPECT_EQ(conv::CollectExactColors::Call(p.red.data(), p.green.data(), p.blue.data(), 1, 200, 256), 256);
  // Column 254 brings a colour not seen yet. The list already holds 256, so the call reports -1 in
  // place of a count, and the table read below still has its 256 entries.
  EXPECT_EQ(conv::CollectExactColors::Call(p.red.data() + 254, p.green.data() + 254, p.blue.data() + 254, 1, 1, 256),
            -1);
  std::array<uint8_t, 768> table;
  conv::GetExactColorTable::Call(table.data());
  EXPECT_EQ(table[0], 255);  // white first
  std::set<int> keys;
  // One above the key of white, 0xFFFFFF, so that the first comparison passes.
  int previous = 0x1000000;
  for (int k = 0; k < 256; ++k) {
    // The table is planar: 256 reds, then 256 greens, then 256 blues, so entry k lies at k, 256 +
    // k and 512 + k. Packed into one key, the entries must fall strictly, which rules out
    // duplicates and puts black, with key 0, last.
    const int key = table[size_t(k)] << 16 | table[256 + size_t(k)] << 8 | table[512 + size_t(k)];
    EXPECT_LT(key, previous);
    previous = key;
    keys.insert(key);
  }
  EXPECT_TRUE(keys.count(0));  // black among them
  // Each pixel maps to the entry of its own colour.
  std::vector<uint8_t> index(254);
  conv::MapToExactColorIndex::Call(p.red.data(), p.green.data(), p.blue.data(), index.data(), 1, 254, 256, 254);
  for (int c = 0; c < 254; ++c) {
    const size_t k = index[size_t(c)];
    EXPECT_EQ(table[k], p.red[size_t(c)]);
    EXPECT_EQ(table[256 + k], p.green[size_t(c)]);
    EXPECT_EQ(table[512 + k], p.blue[size_t(c)]);
  }
  // A fresh list holds white and black.
  conv::ResetExactColors::Call();
  conv::GetExactColorTable::Call(table.data());
  // White in entry 0, black in entry 1, and zeros in the entries not yet taken.
  EXPECT_EQ(table[0] + table[256] + table[512], 3 * 255);
  EXPECT_EQ(table[1] + table[257] + table[513], 0);
  EXPECT_EQ(table[2] + table[258] + table[514], 0);
}

TEST_F(ConversionSuite, InverseTableMapsEveryCellToANearestColour) {
  std::array<uint8_t, 768> palette{};
  std::array<uint8_t, 32768> inverse, distance;
  // All entries equal: the lowest index everywhere.
  palette.fill(77);
  conv::BuildInverseColorTable::Call(palette.data(), inverse.data(), distance.data());
  EXPECT_TRUE(std::all_of(inverse.begin(), inverse.end(), [](uint8_t i) { return i == 0; }));

  std::mt19937 random(5);
  // Green is left alone here because only its first 24 entries are drawn, on the next line; the
  // loop further down overwrites entries 24 to 255 in all three channels.
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint8_t(random());
  for (int i = 0; i < 24; ++i) palette[size_t(i)] = uint8_t(random()), palette[256 + size_t(i)] = uint8_t(random());
  for (int i = 0; i < 256; ++i) palette[512 + size_t(i)] = uint8_t(random());
  // Entries 24 on repeat entry 23's colour.
  for (int i = 24; i < 256; ++i)
    for (int ch = 0; ch < 3; ++ch) palette[size_t(ch * 256 + i)] = palette[size_t(ch * 256 + 23)];
  conv::BuildInverseColorTable::Call(palette.data(), inverse.data(), distance.data());
  // A cell number packs five bits each of red, green and blue, so cell 1057 is 1024 + 32 + 1, or
  // (1, 1, 1). The distance adds up the channel differences in those five-bit units: from that
  // cell to a black entry it is 3.
  auto cellDistance = [&](int cell, int n) {
    return std::abs((cell >> 10) - (palette[size_t(n)] >> 3)) + std::abs(((cell >> 5) & 31) - (palette[256 + size_t(n)] >> 3)) +
           std::abs((cell & 31) - (palette[512 + size_t(n)] >> 3));
  };
  for (int cell = 0; cell < 32768; ++cell) {
    int best = 1000;
    for (int n = 0; n < 24; ++n) best = std::min(best, cellDistance(cell, n));
    // Distances are compared, not indices, because two different entries can be equally near.
    // Among the repeated colours the lowest index must win, hence the check that no index reaches
    // 24.
    ASSERT_EQ(cellDistance(cell, inverse[size_t(cell)]), best) << cell;
    ASSERT_LT(inverse[size_t(cell)], 24);
  }
  const uint8_t r = palette[5], g = palette[261], b = palette[517];
  uint8_t out = 0;
  conv::MapByInverseTable::Call(&r, &g, &b, &out, 1, 1, 1, 1, inverse.data());
  // Entry 5 lies in the cell being looked up, so the distance must be 0, though another entry in
  // the same cell may be the one returned.
  EXPECT_EQ(cellDistance(ColorCell(r, g, b), out), 0);
}

// A palette and its inverse table made the program's way: histogram,
// median cut, inverse table.
struct Quantised {
  std::array<uint8_t, 768> palette{};
  std::array<uint8_t, 32768> inverse{}, distance{};
  std::vector<uint32_t> histogram = std::vector<uint32_t>(32768);
  explicit Quantised(const Planes& p, int16_t colours = 256) {
    // The three calls depend on each other in this order: the histogram feeds the median cut,
    // whose palette feeds the inverse table. The null mask counts every pixel, and the final 1 is
    // the weight of each.
    conv::AccumulateColorHistogram::Call(p.red.data(), p.green.data(), p.blue.data(), nullptr, int16_t(p.rows),
                                         int16_t(p.cols), p.cols, 0, histogram.data(), 1);
    conv::MedianCutPalette::Call(palette.data(), colours, histogram.data());
    conv::BuildInverseColorTable::Call(palette.data(), inverse.data(), distance.data());
  }
};

TEST_F(ConversionSuite, DiffusionGivesTheSameInOneCallAndInBands) {
  const Planes p = Photo(48, 37, 11);
  const Quantised q(p, 16);
  auto diffuse = [&](std::initializer_list<int> bands) {
    std::vector<uint8_t> out(size_t(p.rows * p.cols));
    // Two rows of errors for three channels, each row two entries wider than the image: 2 * 39 * 3
    // = 234 for 37 columns. The buffer starts at zero and is handed from band to band; clearing it
    // between bands would change the rows below each seam.
    std::vector<int16_t> errors(size_t(2 * (p.cols + 2) * 3), 0);
    int row = 0;
    for (int rows : bands) {
      const size_t at = size_t(row * p.cols);
      // Pointers are moved to the band's first row, while the row number counts from the top of
      // the whole image. The band lists start bands on odd and even rows alike, one of them a
      // single row high.
      conv::DiffuseToPalette::Call(p.red.data() + at, p.green.data() + at, p.blue.data() + at, out.data() + at,
                                   int16_t(rows), int16_t(p.cols), int16_t(row), p.cols, p.cols, q.palette.data(),
                                   q.inverse.data(), errors.data());
      row += rows;
    }
    return out;
  };
  const std::vector<uint8_t> whole = diffuse({48});
  EXPECT_EQ(diffuse({5, 1, 17, 25}), whole);
  EXPECT_EQ(diffuse({2, 2, 2, 42}), whole);
  // The diffused image keeps the mean colour better than plain mapping.
  std::vector<uint8_t> mapped(whole.size());
  conv::MapByInverseTable::Call(p.red.data(), p.green.data(), p.blue.data(), mapped.data(), int16_t(p.rows),
                                int16_t(p.cols), p.cols, p.cols, q.inverse.data());
  auto meanError = [&](const std::vector<uint8_t>& index) {
    double sum = 0;
    // The differences keep their sign, so errors that cancel between neighbours, as diffusion
    // intends, do not count. Only the red plane is measured.
    for (size_t i = 0; i < index.size(); ++i) sum += q.palette[index[i]] - p.red[i];
    return std::abs(sum / double(index.size()));
  };
  EXPECT_LT(meanError(whole), meanError(mapped) + 0.5);
  EXPECT_LT(meanError(whole), 2.0);
}

TEST_F(ConversionSuite, MedianCutPalettes) {
  // Fewer than three colours: white and black only.
  Planes mixed(4, 4);
  mixed.Fill([](int r, int c) { return std::array<uint8_t, 3>{uint8_t(r * 60), uint8_t(c * 60), 90}; });
  Quantised two(mixed, 2);
  // i % 256 == 0 picks entry 0 of each plane, so entry 0 is white. Black in entry 1 and the unused
  // entries after it are all zero.
  for (int i = 0; i < 768; ++i) EXPECT_EQ(two.palette[size_t(i)], i % 256 == 0 ? 255 : 0) << i;
  // An all-black image: white, then black.
  Planes black(3, 3);
  black.Fill([](int, int) { return std::array<uint8_t, 3>{0, 0, 0}; });
  Quantised none(black, 256);
  EXPECT_EQ(none.palette[0], 255);
  EXPECT_TRUE(std::all_of(none.palette.begin() + 1, none.palette.begin() + 256, [](uint8_t v) { return v == 0; }));
  // Three clusters, each in one cell: three boxes whose median cells give
  // their colours, in hue order: green, blue, then the red, whose blue
  // above its green puts it just short of a full turn.
  Planes clusters(30, 30);
  clusters.Fill([](int r, int c) {
    // n varies the colour by at most 2 without leaving its five-bit cell: 234 to 236 all lie in
    // 232 to 239.
    const int n = (r + c) % 3;
    if (r < 10) return std::array<uint8_t, 3>{uint8_t(24 + n), 200, 40};
    if (r < 20) return std::array<uint8_t, 3>{uint8_t(216 + n), 20, 24};
    return std::array<uint8_t, 3>{uint8_t(8 + n), 40, uint8_t(234 + n)};
  });
  // Five colours leave room for white in entry 0, the three clusters and black in entry 4.
  Quantised three(clusters, 5);
  // These are cell values widened back to eight bits by repeating their top bits: green 200 lies
  // in cell 25, and 25 * 8 + 25 / 4 = 206.
  const std::array<std::array<int, 3>, 3> expected = {{{24, 206, 41}, {8, 41, 239}, {222, 16, 24}}};
  for (int k = 0; k < 3; ++k)
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_EQ(three.palette[size_t(ch * 256 + k + 1)], expected[size_t(k)][size_t(ch)]) << k << " " << ch;
  EXPECT_EQ(three.palette[4] + three.palette[260] + three.palette[516], 0);
  // The black and white cells no longer count.
  EXPECT_EQ(three.histogram[0], 0u);
  EXPECT_EQ(three.histogram[32767], 0u);
}

TEST_F(ConversionSuite, HistogramAndBoxSums) {
  Planes p(2, 3);
  p.Fill([](int r, int c) { return std::array<uint8_t, 3>{uint8_t(r * 8), uint8_t(c * 8), 255}; });
  // A pixel counts when its mask is 128 or more, so 128 is in and 127 is out. Four of the six
  // pixels remain, each adding the weight 5 whatever its mask value.
  const uint8_t mask[6] = {200, 0, 128, 127, 255, 255};
  std::vector<uint32_t> histogram(32768);
  conv::AccumulateColorHistogram::Call(p.red.data(), p.green.data(), p.blue.data(), mask, 2, 3, 3, 3,
                                       histogram.data(), 5);
  int32_t byRed[32], byGreen[32], byBlue[32];
  conv::SumHistogramBox::Call(0, 31, 0, 31, 0, 31, byRed, byGreen, byBlue, histogram.data());
  EXPECT_EQ(byRed[0], 10);  // (0, 0) and (0, 2)
  EXPECT_EQ(byRed[1], 10);  // (1, 1) and (1, 2); (1, 0) is masked out
  EXPECT_EQ(byGreen[1], 5);
  EXPECT_EQ(byBlue[31], 20);
  conv::SumHistogramBox::Call(1, 1, 0, 31, 0, 31, byRed, byGreen, byBlue, histogram.data());
  // The box now starts at red 1, yet the sums are still indexed by the cell itself; counted from
  // the start of the box, entry 0 would hold 10. The 10 left by the first call is overwritten too.
  EXPECT_EQ(byRed[0], 0);
  EXPECT_EQ(byGreen[2], 5);
}

TEST_F(ConversionSuite, BitmapsToGreyAndBack) {
  // 2 x 2 blocks with 0, 4 and 2 bits set, from bit column 1.
  const uint8_t bits[2] = {0b00011100, 0b00011010};
  uint8_t grey[3];
  conv::BitmapToGrayReduce::Call(bits, grey, 1, 3, 1, 1, 3, 2);
  // Set bits are black, so a block with none set gives 255 and one with all four set gives 0. Two
  // of four give 127.5, rounded up to 128.
  EXPECT_EQ(grey[0], 255);
  EXPECT_EQ(grey[1], 0);
  EXPECT_EQ(grey[2], 128);

  // Ordered: black sets every bit, white none, mid grey half.
  const uint8_t levels[3][8] = {{0, 0, 0, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255, 255, 255},
                                {128, 128, 128, 128, 128, 128, 128, 128}};
  int set = 0;
  for (int r = 0; r < 8; ++r) {
    // The bytes start with alternating bits, so the routine has to clear bits as well as set them
    // to pass.
    uint8_t row[3] = {0xAA, 0xAA, 0xAA};
    conv::OrderedGrayToBitmap::Call(levels[0], row, 1, 8, int16_t(r), 0, 8, 1);
    EXPECT_EQ(row[0], 0xFF);
    conv::OrderedGrayToBitmap::Call(levels[1], row + 1, 1, 8, int16_t(r), 0, 8, 1);
    EXPECT_EQ(row[1], 0);
    conv::OrderedGrayToBitmap::Call(levels[2], row + 2, 1, 8, int16_t(r), 3, 8, 1);
    // A single row need not be half black, so the bits are added up over all eight rows: 32 of 64.
    set += __builtin_popcount(row[2]);
  }
  EXPECT_EQ(set, 32);

  // Threshold tile of 3 x 2, from bit 2 and tile column 1; other bits kept.
  const uint8_t tile[2][3] = {{10, 200, 100}, {255, 0, 60}};
  const uint8_t grey2[2][4] = {{100, 100, 100, 100}, {200, 200, 200, 200}};
  uint8_t out[2] = {0x81, 0x81};
  conv::PatternGrayToBitmap::Call(&grey2[0][0], &tile[0][0], out, 2, 4, 0, 1, 2, 3, 2, 4, 3, 1);
  // Row 0 thresholds 200 100 10 200 with 100: 0 1 1 0; row 1 0 60 255 0 with 200: 1 0 0 1.
  EXPECT_EQ(out[0], 0b10011001);
  EXPECT_EQ(out[1], 0b10100101);
}

TEST_F(ConversionSuite, BilevelDiffusionKeepsPureValues) {
  const int cols = 19, rows = 6;
  std::vector<uint8_t> pure(size_t(rows * cols)), out(pure.size(), 7);
  // Every third pixel is black and the others white. Such values are already bilevel, so there is
  // no error to pass on and the error buffer must stay zero throughout.
  for (size_t i = 0; i < pure.size(); ++i) pure[i] = (i * 7 % 3) ? 255 : 0;
  std::vector<int16_t> errors(size_t(2 * (cols + 2)), 0);
  conv::DiffuseGrayToBilevel::Call(pure.data(), out.data(), rows, cols, 0, cols, cols, errors.data());
  EXPECT_EQ(out, pure);
  EXPECT_TRUE(std::all_of(errors.begin(), errors.end(), [](int16_t e) { return e == 0; }));
  // A mid grey comes out about half white.
  std::vector<uint8_t> grey(size_t(40 * 40), 128), bits(grey.size());
  std::vector<int16_t> more(size_t(2 * 42), 0);
  conv::DiffuseGrayToBilevel::Call(grey.data(), bits.data(), 40, 40, 0, 40, 40, more.data());
  const long white = std::count(bits.begin(), bits.end(), uint8_t(255));
  // 128 / 255 is just over one half. The tolerance of 0.05 allows 80 of the 1600 pixels either
  // way.
  EXPECT_NEAR(double(white) / double(bits.size()), 0.5, 0.05);
  // Whites and blacks together make up all pixels, so no other value was written.
  EXPECT_EQ(white + std::count(bits.begin(), bits.end(), uint8_t(0)), long(bits.size()));
}

TEST_F(ConversionSuite, CubeDitherOfPlanes) {
  Planes p(3, 9);
  p.Fill([](int r, int) { return r == 0 ? std::array<uint8_t, 3>{255, 255, 255} : r == 1 ? std::array<uint8_t, 3>{0, 0, 0} : std::array<uint8_t, 3>{51, 102, 153}; });
  std::vector<uint8_t> scratch(size_t(3 * 9 * 4)), out(size_t(3 * 10));
  conv::DitherRGBToCubeIndex::Call(p.red.data(), p.green.data(), p.blue.data(), out.data(), scratch.data(), 3, 9, 5, 2,
                                   9, 10);
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(out[size_t(c)], 225);
    EXPECT_EQ(out[size_t(10 + c)], 10);
    // The cube has six levels per channel, 51 apart, and starts at index 10. (51, 102, 153) sits
    // exactly on levels 1, 2 and 3, so dithering has nothing to spread and each column gives 10 +
    // 36 + 12 + 3 = 61. White is 10 + 215 = 225.
    EXPECT_EQ(out[size_t(20 + c)], 10 + 36 * 1 + 6 * 2 + 3);
  }
}

TEST_F(ConversionSuite, ColorizeUsesTheLightnessOfAllThreePlanes) {
  std::array<uint8_t, 768> table;
  // Dividing by 3 makes the three 256-entry parts differ at the same lightness: 42, 127 and 213 at
  // 127. Mixed-up parts would therefore show.
  for (int i = 0; i < 768; ++i) table[size_t(i)] = uint8_t(i / 3);
  const uint8_t a = 0, b = 255, c = 255;
  uint8_t o1, o2, o3;
  conv::ColorizeByLightness::Call(&a, &b, &c, &o1, &o2, &o3, table.data(), 1, 1, 1, 1);
  // Halfway between the lowest and highest plane is (0 + 255) / 2 = 127; a plain average of the
  // three would be 170.
  EXPECT_EQ(o1, table[127]);
  EXPECT_EQ(o2, table[256 + 127]);
  EXPECT_EQ(o3, table[512 + 127]);
}

// Identity maps give the pixel back (within rounding); no saturation gives
// its grey; a quarter turn of hue moves red to green.
TEST_F(ConversionSuite, HueSaturationKernels) {
  // A saturation factor of 256 stands for one and 0 removes the colour. The hue maps have 1536
  // entries, enough for both circles, six sectors of 255 steps and six of 256.
  std::vector<int16_t> hue(1536), saturation(1536, 256), lightness(1536, 0), none(1536, 0);
  std::array<uint8_t, 256> input;
  for (int i = 0; i < 256; ++i) input[size_t(i)] = uint8_t(i);
  std::mt19937 random(3);
  std::vector<uint8_t> r(64), g(64), b(64);
  for (int i = 0; i < 64; ++i) r[size_t(i)] = uint8_t(random()), g[size_t(i)] = uint8_t(random()), b[size_t(i)] = uint8_t(random());
  for (int steps : {1530, 1536}) {
    // The map is set back to the identity on each pass, because the turn further down leaves it
    // rotated.
    for (int i = 0; i < 1536; ++i) hue[size_t(i)] = int16_t(i);
    std::vector<uint8_t> r2 = r, g2 = g, b2 = b;
    if (steps == 1530)
      conv::AdjustHueSaturationMasked::Call(r2.data(), g2.data(), b2.data(), nullptr, hue.data(), saturation.data(),
                                            input.data(), nullptr, 1, 64, 64, 0);
    else
      conv::AdjustHueSaturation1536::Call(r2.data(), g2.data(), b2.data(), hue.data(), saturation.data(),
                                          input.data(), lightness.data(), 1, 64, 64);
    // Going to hue and back rounds, so a channel may be off by one even when the maps change
    // nothing.
    for (int i = 0; i < 64; ++i) {
      EXPECT_NEAR(r2[size_t(i)], r[size_t(i)], 1) << steps;
      EXPECT_NEAR(g2[size_t(i)], g[size_t(i)], 1) << steps;
      EXPECT_NEAR(b2[size_t(i)], b[size_t(i)], 1) << steps;
    }
    // Red a third of the way round is green.
    for (int i = 0; i < 1536; ++i) hue[size_t(i)] = int16_t((i + steps / 3) % steps);
    uint8_t red[3] = {200, 0, 100}, green[3] = {0, 0, 100}, blue[3] = {0, 0, 100};
    if (steps == 1530)
      conv::AdjustHueSaturationMasked::Call(red, green, blue, nullptr, hue.data(), none.data(), input.data(), nullptr,
                                            1, 3, 3, 0);
    else
      conv::AdjustHueSaturation1536::Call(red, green, blue, hue.data(), saturation.data(), input.data(),
                                          lightness.data(), 1, 1, 3);
    if (steps == 1530) {
      // Halfway between 200 and 0, so the turned hue no longer matters once the saturation is
      // gone.
      EXPECT_EQ(red[0], 100);  // no saturation: the grey of (200, 0, 0)
      EXPECT_EQ(green[0], 100);
      EXPECT_EQ(blue[0], 100);
    } else {
      EXPECT_EQ(red[0], 0);
      EXPECT_EQ(green[0], 200);
      EXPECT_EQ(blue[0], 0);
    }
  }
  // A mask of 0 leaves the pixel, a hue map value off the circle leaves the
  // mapped input.
  uint8_t r3 = 200, g3 = 10, b3 = 10;
  const uint8_t mask = 0;
  conv::AdjustHueSaturationMasked::Call(&r3, &g3, &b3, &mask, hue.data(), none.data(), input.data(), nullptr, 1, 1, 1,
                                        1);
  EXPECT_EQ(r3, 200);
  // 2000 lies beyond the 1536 steps of the circle. The pixel still holds (200, 10, 10) from the
  // masked call, so halving the input gives 100 and 5.
  std::fill(hue.begin(), hue.end(), int16_t(2000));
  for (int i = 0; i < 256; ++i) input[size_t(i)] = uint8_t(i / 2);
  conv::AdjustHueSaturation1536::Call(&r3, &g3, &b3, hue.data(), saturation.data(), input.data(), lightness.data(), 1,
                                      1, 1);
  EXPECT_EQ(r3, 100);
  EXPECT_EQ(g3, 5);
}

TEST_F(ConversionSuite, LabHueSaturation) {
  std::vector<int16_t> hue(1024);
  std::array<uint8_t, 256> radiusIndex, lightness;
  std::array<uint8_t, 1024> radius, lightnessMaps;
  for (int i = 0; i < 256; ++i) radiusIndex[size_t(i)] = uint8_t(i), lightness[size_t(i)] = uint8_t(255 - i);
  // Both 1024-entry tables hold 0 to 255 four times over, so radius and lightness come through
  // these unchanged, whichever quarter is read. What remains visible is the hue map and the
  // inverted lightness, 255 - 40 = 215.
  for (int i = 0; i < 1024; ++i) radius[size_t(i)] = uint8_t(i & 255), lightnessMaps[size_t(i)] = uint8_t(i & 255);
  for (int turn : {0, 256}) {
    // The circle has 1024 steps, so 256 is a quarter turn. a and b are stored with 128 as zero:
    // 228 is +100 and 28 is -100.
    for (int i = 0; i < 1024; ++i) hue[size_t(i)] = int16_t((i + turn) & 1023);
    uint8_t l[2] = {40, 40}, a[2] = {128, 128}, b[2] = {128, 228};
    conv::AdjustLabHueSaturation::Call(l, a, b, hue.data(), radiusIndex.data(), radius.data(), lightness.data(),
                                       lightnessMaps.data(), 1, 2, 2);
    EXPECT_EQ(l[0], 215);  // neutral: the lightness map alone
    EXPECT_EQ(a[0], 128);
    EXPECT_EQ(b[0], 128);
    EXPECT_EQ(l[1], 215);
    // (0, 100) stays, or a quarter turn makes it (-100, 0).
    EXPECT_EQ(a[1], turn == 0 ? 128 : 28);
    EXPECT_EQ(b[1], turn == 0 ? 228 : 128);
  }
}

TEST_F(ConversionSuite, GamutMaskFromBitCube) {
  // One bit for each of the 33 * 33 * 33 = 35937 nodes, rounded up to 4493 bytes, highest bit
  // first. A set bit means in gamut and gives mask 0; a clear one gives 255.
  std::vector<uint8_t> full((33 * 33 * 33 + 7) / 8, 0xFF), empty(full.size(), 0), half(full.size(), 0);
  // Nodes with a first index of 16 or more set.
  for (int n = 16 * 33 * 33; n < 33 * 33 * 33; ++n) half[size_t(n >> 3)] |= uint8_t(0x80 >> (n & 7));
  const uint8_t p1[4] = {0, 255, 124, 132}, p2[4] = {0, 255, 7, 9}, p3[4] = {0, 250, 200, 33};
  uint8_t out[4];
  conv::GamutMaskFromCube::Call(p1, p2, p3, out, 1, 4, 4, 4, full.data());
  for (uint8_t v : out) EXPECT_EQ(v, 0);
  conv::GamutMaskFromCube::Call(p1, p2, p3, out, 1, 4, 4, 4, empty.data());
  for (uint8_t v : out) EXPECT_EQ(v, 255);
  conv::GamutMaskFromCube::Call(p1, p2, p3, out, 1, 4, 4, 4, half.data());
  // Only the first coordinate matters with this cube. Nodes are 8 apart, so 0 sits on a clear
  // node, 132 lies between nodes 16 and 17, both set, and 124 lies midway between 15 and 16.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 127);  // 124: half its weight on node 16
  EXPECT_EQ(out[3], 0);
}

TEST_F(ConversionSuite, SelectiveColorSumsByClass) {
  // A class takes four neighbouring tables, one for each output channel, so channel 2 of class 32
  // is table 34. The tables stay zero apart from the two filled next.
  std::vector<uint8_t> tables(36 * 256, 0);
  // Class 0 (first plane largest) adds 255 to channel 0; class 32 (dark) 255 to channel 2.
  std::fill(tables.begin(), tables.begin() + 256, uint8_t(255));
  std::fill(tables.begin() + (32 + 2) * 256, tables.begin() + (32 + 3) * 256, uint8_t(255));
  const uint8_t p1[2] = {200, 10}, p2[2] = {100, 60}, p3[2] = {50, 20}, p4[2] = {255, 128};
  uint8_t o1[2], o2[2], o3[2], o4[2] = {9, 9};
  conv::SelectiveColorSums::Call(p1, p2, p3, nullptr, o1, o2, o3, o4, tables.data(), 1, 2, 2, 2);
  EXPECT_EQ(o1[0], 100);          // max - mid
  EXPECT_EQ(o3[0], 0);            // 255 - 2 x 200 < 0
  EXPECT_EQ(o1[1], 0);            // second plane largest
  EXPECT_EQ(o3[1], 255 - 2 * 60); // dark
  EXPECT_EQ(o4[0], 9);            // no fourth plane, no fourth output
  conv::SelectiveColorSums::Call(p1, p2, p3, p4, o1, o2, o3, o4, tables.data(), 1, 2, 2, 2);
  EXPECT_EQ(o1[0], 100);
  // The fourth plane scales 60 by 128 / 255 to 30, which leaves 255 - 60 = 195. For the first
  // pixel it is 255 and changes nothing.
  EXPECT_EQ(o3[1], 255 - 2 * 30);  // the fourth plane scales the levels
  EXPECT_EQ(o4[0], 0);
}

TEST_F(ConversionSuite, ColorRecordKinds) {
  for (int16_t space = -1; space < 16; ++space) {
    const int16_t record[5] = {space, 1, 2, 3, 4};
    // Only the first field varies here: 3 to 6, 10 and 11 are accepted, while -1, 0 to 2, 7 to 9
    // and 12 to 15 are turned down.
    const bool expected = space == 3 || space == 4 || space == 5 || space == 6 || space == 10 || space == 11;
    EXPECT_EQ(TestColorRecordKind(record), expected) << space;
  }
}

}  // namespace
