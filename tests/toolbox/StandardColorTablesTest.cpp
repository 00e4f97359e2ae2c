// Standard colour tables, dither thresholds and patterns, pixel formats.
#include <gtest/gtest.h>

#include <array>

#include "DrawingPortFixture.h"
#include "toolbox/DitherFill.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/StandardColorTables.h"

namespace {

// The tables are built on top of the port fixture and taken down before it. GetStandardColorTable
// is called just in tests on this fixture; the DitherThreshold tests do without it.
class StandardTables : public DrawingPortTest {
 protected:
  void SetUp() override {
    DrawingPortTest::SetUp();
    InitStandardColorTables();
  }
  void TearDown() override {
    TerminateStandardColorTables();
    DrawingPortTest::TearDown();
  }
};

TEST(DitherThreshold, MatrixValues) {
  // The last argument is the number of bits kept of a six-bit matrix value: 6 gives the entry
  // whole, 2 drops the low four bits, so 21 becomes 1.
  EXPECT_EQ(DitherThresholdAt(0, 1, 6), 32);
  EXPECT_EQ(DitherThresholdAt(7, 7, 2), 21 >> 4);
  EXPECT_EQ(DitherThresholdAt(8, 9, 6), 32);  // wraps every 8
  // In whole numbers these are 3 and 247, so both stay clear of 0 and 255.
  EXPECT_EQ(DitherThreshold(0, 0), 1 * 255 / 65);
  EXPECT_EQ(DitherThreshold(3, 4), 63 * 255 / 65);
}

TEST(DitherThreshold, PatternsOfWhiteBlackAndGrey) {
  PortPattern pattern;
  // The two ends must come out exact: one stray dot in the pattern for white or black would break
  // the comparison with the solid patterns.
  MakeDitherPattern({0xFFFF, 0xFFFF, 0xFFFF}, pattern);
  EXPECT_EQ(pattern, kSolidForePattern);
  MakeDitherPattern({0, 0, 0}, pattern);
  EXPECT_EQ(pattern, kSolidBackPattern);
  MakeDitherPattern({0x8000, 0x8000, 0x8000}, pattern);
  int bits = 0;
  // Middle grey sets about half of the 8 by 8 dots, so 30 to 34 set bits pass.
  for (uint8_t b : pattern) bits += __builtin_popcount(b);
  EXPECT_NEAR(bits, 32, 2);
}

TEST_F(StandardTables, TheEightTablesAndRamps) {
  const ColorTable* greys4 = GetStandardColorTable(StandardTable::Greys4);
  ASSERT_EQ(greys4->EntryCount(), 4);
  EXPECT_EQ(greys4->seed, 504);
  // Greys run upwards from black: 85 * 257 is 0x5555, which gives 0, 0x5555, 0xAAAA and 0xFFFF.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(greys4->entries[size_t(i)].red, uint16_t(i * 85 * 257));
  const ColorTable* oneBit = GetStandardColorTable(StandardTable::OneBit);
  // The one-bit table runs the other way from the grey ramp, with white at index 0 and black at 1.
  EXPECT_EQ(oneBit->entries[0].red, 0xFFFF);
  EXPECT_EQ(oneBit->entries[1].red, 0);
  EXPECT_EQ(oneBit->deviceKind, 2);
  EXPECT_EQ(GetStandardColorTable(StandardTable::TintedOneBit)->deviceKind, 3);
  EXPECT_EQ(GetStandardColorTable(StandardTable::EightColours)->EntryCount(), 8);
  EXPECT_EQ(GetStandardColorTable(StandardTable::EightColours)->seed, 802);
  EXPECT_EQ(GetStandardColorTable(StandardTable::TwoColour)->entries[1].red, 0x8000);
  // The shared tables survive DisposeColorTable.
  DisposeColorTable(GetStandardColorTable(StandardTable::Greys16));
  EXPECT_EQ(GetStandardColorTable(StandardTable::Greys16)->EntryCount(), 16);
  DisposeColorTable(nullptr);
}

TEST_F(StandardTables, TableFromRgbCutsAtTheBlackTail) {
  // Three planes follow one another, 256 reds, then 256 greens, then 256 blues, so colour i is
  // read at i, 256 + i and 512 + i.
  std::array<uint8_t, 768> planes{};
  planes[0] = planes[256] = planes[512] = 255;
  for (int i = 1; i < 200; ++i) planes[size_t(i)] = planes[256 + size_t(i)] = planes[512 + size_t(i)] = uint8_t(255 - i);
  std::array<uint8_t, 256> remap{};
  ColorTable* table = NewColorTableFromRGB(planes.data(), remap.data());
  // Greys 255 down to 56 are 200 colours, and the zeros from index 200 on add a single black: 201
  // entries. The indices after the first black share its entry, 200.
  EXPECT_EQ(table->EntryCount(), 201);
  for (int k = 0; k <= 200; ++k) EXPECT_EQ(remap[size_t(k)], k);
  for (int k = 201; k < 256; ++k) EXPECT_EQ(remap[size_t(k)], 200);
  DisposeColorTable(table);

  // Unsorted colours: white first, black last, duplicates merged.
  planes.fill(0);
  const uint8_t colours[4][3] = {{10, 200, 30}, {250, 10, 10}, {10, 200, 30}, {0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) planes[size_t(c * 256 + i)] = colours[i][c];
  for (int i = 4; i < 256; ++i) planes[size_t(i)] = planes[256 + size_t(i)] = planes[512 + size_t(i)] = 0;
  table = NewColorTableFromRGB(planes.data(), remap.data());
  // The three different input colours are joined by a white that none of them supplies, while the
  // zeros up to index 255 merge with the black given.
  EXPECT_EQ(table->EntryCount(), 4);  // white, green, red, black
  EXPECT_EQ(table->entries[0].red, 0xFFFF);
  EXPECT_EQ(table->entries[3].red, 0);
  EXPECT_EQ(remap[0], remap[2]);
  // Eight-bit levels widen by 257, so that 255 becomes exactly 0xFFFF; 200 becomes 51400.
  EXPECT_EQ(table->entries[remap[0]].green, 200 * 257);
  EXPECT_EQ(remap[3], 3);
  DisposeColorTable(table);
}

// 256 colours leave no room for white and black: none of them is given up
// for white or black (a red ramp keeps its full red and its black).
TEST_F(StandardTables, TableFromRgbOfTwoHundredFiftySixColoursKeepsThemAll) {
  std::array<uint8_t, 768> planes{};
  for (int i = 0; i < 256; ++i) planes[size_t(i)] = uint8_t(i);
  std::array<uint8_t, 256> remap{};
  ColorTable* table = NewColorTableFromRGB(planes.data(), remap.data());
  ASSERT_EQ(table->EntryCount(), 256);
  for (int k : {0, 1, 128, 254, 255}) {
    SCOPED_TRACE(k);
    // The table is sorted, so a colour has to be looked up through the remap: input 0, black, sits
    // in entry 255.
    const ColorSpec& e = table->entries[remap[size_t(k)]];
    EXPECT_EQ(e.red, k * 257);
    EXPECT_EQ(e.green, 0);
    EXPECT_EQ(e.blue, 0);
  }
  EXPECT_EQ(remap[255], 0);  // brightest first
  EXPECT_EQ(remap[0], 255);
  DisposeColorTable(table);
}

TEST_F(StandardTables, RowBytesFormatsAndDepths) {
  // Rows round up to whole groups of four bytes: 10 pixels of 4 bits take 5 bytes and get 8, while
  // 10 pixels of 32 bits fill 40 exactly.
  EXPECT_EQ(RowBytesForDepth(10, 4), 8);
  EXPECT_EQ(RowBytesForDepth(10, 8), 12);
  EXPECT_EQ(RowBytesForDepth(10, 1), 4);
  EXPECT_EQ(RowBytesForDepth(10, 32), 40);
  int16_t depth = 8;
  bool grey = false;
  // The depth is both input and result. Here it is raised from 8 to 32, and in the second call
  // lowered from 32 to 8 with grey reported.
  ClampDrawingDepth(3, true, depth, grey);
  EXPECT_EQ(depth, 32);
  EXPECT_FALSE(grey);
  depth = 32;
  grey = false;
  ClampDrawingDepth(1, true, depth, grey);
  EXPECT_EQ(depth, 8);
  EXPECT_TRUE(grey);
  ColorTable* table = nullptr;
  int16_t type, count, size;
  GetStandardPixelFormat(4, false, table, type, count, size, false);
  EXPECT_EQ(table, GetStandardColorTable(StandardTable::EightColours));
  EXPECT_EQ(size, 4);
  GetStandardPixelFormat(16, false, table, type, count, size, true);
  EXPECT_EQ(type, 16);
  // Three components of 5 bits use 15 of the 16 bits. A table is handed back for this format too.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(table, GetStandardColorTable(StandardTable::TintedOneBit));
  PortPixelRecord record;
  // The rectangle is top, left, bottom, right, so it is 33 wide: at one bit a pixel that is 5
  // bytes, rounded up to 8.
  InitPortPixelRecord(record, {0, 0, 10, 33}, nullptr);
  EXPECT_EQ(record.rowBytes, 8);
  EXPECT_EQ(record.pixelSize, 1);
}

TEST_F(StandardTables, ColourFillsDitherOnShallowDevicesAndTileOnDeepOnes) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 16, 16});
  SetCurrentPort(port);
  SetPortBackRGB({0xFFFF, 0xFFFF, 0xFFFF});
  PortRegion* region = NewPortRegionOrFail();
  SetPortRegionToRect(region, {0, 0, 16, 16});
  FillRectWithColor(region, {0x8000, 0x8000, 0x8000}, nullptr);  // one bit: dithered black and white
  int black = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t p = PortPixel(port, x, y);
      EXPECT_TRUE(p == 0 || p == 0xFFFFFF);
      black += p == 0;
    }
  // Half of 256 pixels, with a leeway of two for each of the four 8 by 8 tiles.
  EXPECT_NEAR(black, 128, 8);
  // Given the screen's device, the same call lays down the plain colour with no dithering.
  FillRectWithColor(region, {0xFFFF, 0, 0}, GetMainScreenDevice());
  EXPECT_EQ(PortPixel(port, 5, 5), 0xFF0000u);
  EXPECT_TRUE(BeginDimmedDrawing({0, 0, 1, 1}));
  // Dimming turns the black foreground into middle grey, and the matching end call must bring
  // black back.
  EXPECT_EQ(port->foreColor.red, 0x7FFF);
  EndDimmedDrawing({0, 0, 1, 1}, true);
  EXPECT_EQ(port->foreColor.red, 0);
  DisposePortRegion(region);
  // The port is made non-current first, so that the current port does not point at a disposed one.
  SetCurrentPort(nullptr);
  DisposePort(port);
}

// The pattern for a view's colour follows the device under the view: the
// display itself when the drawing layer names no device, else the device
// named, here a one-bit one that dithers.
TEST_F(StandardTables, ColourPatternForAViewFollowsItsDevice) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 16, 16});
  SetCurrentPort(port);
  SetPortBackRGB({0xFFFF, 0xFFFF, 0xFFFF});
  MakeColorPatternForView({2, 3, 10, 12}, {0x2020, 0x8080, 0xC0C0}, nullptr);
  int wrong = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The bottom and right edges lie outside: rows 2 to 9 and columns 3 to 11 are filled.
      const bool inside = y >= 2 && y < 10 && x >= 3 && x < 12;
      wrong += PortPixel(port, x, y) != (inside ? 0x2080C0u : 0xFFFFFFu);
    }
  EXPECT_EQ(wrong, 0);

  PortPixelRecord oneBitPixels;
  oneBitPixels.pixelSize = 1;
  ScreenDevice oneBit{0, &oneBitPixels, {0, 0, 768, 1024}};
  // The hook hands out the address of a local, which in turn points at another local. It must be
  // cleared before this test returns, or a later lookup would read a dead stack frame.
  ScreenDevices().devices = [&] {
    return std::vector<ScreenDeviceDescription>{{&oneBit, {0, 0, 768, 1024}, 1, false, true}};
  };
  MakeColorPatternForView({0, 0, 16, 16}, {0x8000, 0x8000, 0x8000}, nullptr);
  ScreenDevices().devices = nullptr;
  ForgetPortView();
  int black = 0, other = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t p = PortPixel(port, x, y);
      black += p == 0;
      // This also counts what is left of the blue-green rectangle drawn earlier, so 0 shows that
      // the dithered fill covered it.
      other += p != 0 && p != 0xFFFFFF;
    }
  EXPECT_EQ(other, 0);
  EXPECT_NEAR(black, 128, 8);
  SetCurrentPort(nullptr);
  DisposePort(port);
}

}  // namespace
