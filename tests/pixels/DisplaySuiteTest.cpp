/*
 * Calls the display routines on small hand-made images and compares the bytes they write with
 * values worked out here. Most tests fill the output with a marker first, choose an output row
 * longer than the pixels need, and check both the pixels and some of the padding. Packed pixels
 * have four bytes: one extra byte, then red, green and blue. Maps set by one call are used by
 * later calls, so the order of statements inside a test matters. The plane interleaver is instead
 * compared with a plain reference, once per instruction set.
 */
#include "pixels/DisplaySuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "pixels/ConversionSuite.h"
#include "pixels/ConversionTables.h"
#include "pixels/DisplayPixelRows.h"
#include "tests/pixels/EveryTarget.h"
#include "tests/pixels/PixelTestSupport.h"

namespace {

class DisplaySuite : public testing::Test {
 protected:
  // gtest runs this once, before the first test of the suite, so the routines are started before a
  // test calls one.
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

// Rows x columns packed pixels of one colour.
std::vector<uint8_t> Flat(int rows, int cols, uint8_t r, uint8_t g, uint8_t b, uint8_t extra = 0) {
  std::vector<uint8_t> pixels(size_t(rows * cols) * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = extra, pixels[i + 1] = r, pixels[i + 2] = g, pixels[i + 3] = b;
  return pixels;
}

// Copies the bytes in memory order, so b0 is the first byte of a pixel whatever the machine's byte
// order; a colour built with shifts would depend on it.
uint32_t Colour(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  const uint8_t bytes[4] = {b0, b1, b2, b3};
  uint32_t colour;
  std::memcpy(&colour, bytes, 4);
  return colour;
}

TEST_F(DisplaySuite, OrderedDithersOfPureColours) {
  // 8 x 8 output at zoom 2 covers every dither position.
  for (int phase = 0; phase < 8; phase += 3) {
    const auto white = Flat(4, 4, 255, 255, 255), black = Flat(4, 4, 0, 0, 0);
    // Both buffers have rows longer than the output: 10 bytes for 8 indices, and 20 bytes for 8
    // pixels of 2 bytes. The fill of 1 is neither a white nor a black result, so an unwritten byte
    // shows.
    std::vector<uint8_t> cube(8 * 10, 1), packed(8 * 20, 1);
    disp::PixelsToCubeDither::Call(white.data(), cube.data(), 4, 4, int16_t(phase), 1, 10, 2);
    disp::PixelsTo555Dither::Call(white.data(), packed.data(), 4, 4, int16_t(phase), 5, 20, 2);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Cube indices start at 10 and count 36 per red level, 6 per green and 1 per blue. White
        // has level 5 in all three, so 10 + 5 * 43 = 225; no dither phase may push it to another
        // level.
        EXPECT_EQ(cube[size_t(y * 10 + x)], 225);
        uint16_t v;
        std::memcpy(&v, packed.data() + y * 20 + x * 2, 2);
        EXPECT_EQ(v, 0x7FFF);
      }
    EXPECT_EQ(cube[8], 1);  // past the zoomed row
    // Black goes over the white results in the same buffers, so a pixel the routine skipped would
    // still hold its white value.
    disp::PixelsToCubeDither::Call(black.data(), cube.data(), 4, 4, int16_t(phase), 1, 10, 2);
    disp::PixelsTo555Dither::Call(black.data(), packed.data(), 4, 4, int16_t(phase), 5, 20, 2);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(cube[size_t(y * 10 + x)], 10);
        // Or-ing the two bytes tests the whole 16-bit pixel for zero without caring about byte
        // order.
        EXPECT_EQ(packed[size_t(y * 20 + 2 * x)] | packed[size_t(y * 20 + 2 * x + 1)], 0);
      }
  }
  // A mid grey dithers between its two nearest cube levels.
  const auto grey = Flat(8, 8, 128, 128, 128);
  std::vector<uint8_t> cube(64);
  // At zoom 1 the 8 x 8 source itself covers the dither positions, so the share of the upper level
  // can be counted over the whole pattern.
  disp::PixelsToCubeDither::Call(grey.data(), cube.data(), 8, 8, 0, 0, 8, 1);
  int upper = 0;
  for (uint8_t index : cube) {
    ASSERT_TRUE(index == 10 + 43 * 2 || index == 10 + 43 * 3) << int(index);
    upper += index == 10 + 43 * 3;
  }
  // Levels are 51 apart, so 128 lies between 102 (level 2, index 96) and 153 (level 3, index 139).
  // The upper one should take 26 / 51 of the 64 pixels, which is 32 in integer arithmetic; two
  // pixels either way are allowed.
  EXPECT_NEAR(upper, 64 * (128 - 102) / 51, 2);
}

TEST_F(DisplaySuite, CubeDiffusion) {
  // Exact cube levels pass without error, at any zoom.
  const auto exact = Flat(3, 5, 51, 153, 255);
  std::vector<uint8_t> out(6 * 12, 3);
  disp::PixelsToCubeDiffuse::Call(exact.data(), out.data(), 3, 5, 0, 0, 12, 2);
  for (int y = 0; y < 6; ++y) {
    // 51, 153 and 255 are levels 1, 3 and 5, so the index is 10 + 1 * 36 + 3 * 6 + 5 = 69. With no
    // error to pass on, every pixel must get this same index.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(out[size_t(y * 12 + x)], 10 + 36 + 18 + 5);
    EXPECT_EQ(out[size_t(y * 12 + 10)], 3);
  }
  // A mid grey keeps its mean; a row number of another parity changes the
  // direction and so the pattern.
  const auto grey = Flat(16, 16, 128, 128, 128);
  std::vector<uint8_t> even(256), odd(256);
  // The two calls differ just in the fifth argument, the row number, so a difference between the
  // outputs comes from the direction alone.
  disp::PixelsToCubeDiffuse::Call(grey.data(), even.data(), 16, 16, 0, 0, 16, 1);
  disp::PixelsToCubeDiffuse::Call(grey.data(), odd.data(), 16, 16, 1, 0, 16, 1);
  double sum = 0;
  for (uint8_t index : even) {
    // Grey of level n has index 10 + 43 * n, and 43 * n / 36 rounds down to n for n from 0 to 5.
    // The check below then rejects an index whose green or blue level differs from the red one.
    const int level = (index - 10) / 36;
    ASSERT_EQ(index, 10 + 43 * level);
    sum += level * 51;
  }
  // Turns levels back into values of 0 to 255. Diffusion spreads the rounding error over
  // neighbours, so the average stays near 128 though no single pixel can be 128.
  EXPECT_NEAR(sum / 256, 128, 3);
  EXPECT_NE(even, odd);
}

TEST_F(DisplaySuite, VGAPlanes) {
  struct Case {
    uint8_t r, g, b;
  };
  // 16 pixels over two rows of 8 dither columns; rows of 4 planes of 2 bytes.
  auto planes = [](const std::vector<uint8_t>& pixels, int16_t zoom) {
    // An output row is 8 bytes, 2 for each plane, with red at offset 0, green at 2 and intensity
    // at 6. Eight columns at zoom 1 fill one byte of a plane and at zoom 2 both; the 0x55 fill
    // exposes bytes left unwritten.
    std::vector<uint8_t> out(size_t(2 * zoom) * 8, 0x55);
    disp::PixelsToVGAPlanes::Call(pixels.data(), out.data(), 2, 8, 0, 0, 8, zoom);
    return out;
  };
  for (int16_t zoom : {1, 2}) {
    // A grey of 84 must leave the intensity plane clear at all dither positions, while the red of
    // 85 below sets intensity exactly where it sets red.
    const auto dark = planes(Flat(2, 8, 84, 84, 84), zoom);
    // Each plane takes zoom bytes of its two.
    for (int y = 0; y < 2 * zoom; ++y)
      for (int b = 0; b < zoom; ++b) EXPECT_EQ(dark[size_t(y * 8 + 6 + b)], 0) << "intensity";
    const auto red = planes(Flat(2, 8, 85, 0, 0), zoom);
    int redBits = 0;
    for (int y = 0; y < 2 * zoom; ++y) {
      for (int b = 0; b < zoom; ++b) {
        EXPECT_EQ(red[size_t(y * 8 + 6 + b)], red[size_t(y * 8 + b)]);  // intensity where red
        EXPECT_EQ(red[size_t(y * 8 + 2 + b)], 0);                       // no green
        redBits += __builtin_popcount(red[size_t(y * 8 + b)]);
      }
    }
    // Without this, a routine that wrote only zeros would pass the comparisons above.
    EXPECT_GT(redBits, 0);
  }
  // In place: the first row read from a copy.
  auto pixels = Flat(2, 8, 255, 255, 0);
  // The expected planes must be made first, because the next call overwrites the pixels they come
  // from. Both output rows, 16 bytes in all, land inside the first 32-byte source row.
  const auto expected = planes(pixels, 1);
  disp::PixelsToVGAPlanes::Call(pixels.data(), pixels.data(), 2, 8, 0, 0, 8, 1);
  // Steps by 2 because at zoom 1 a plane uses the first of its two bytes; the other holds the 0x55
  // fill in one buffer and old pixel data in the other.
  for (size_t i = 0; i < expected.size(); i += 2) EXPECT_EQ(pixels[i], expected[i]) << i;

  // Grey: white sets all four planes, black none.
  for (uint8_t v : {uint8_t(255), uint8_t(0)}) {
    const std::vector<uint8_t> grey(16, v);
    std::vector<uint8_t> out(16, 0x5A);
    // Starts at dither position 3, 3 rather than 0, 0; full white and full black must not depend
    // on it.
    disp::GrayToVGAPlanes::Call(grey.data(), out.data(), 2, 8, 3, 3, 8, 1);
    for (int row = 0; row < 2; ++row)
      for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(out[size_t(row * 8 + plane * 2)], v == 255 ? 0xFF : 0);
  }
}

TEST_F(DisplaySuite, GreyScreenForms) {
  const std::vector<uint8_t> grey = {0, 255, 128, 17};
  std::vector<uint8_t> levels(16, 99);
  // Two samples a row at zoom 2 give rows of four, so levels[2] comes from the sample 255 and
  // levels[8] from 128, the first sample of the second source row.
  disp::GrayToSixteenLevels::Call(grey.data(), levels.data(), 2, 2, 0, 0, 4, 2);
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[2], 15);
  EXPECT_EQ(levels[6], 15);  // the second output row of the first source row
  // Sixteen levels lie 17 apart, as 255 / 15 = 17. Here 131 / 17 rounds down to 7.
  EXPECT_EQ(levels[8], (128 + 3) / 17);
  // 1 bit: white sets every bit, black none; each output row starts its own byte.
  const std::vector<uint8_t> white(10, 255), black(10, 0);
  std::vector<uint8_t> bits(4, 0x33);
  // Five columns use the top five bits of a byte, giving 0xF8. The low three bits held 0b011 from
  // the 0x33 fill, so this also shows that the unused bits of the last byte are cleared.
  disp::GrayToBitmapDither::Call(white.data(), bits.data(), 2, 5, 0, 0, 2, 1);
  EXPECT_EQ(bits[0], 0xF8);
  EXPECT_EQ(bits[2], 0xF8);
  disp::GrayToBitmapDither::Call(black.data(), bits.data(), 2, 5, 0, 0, 2, 1);
  EXPECT_EQ(bits[0], 0);
  // Packed pixels to grey.
  const auto pixels = Flat(2, 2, 200, 100, 50);
  std::vector<uint8_t> out(6, 1);
  // Two pixels in rows of 3 bytes: out[4] is the second pixel of the second row, and out[2] is
  // padding that must keep its 1.
  disp::PixelsToGray::Call(pixels.data(), out.data(), 2, 2, 3);
  EXPECT_EQ(out[0], LumaGray(200, 100, 50));
  EXPECT_EQ(out[4], LumaGray(200, 100, 50));
  EXPECT_EQ(out[2], 1);
  EXPECT_FAILURE(kUnimplemented, disp::UnsupportedConversion::Call());
}

TEST_F(DisplaySuite, CheckerboardsAndCompositing) {
  const uint32_t a = Colour(0, 200, 200, 200), b = Colour(0, 100, 100, 100);
  std::vector<uint8_t> board(16 * 10 * 4);
  for (int16_t phase : {0, 8}) {
    // The squares are 8 wide, so a phase of 8 moves the board by exactly one square and swaps the
    // two colours. Ten rows reach two rows into the next line of squares.
    disp::FillChecker::Call(board.data(), 10, 16, phase, 0, 8, a, b);
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 16; ++c) {
        // Squares of the first colour are those where row and column fall in the same half: (0, 0)
        // and (8, 8) are, (0, 8) is not.
        const bool first = (c < 8) == (r < 8);
        EXPECT_EQ(board[size_t(r * 16 + c) * 4 + 1], (first == (phase == 0)) ? 200 : 100) << r << " " << c;
      }
  }
  // Over a colour: opaque keeps the pixel, clear takes the colour, half moves halfway.
  uint8_t pixels[12] = {255, 10, 20, 30, 0, 10, 20, 30, 128, 0, 0, 0};
  // The first byte of a pixel is its opacity. Black at 128 over 200 gives 200 * 127 / 255 = 99.6,
  // rounded to 100. The first byte of the result comes from the colour in the clear pixel (7), and
  // is 0 in the opaque and the half one.
  disp::CompositeOverColor::Call(pixels, 3, Colour(7, 200, 100, 250));
  const uint8_t expected[12] = {0, 10, 20, 30, 7, 200, 100, 250, 0, 100, 50, 125};
  EXPECT_TRUE(std::equal(pixels, pixels + 12, expected));
  // Over the checkerboard.
  std::vector<uint8_t> over = Flat(1, 16, 0, 0, 0);
  // Pixel 0 becomes opaque black and the other 15 stay clear, so pixel 1 must show the first
  // colour and pixel 8, one square on, the second.
  over[0] = 255;
  disp::CompositeOverChecker::Call(over.data(), 1, 16, 0, 0, 8, a, b);
  EXPECT_EQ(over[1], 0);
  EXPECT_EQ(over[0], 0);
  EXPECT_EQ(over[5], 200);
  EXPECT_EQ(over[4 * 8 + 1], 100);
}

TEST_F(DisplaySuite, OverlaysThroughTheBank) {
  std::array<uint8_t, 256> map;
  for (int i = 0; i < 256; ++i) map[size_t(i)] = uint8_t(i);
  disp::SetOverlayMap::Call(24, map.data());
  // Wiping the map after setting it shows that the bank holds its own copy: the results below
  // still follow the identity map, with 0, 255 and 128 having three different effects.
  map.fill(0);
  uint8_t pixels[12] = {0, 10, 10, 10, 255, 10, 10, 10, 128, 10, 10, 10};
  // A first byte of 0 gives the overlay colour, 255 keeps the pixel, and 128 goes about halfway:
  // red 10 + 240 * 127 / 255 = 129.5, rounded to 130. The first byte ends as 0 in all three.
  disp::OverlayColorByMap::Call(pixels, 3, 24, 250, 0, 10);
  const uint8_t expected[12] = {0, 250, 0, 10, 0, 10, 10, 10, 0, 130, 5, 10};
  EXPECT_TRUE(std::equal(pixels, pixels + 12, expected));
}

TEST_F(DisplaySuite, SamplesThroughMapsAndCaches) {
  // The suite keeps pointers to the maps.
  static std::array<uint8_t, 768> channels;
  static std::array<uint8_t, 256> finalMap, display;
  std::array<uint8_t, 256> privateMap;
  for (int i = 0; i < 256; ++i) {
    // Red, green and blue maps follow each other, 256 entries each. The constant green and blue
    // maps make it visible when a result came from the wrong channel.
    channels[size_t(i)] = uint8_t(i / 2), channels[256 + size_t(i)] = 1, channels[512 + size_t(i)] = 2;
    // The display map reverses the samples. An all-zero final map would give all samples the same
    // result, so the differing values below can't have gone through it.
    display[size_t(i)] = uint8_t(255 - i), finalMap[size_t(i)] = 0, privateMap[size_t(i)] = uint8_t(i ^ 0x0F);
  }
  conv::SetChannelMaps::Call(channels.data());
  conv::SetGrayMaps::Call(finalMap.data(), display.data());
  // Every other sample of two rows of 8, into rows of 5.
  const uint8_t source[16] = {0, 1, 2, 3, 4, 5, 6, 7, 200, 201, 202, 203, 204, 205, 206, 207};
  uint8_t out[10] = {};
  // Each sample goes through the display map and then the red map: 2 becomes 253, and 253 / 2 is
  // 126. The fifth byte of an output row is padding and stays 0.
  disp::GrayThroughCachedMap::Call(source, out, 2, 4, 8, 2, 5);
  EXPECT_EQ(out[0], 127);  // red map[255 - 0]
  EXPECT_EQ(out[1], 126);  // sample 2
  EXPECT_EQ(out[5], 27);   // red map[255 - 200]
  EXPECT_EQ(out[4], 0);
  // A new map empties the caches.
  for (int i = 0; i < 256; ++i) channels[size_t(i)] = uint8_t(i);
  // The array changed in place at the same address, so the routines can't notice it by themselves;
  // setting the map again is what drops the cached results.
  conv::SetChannelMaps::Call(channels.data());
  disp::GrayThroughCachedMap2::Call(source, out, 1, 1, 8, 1, 5);
  EXPECT_EQ(out[0], 255);
  // This routine filled its cache under the old map, so a stale entry for sample 0 would give 127
  // here instead of 255.
  disp::GrayThroughCachedMap::Call(source, out, 1, 1, 8, 1, 5);
  EXPECT_EQ(out[0], 255);
  // The red map alone is used here: it is now the identity, so 200 stays 200, where a pass through
  // the display map would have given 55.
  disp::GrayThroughRedMap::Call(source + 8, out, 1, 1, 8, 1, 5);
  EXPECT_EQ(out[0], 200);
  disp::SetPrivateGrayMap::Call(privateMap.data());
  disp::GrayThroughPrivateMap::Call(source, out, 1, 2, 8, 1, 5);
  EXPECT_EQ(out[1], 0x0E);
  // Takes every third sample: column 1 is source[3] in the first row and source[8 + 3] in the
  // second.
  disp::CopySamples::Call(source, out, 2, 2, 8, 3, 5);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[6], 203);
  // Into 32-bit pixels.
  uint8_t pixels[8] = {};
  // One grey value serves all the colour bytes. The blue byte of the second pixel is 255 - 201 =
  // 54, which the blue map, 2 everywhere, could not have given.
  disp::GrayToPixels::Call(source + 8, pixels, 1, 2, 8, 1);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[1], 55);
  EXPECT_EQ(pixels[7], 54);
  // Writes one byte in each 4-byte pixel, at the position the output pointer names; a step of 4
  // takes samples 0 and 4.
  disp::SamplesToPixelByte::Call(source, pixels, 1, 2, 8, 4);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[4], 4);
  std::array<uint8_t, 768> palette{};
  // Like the channel maps, the palette holds its 256 reds, then greens, then blues, so the colour
  // of index 3 lies at 3, 259 and 515.
  palette[3] = 30, palette[256 + 3] = 31, palette[512 + 3] = 32;
  disp::SetPaletteMaps::Call(palette.data());
  disp::IndexToPixels::Call(source + 3, pixels, 1, 1, 8, 1);
  EXPECT_EQ(pixels[1], 30);
  EXPECT_EQ(pixels[3], 32);
}

// A void function of its own because a failed ASSERT returns from the function it stands in;
// OnEveryTarget then sees the fatal failure and stops. The fixed seed gives every instruction set
// the same planes.
void CheckPlanesToPixels() {
  std::mt19937 random(17);
  std::vector<uint8_t> planes[4];
  for (auto& plane : planes) {
    plane.resize(4 * 300);
    for (uint8_t& v : plane) v = uint8_t(random());
  }
  for (int step : {1, 2, 3, 4})
    for (int width : {1, 7, 15, 16, 17, 18, 31, 33, 63, 64, 65, 66, 80, 81, 125, 166, 170, 254, 257}) {
      // Keeps the last sample read, (width - 1) * step, inside the 1200 bytes of a plane. The
      // present lists reach 256 * 4 = 1024 at most, so this matters when a longer width or step is
      // added.
      if ((width - 1) * step >= 4 * 300) continue;
      for (bool first : {false, true}) {
        const uint8_t* b0 = first ? planes[0].data() : nullptr;
        // Four marker bytes follow the row. Both buffers start out equal, so the comparison covers
        // the markers too.
        std::vector<uint8_t> fast(size_t(width) * 4 + 4, 0xEE), reference(fast);
        InterleavePixelRow(b0, planes[1].data(), planes[2].data(), planes[3].data(), fast.data(), width, step);
        InterleavePixelRowReference(b0, planes[1].data(), planes[2].data(), planes[3].data(), reference.data(), width,
                                    step);
        ASSERT_EQ(fast, reference) << step << " " << width;
        EXPECT_EQ(fast.back(), 0xEE);
      }
    }
  // Rows that end at their last sample taken: nothing past it is read.
  for (int step : {1, 2, 3, 4, 5})
    for (int width : {16, 17, 18, 33, 65, 81}) {
      std::vector<std::vector<uint8_t>> rows;
      // Cuts the planes to the exact length needed: width 16 at step 3 leaves 15 * 3 + 1 = 46
      // samples. Vector code that loads whole blocks must finish such rows without touching sample
      // 47.
      for (const auto& plane : planes) rows.emplace_back(plane.begin(), plane.begin() + (width - 1) * step + 1);
      std::vector<uint8_t> fast(size_t(width) * 4), reference(fast);
      InterleavePixelRow(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), fast.data(), width, step);
      InterleavePixelRowReference(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), reference.data(),
                                  width, step);
      ASSERT_EQ(fast, reference) << step << " " << width;
    }
  // Through the cells: (0, P1, P2, P3) and (P1, P2, P3, P4), rows one after another.
  uint8_t pixels[16];
  // Rows start 100 samples apart and pixels 3 samples apart, so the second pixel of the second row
  // reads sample 103.
  disp::PlanesToPixels::Call(planes[0].data(), planes[1].data(), planes[2].data(), pixels, 2, 2, 100, 3);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[5], planes[0][3]);
  EXPECT_EQ(pixels[9], planes[0][100]);
  EXPECT_EQ(pixels[15], planes[2][103]);
  disp::FourPlanesToPixels::Call(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), pixels, 1, 2,
                                 100, 1);
  EXPECT_EQ(pixels[0], planes[0][0]);
  EXPECT_EQ(pixels[7], planes[3][1]);
}

// The SIMD row gives the reference's bytes for every step, width and
// missing row, on every instruction set.
TEST_F(DisplaySuite, PlanesToPixelsMatchesTheReference) {
  OnEveryTarget([] { CheckPlanesToPixels(); });
}

TEST_F(DisplaySuite, ZoomAndBits) {
  const uint8_t bits[2] = {0b10100000, 0b01000000};
  uint8_t zoomed[4 * 3 * 2];
  std::fill(std::begin(zoomed), std::end(zoomed), uint8_t(0xFF));
  // The bits 101 become 111000111 at zoom 3, which spills one bit into the second byte. The rest
  // of that byte was 0xFF and must come out clear.
  disp::ZoomBits::Call(bits, zoomed, 2, 3, 1, 2, 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(zoomed[r * 2], 0b11100011);
    EXPECT_EQ(zoomed[r * 2 + 1], 0b10000000);
    EXPECT_EQ(zoomed[6 + r * 2], 0b00011100);
    EXPECT_EQ(zoomed[6 + r * 2 + 1], 0);
  }
  // Every third bit from bit 1, into kept neighbours.
  const uint8_t wide[2] = {0b01001001, 0b00100000};
  uint8_t sub = 0b00000011;
  // Picks bits 1, 4, 7 and 10, all set, so the read crosses into the second byte. They go to the
  // top four bits, while the low four keep their 0011.
  disp::SubsampleBits::Call(wide, &sub, 1, 1, 4, 2, 3, 1);
  EXPECT_EQ(sub, 0b11110011);

  const uint8_t bytes[4] = {1, 2, 3, 4};
  uint8_t big[2 * 2 * 2 * 5] = {};
  disp::ZoomBytes::Call(bytes, big, 2, 2, 2, 5, 2);
  const uint8_t expected[20] = {1, 1, 2, 2, 0, 1, 1, 2, 2, 0, 3, 3, 4, 4, 0, 3, 3, 4, 4, 0};
  EXPECT_TRUE(std::equal(big, big + 20, expected));

  const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t out[2 * 2 * 2 * 4];
  disp::ZoomPixels::Call(pixels, out, 1, 2, 2);
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 2; ++k) {
      EXPECT_TRUE(std::equal(pixels, pixels + 4, out + row * 16 + k * 4));
      EXPECT_TRUE(std::equal(pixels + 4, pixels + 8, out + row * 16 + 8 + k * 4));
    }
  // Every factor: output pixel (y, x) is source pixel (y / zoom, x / zoom).
  std::vector<uint8_t> source(3 * 5 * 4);
  // The factor 7 is odd, so the 60 bytes all differ modulo 256 and a pixel copied from the wrong
  // place can't match by chance.
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7 + 1);
  for (int16_t zoom = 1; zoom <= 16; ++zoom) {
    std::vector<uint8_t> zoomed(source.size() * size_t(zoom) * size_t(zoom) + 4, 0xEE);
    disp::ZoomPixels::Call(source.data(), zoomed.data(), 3, 5, zoom);
    for (int y = 0; y < 3 * zoom; ++y)
      for (int x = 0; x < 5 * zoom; ++x)
        ASSERT_TRUE(std::equal(zoomed.begin() + (y * 5 * zoom + x) * 4, zoomed.begin() + (y * 5 * zoom + x + 1) * 4,
                               source.begin() + ((y / zoom) * 5 + x / zoom) * 4))
            << zoom << " " << y << " " << x;
    EXPECT_EQ(zoomed.back(), 0xEE);
  }
  std::fill(std::begin(out), std::end(out), uint8_t(0));
  // Both pointers are moved by 2, so byte 2 of each pixel is zoomed, the values 3 and 7.
  disp::ZoomPixelByte::Call(pixels + 2, out + 2, 1, 2, 2);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[6], 3);
  EXPECT_EQ(out[10], 7);
  EXPECT_EQ(out[16 + 14], 7);
  // Eight output pixels get one byte each, so 24 of the 32 bytes must still be 0.
  EXPECT_EQ(std::count(std::begin(out), std::end(out), 0), 24);
}

TEST_F(DisplaySuite, PatternRowsAndFixedAnswers) {
  const uint8_t pattern[8] = {0x81, 0xF0, 0, 0, 0, 0, 0, 0};
  const uint8_t source[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x0F, 0x0F, 0x0F};
  uint8_t out[8] = {};
  // Each row is masked with its own pattern byte. The rotation carries the top bit round: 0x81
  // gives 0x03, where a plain shift would give 0x02.
  disp::AndRowsWithPattern::Call(source, out, 2, 4, 0, 1, pattern);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], 0x03);          // 0x81 rotated left by 1
  for (int i = 4; i < 8; ++i) EXPECT_EQ(out[i], 0x0F & 0xE1);   // 0xF0 rotated left by 1
  EXPECT_EQ(disp::DisplayChunkArea::Call(), 4096);
  EXPECT_FALSE(disp::Reserved38::Call());
  EXPECT_FALSE(disp::Reserved42::Call());
  EXPECT_EQ(curs::MaxSoftwareCursorSize::Call(), 256);
}

}  // namespace
