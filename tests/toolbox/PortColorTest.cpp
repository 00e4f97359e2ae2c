/*
 * Exercises port regions, the mapping of port colours to device colours, and colour tables with
 * the palettes built from them. The suite names are aliases of one drawing-port fixture, so the
 * tests share its setup and differ only in the area they report under. Regions, tables and palette
 * records are created by a call and disposed of by the test itself. Settings such as the current
 * port, the grey mode, the default back colour and the seed counter live outside the tests, so
 * their order within a test matters.
 */
#include "tests/toolbox/DrawingPortFixture.h"

#include "tests/support/FailureTesting.h"
#include "toolbox/ColorTable.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/ShapeDrawing.h"

namespace {

using PortColors = DrawingPortTest;
using PortRegions = DrawingPortTest;
using ColorTables = DrawingPortTest;

// The high byte is the 8-bit level, so 0xC500 stands for 197 and 0xC400 for 196.
constexpr Rgb48Color Grey(uint16_t level) { return {level, level, level}; }

// Rectangles are given as top, left, bottom, right. The region called both is reused as source and
// destination, so each step starts from the result of the one before.
TEST_F(PortRegions, SizeWordBoxAndTag) {
  PortRegion* a = NewPortRegionOrFail();
  PortRegion* b = NewPortRegionOrFail();
  EXPECT_TRUE(IsPortRegionEmpty(a));
  SetPortRegionToRect(a, {10, 20, 30, 40});
  EXPECT_EQ(a->size, kRectRegionSize);
  EXPECT_EQ(a->box, (ShortRect{10, 20, 30, 40}));
  SetPortRegionToRect(b, {50, 60, 70, 80});
  PortRegion* both = NewPortRegion();
  UnitePortRegions(a, b, both);
  // Two separate rectangles no longer fit in a plain box, so the size word changes to the complex
  // value while the box spans them both.
  EXPECT_EQ(both->size, kComplexRegionSize);
  EXPECT_EQ(both->box, (ShortRect{10, 20, 70, 80}));
  EXPECT_TRUE(IsPointInPortRegion(ShortPoint{15, 25}.Packed(), both));
  EXPECT_FALSE(IsPointInPortRegion(ShortPoint{25, 15}.Packed(), both));  // v and h kept apart
  EXPECT_FALSE(IsPointInPortRegion(ShortPoint{15, 25}.Packed(), nullptr));
  EXPECT_TRUE(DoesRectMeetRegion({25, 35, 55, 65}, both));
  // This rectangle lies inside the common box but in the gap between a, which ends at 30, 40, and
  // b, which starts at 50, 60. Testing the box alone would wrongly report a hit.
  EXPECT_FALSE(DoesRectMeetRegion({35, 45, 45, 55}, both));
  SubtractPortRegions(both, b, both);
  EXPECT_EQ(both->size, kRectRegionSize);
  // The first amount is horizontal and the second vertical: left 20 becomes 22 and top 10 becomes
  // 13.
  SetRegionToInsetBox(both, 2, 3);
  EXPECT_EQ(both->box, (ShortRect{13, 22, 27, 38}));
  OffsetPortRegion(both, -22, -13);
  EXPECT_EQ(both->box, (ShortRect{0, 0, 14, 16}));
  IntersectPortRegions(a, b, both);
  EXPECT_TRUE(IsPortRegionEmpty(both));
  // Release takes live regions only.
  PortRegion stranger;
  // A pointer that is not a live region comes back unchanged, while a released one gives null.
  // Region a is gone after the next line, so the loop below disposes only of b and both.
  EXPECT_EQ(ReleasePortRegion(&stranger), &stranger);
  EXPECT_EQ(ReleasePortRegion(a), nullptr);
  for (PortRegion* r : {b, both}) DisposePortRegion(r);
}

// The depth is set to 1 by hand, which is enough to make the colour setters choose between black
// and white. The choice turns between 196, still black, and 197, already white.
TEST_F(PortColors, OneBitPortsChooseBlackOrWhiteByLuminance) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 4, 2});
  port->pixels->pixelSize = 1;
  SetCurrentPort(port);
  SetPortForeRGB(Grey(0xC500));  // luminance 197
  EXPECT_EQ(port->foreDeviceColor, 0xFFFFFFu);
  EXPECT_EQ(GetTextColor(port->pixels->dc), 0xFFFFFFu);
  SetPortForeRGB(Grey(0xC400));  // 196
  EXPECT_EQ(port->foreDeviceColor, 0u);
  SetPortBackRGB(Grey(0xC500));
  EXPECT_EQ(GetBkColor(port->pixels->dc), 0xFFFFFFu);
  // Painting with the foreground: 196 paints black, 197 white.
  PaintRectWithForeColor({0, 0, 1, 2});
  SetPortForeRGB(Grey(0xC500));
  PaintRectWithForeColor({0, 2, 1, 4});
  EXPECT_EQ(PortPixel(port, 0, 0), 0u);
  EXPECT_EQ(PortPixel(port, 2, 0), 0xFFFFFFu);
  SetCurrentPort(nullptr);
  DisposePort(port);
}

TEST_F(PortColors, DeviceColoursOnColourAndGreyDisplays) {
  EXPECT_EQ(LuminanceOf(255, 0, 0), 76);
  EXPECT_EQ(RGBToDeviceColor(RGB(255, 0, 0)), RGB(255, 0, 0));  // 32 bits: unchanged
  SetDisplayGreyMode(2);
  // The high byte 1 marks a palette index in a GDI colour value, and 0x4C is 76, the luminance of
  // pure red checked above.
  EXPECT_EQ(RGBToDeviceColor(RGB(255, 0, 0)), 0x0100004Cu);
  SetDisplayGreyMode(1);
  SetCurrentPort(scratch_);
  SetPortForeRGB({0x1200, 0x3400, 0x5600});
  EXPECT_EQ(GetTextColor(scratch_->pixels->dc), RGB(0x12, 0x34, 0x56));
  Rgb48Color got;
  GetPortForeRGB(got);
  EXPECT_EQ(got, (Rgb48Color{0x1200, 0x3400, 0x5600}));
  SetPortBackIndexed(kCyanColorNumber);
  GetPortBackRGB(got);
  EXPECT_EQ(got, (Rgb48Color{0, 0xFFFF, 0xFFFF}));
  // An unknown colour number raises a failure instead of choosing some default colour.
  EXPECT_FAILURE(kUnimplemented, SetPortForeIndexed(31));
  Rgb48Color b{0xFFFF, 0, 2};
  // The second argument is also the result. Red adds 0xFFFF to 0xFFFF, which must not wrap at 16
  // bits, and blue shows the rounding down: (1 + 2) / 2 gives 1.
  EXPECT_TRUE(AverageRGBColors({0xFFFF, 0xFFFF, 1}, b));
  EXPECT_EQ(b, (Rgb48Color{0xFFFF, 0x7FFF, 1}));
  EXPECT_TRUE(Rgb48ColorsDiffer(b, {0xFFFF, 0x7FFF, 2}));
  // The swap returns the previous default, so the second call both checks the first and puts the
  // old colour back.
  const Rgb48Color old = SwapDefaultBackColor(Grey(0x1000));
  EXPECT_EQ(SwapDefaultBackColor(old), Grey(0x1000));
}

// A cube of n levels has n x n x n entries, with blue changing fastest and red slowest. For two
// levels the index is 4 x red + 2 x green + blue, so entry 1 is blue and entry 4 is red.
TEST_F(ColorTables, CubesAndTheirSeeds) {
  ColorTable* two = NewCubeColorTable(2, false);
  ASSERT_EQ(two->EntryCount(), 8);
  EXPECT_EQ(two->seed, 802);
  for (const ColorSpec& e : two->entries)
    for (uint16_t c : {e.red, e.green, e.blue}) EXPECT_TRUE(c == 0 || c == 65535);
  EXPECT_EQ(two->entries[1].blue, 65535);  // blue runs fastest
  EXPECT_EQ(two->entries[4].red, 65535);
  ColorTable* six = NewCubeColorTable(6, false);
  // 6 x 6 x 6 gives 216 colours, and 18 greys follow. The count field holds the last index, 233,
  // not the number of entries.
  EXPECT_EQ(six->EntryCount(), 234);
  EXPECT_EQ(six->countField, 233);
  EXPECT_EQ(six->entries[216].red, 6 << 8);  // the greys follow the cube
  EXPECT_EQ(six->entries[233].red, 253 << 8);
  ColorTable* statics = NewCubeColorTable(6, true);
  ASSERT_EQ(statics->EntryCount(), 256);
  EXPECT_EQ(statics->entries[10].red, 0);  // the cube starts at 10
  EXPECT_EQ(statics->entries[1].red, 128 << 8);
  EXPECT_EQ(statics->entries[255].value, 255);
  EXPECT_EQ(statics->entries[255].green, 255 << 8);
  ColorTable* standard = LoadStandardColorTable(2620);  // no 'clut' here: the cube
  EXPECT_EQ(standard->EntryCount(), 234);
  EXPECT_EQ(standard->seed, 2620);
  for (ColorTable* t : {two, six, statics, standard}) DisposeColorTableHandle(t);
}

// After the largest positive 32-bit value the counter goes on at 1. Zero is never handed out here,
// and it is the seed a table has once its device information is made.
TEST_F(ColorTables, SeedsWrapInThirtyOneBits) {
  SetColorTableSeedCounter(0x7FFFFFFE);
  EXPECT_EQ(NextColorTableSeed(), 0x7FFFFFFF);
  EXPECT_EQ(NextColorTableSeed(), 1);
  SetColorTableSeedCounter(0);
  EXPECT_EQ(NextColorTableSeed(), 1);
}

TEST_F(ColorTables, DeviceInformationOnADeepDisplay) {
  ColorTable* table = NewCubeColorTable(2, false);
  EXPECT_TRUE(ColorTableNeedsUpdate(table));
  InitDeviceColorTable(table, 1);
  ASSERT_TRUE(table->deviceInfo.has_value());
  EXPECT_EQ(table->seed, 0);
  EXPECT_EQ(table->deviceInfo->header.biSize, 40u);
  // Each of the 8 entries takes 4 bytes, with 4 more bytes at the end.
  EXPECT_EQ(table->deviceInfo->slots.size(), 8u * 4 + 4);
  EXPECT_EQ(table->deviceInfo->slots[4 * 4 + 2], 255);  // entry 4 is red: blue, green, red
  InitDeviceColorTable(table, 0);
  EXPECT_FALSE(table->deviceInfo.has_value());
  DisposeColorTableHandle(table);
}

TEST_F(ColorTables, PaletteRecordsFromTables) {
  ColorTable* statics = NewCubeColorTable(6, true);
  statics->deviceKind = 2;
  PaletteRecord* sampled = NewPaletteRecordFromColorTable(256, statics, 2, 7);
  // On a table of device kind 2, a request for 256 colours is cut to 236, and these are sampled
  // evenly over the whole table. Entry 235 comes from 235 x 256 / 236, which rounds down to 254.
  ASSERT_EQ(sampled->count, 236);
  const ColorSpec& source = statics->entries[254];  // 256 x 235 / 236
  EXPECT_EQ(sampled->entries[235].red, source.red);
  EXPECT_EQ(sampled->entries[235].green, source.green);
  EXPECT_EQ(sampled->entries[235].tolerance, 7);
  // Room for two more entries than the count is reserved.
  EXPECT_GE(sampled->entries.capacity(), 238u);
  statics->deviceKind = 0;
  PaletteRecord* first = NewPaletteRecordFromColorTable(12, statics, 2, 0);
  EXPECT_EQ(first->count, 12);
  // Without a table the record still gets the requested count, filled with black.
  PaletteRecord* black = NewPaletteRecordFromColorTable(3, nullptr, 1, 0);
  EXPECT_EQ(black->count, 3);
  EXPECT_EQ(black->entries[2].red, 0);
  PaletteRecord* standard = GetStandardPaletteRecordById(1000);
  EXPECT_EQ(standard->count, 234);
  PaletteRecord* grey = GetStandardPaletteRecordById(0);
  ASSERT_EQ(grey->count, 2);
  // 85 x 257 is 21845, a third of full intensity, so the second entry is a dark grey and not
  // white.
  EXPECT_EQ(grey->entries[1].red, 85 * 257);
  PaletteRecord* greys = GetStandardPaletteRecordById(1002);
  EXPECT_EQ(greys->count, 256);
  EXPECT_FAILURE(kUnimplemented, GetStandardPaletteRecordById(5));
  HPALETTE gdi = NewGdiPaletteFromColorTable(statics);
  // With a null buffer GDI returns the number of entries in the palette.
  EXPECT_EQ(GetPaletteEntries(gdi, 0, 0, nullptr), 256u);
  DeleteObject(gdi);
  for (PaletteRecord* r : {sampled, first, black, standard, grey, greys}) DisposePaletteRecord(r);
  DisposeColorTableHandle(statics);
}

// Setting a palette leaves a record on the port and a GDI palette on its pixels, and both must
// have the 16 entries of the source.
TEST_F(ColorTables, PortPaletteOfAnOffscreenPortBelongsToItsPixels) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 4, 4});
  PaletteRecord* record = GetStandardPaletteRecordById(1001);
  SetPortPalette(port, record);
  ASSERT_NE(port->colorTableCopy, nullptr);
  EXPECT_EQ(port->colorTableCopy->count, 16);
  ASSERT_NE(port->pixels->palette, nullptr);
  EXPECT_EQ(GetPaletteEntries(port->pixels->palette, 0, 0, nullptr), 16u);
  SetCurrentPort(port);
  Rgb48Color c;
  GetPaletteEntryRGB(15, c);
  EXPECT_EQ(c, Grey(0xFF00));
  // Sixteen even steps up to 0xFF00 are 0x1100 apart, so 0x1000 is nearest to the step at index 1.
  EXPECT_EQ(NearestPaletteIndexOf(Grey(0x1000)), 1);
  // The port must stop being the current one before it is disposed of.
  SetCurrentPort(nullptr);
  DisposePaletteRecord(record);
  DisposePort(port);
}

}  // namespace
