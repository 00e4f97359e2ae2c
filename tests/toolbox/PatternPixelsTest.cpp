/*
 * Builds a pixel pattern resource byte by byte, parses it, and compares its two ways of being
 * drawn, by brush and by tiles. The bytes from CheckerPattern go through PixelPatternFromBytes
 * into a record that fills an offscreen port, where single pixels are read back. Shortened bytes
 * must give no pattern. Tile drawing is a global switch, turned off again after use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DrawingPortFixture.h"
#include "platform/user/RectPainting.h"
#include "toolbox/ColorTable.h"
#include "toolbox/PatternPixels.h"

namespace {

// A 'ppat' of n x n 8-bit pixels in two colours, red where x + y is even.
std::vector<uint8_t> CheckerPattern(int n) {
  std::vector<uint8_t> b;
  // Numbers are stored high byte first, whatever the byte order of the machine.
  auto word = [&](int v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  };
  auto longWord = [&](uint32_t v) {
    word(int(v >> 16));
    word(int(v & 0xFFFF));
  };
  // The 50-byte pixel map starts at 28, the colour table at 78 with an 8-byte head and two 8-byte
  // entries, and the pixels at 102.
  const uint32_t mapAt = 28, tableAt = mapAt + 50, dataAt = tableAt + 8 + 16;
  word(1);
  longWord(mapAt);
  longWord(dataAt);
  b.resize(mapAt, 0);
  longWord(0);                 // base address
  word(0x8000 | n);            // row bytes
  word(0), word(0), word(n), word(n);
  word(0), word(0), longWord(0), longWord(0x480000), longWord(0x480000);
  word(0), word(8), word(1), word(8);  // pixel type, size, components, component size
  longWord(0), longWord(tableAt), longWord(0);
  longWord(0), word(0), word(1);  // seed, flags, count - 1
  // Each entry is an index followed by red, green and blue: 0 is red, 1 is blue.
  word(0), word(0xFFFF), word(0), word(0);
  word(1), word(0), word(0), word(0xFFFF);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) b.push_back(uint8_t((x + y) % 2));
  return b;
}

class PixelPatterns : public DrawingPortTest {};

TEST_F(PixelPatterns, BrushesAndTilesDrawTheSamePicture) {
  const std::vector<uint8_t> bytes = CheckerPattern(16);
  PixelPatternRecord* pattern = PixelPatternFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->pixels->colorTable->EntryCount(), 2);
  DrawingPort* port = NewTestOffscreenPort({0, 0, 40, 40});
  SetCurrentPort(port);
  FillRectWithPixelPattern({0, 0, 40, 40}, pattern);
  EXPECT_NE(pattern->brush, nullptr);
  EXPECT_EQ(PortPixel(port, 0, 0), 0xFF0000u);
  EXPECT_EQ(PortPixel(port, 1, 0), 0x0000FFu);
  // Past the 16-pixel edge, so this also shows that the pattern repeats: 17 + 16 is odd, hence
  // blue.
  EXPECT_EQ(PortPixel(port, 17, 16), 0x0000FFu);
  std::vector<uint32_t> brushed;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) brushed.push_back(PortPixel(port, x, y));
  // Without the old brush, and with the port painted white, a match can come only from the second
  // drawing.
  DeletePixelPatternBrush(pattern);
  SetLargePatternsAsTiles(true);
  const RECT all{0, 0, 40, 40};
  FillRect(port->pixels->dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRectWithPixelPattern({0, 0, 40, 40}, pattern);
  SetLargePatternsAsTiles(false);
  EXPECT_EQ(pattern->brush, nullptr);  // 16 x 16 is drawn as tiles there
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(PortPixel(port, x, y), brushed[size_t(y * 40 + x)]) << x << "," << y;
  DisposePixelPattern(pattern);
  SetCurrentPort(nullptr);
  DisposePort(port);
}

TEST_F(PixelPatterns, CutBytesGiveNoPattern) {
  const std::vector<uint8_t> bytes = CheckerPattern(8);
  // The cuts fall before the header, inside it, inside the pixel map, and one byte short of the
  // last pixel (165 of 166 bytes).
  for (size_t cut : {size_t(0), size_t(20), size_t(60), bytes.size() - 1})
    EXPECT_EQ(PixelPatternFromBytes(bytes.data(), cut), nullptr) << cut;
  EXPECT_EQ(LoadPixelPattern(128), nullptr);  // no resource library
  EXPECT_EQ(SwapShortBytes(0x1234), 0x3412);
  EXPECT_EQ(SwapLongBytes(0x12345678), 0x78563412u);
  uint8_t three[3] = {1, 2, 3};
  ReverseBytes(three, 3);
  EXPECT_EQ(three[0], 3);
  PatternDescriptor d;
  InitPatternRecord(d, 5, 1, 9, {});
  EXPECT_EQ(d.number, 999);
}

}  // namespace
