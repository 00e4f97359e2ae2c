/*
 * Draws rectangles, ovals, region frames and pictures into small offscreen ports and reads the
 * pixels back, either one at a time, as text, or against a stored image. A drawing test makes its
 * port current before setting colours and pen, since these calls act on the current port, and
 * clears the current port before disposing it. The remaining tests check the helpers for clamping,
 * numbers, hex digits and counted strings, which need no port.
 */
#include "tests/support/GoldenImage.h"
#include "tests/toolbox/DrawingPortFixture.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/Memory.h"
#include "toolbox/Picture.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/PortUtilities.h"
#include "toolbox/ShapeDrawing.h"

namespace {

using Shapes = DrawingPortTest;

// Both writers put the low byte first, as the bitmap header expects.
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, int64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A picture of a 4 x 4, 8-bit bitmap (bottom-up) whose colours run from
// blue at the lower left to red at the upper right.
std::vector<uint8_t> TestPictureBytes(int headerSize = 40) {
  std::vector<uint8_t> out;
  // A 16-bit lead value and the frame, four 16-bit numbers, stand before the bitmap header.
  Put16(out, 0);
  for (int v : {0, 0, 4, 4}) Put16(out, v);
  Put32(out, headerSize);
  Put32(out, 4);
  Put32(out, 4);
  Put16(out, 1);
  Put16(out, 8);
  // Six zero fields complete the header: 4 + 4 + 4 + 2 + 2 + 24 = 40 bytes. A zero colour count
  // means the full 256 entries at 8 bits.
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int i = 0; i < 256; ++i) {
    // Entries are stored blue, green, red, reserved. Index 15 gives 15, 120 and 240, which reads
    // back as 0xF0780F; the pixels use only indices 0 to 15.
    out.insert(out.end(), {uint8_t(255 - i * 16), uint8_t(i * 16 / 2), uint8_t(i * 16), 0});
  }
  // Rows of a bitmap are padded to 4 bytes; a width of 4 needs no padding.
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x) out.push_back(uint8_t(row * 4 + x));
  return out;
}

// The port's pixels as text, row after row: '#' dark, '.' light.
std::string PortPicture(const DrawingPort* port) {
  // Only the green byte is looked at, which is enough for black and white; a pure red would count
  // as dark.
  std::string text;
  for (int v = port->portRect.top; v < port->portRect.bottom; ++v)
    for (int h = port->portRect.left; h < port->portRect.right; ++h)
      text += ((PortPixel(port, h, v) >> 8) & 0xFF) < 128 ? '#' : '.';
  return text;
}

// The caller owns the handle and disposes it.
MemoryHandle HandleWith(const std::vector<uint8_t>& bytes) {
  MemoryHandle h = NewMemoryHandle(int32_t(bytes.size()));
  std::memcpy(h->data, bytes.data(), bytes.size());
  return h;
}

TEST_F(Shapes, FrameInPenModeTenInvertsEveryFramePixelOnce) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 12, 12});
  SetCurrentPort(port);
  SetPortForeRGB({0, 0, 0});
  SetPortBackRGB({0xFFFF, 0xFFFF, 0xFFFF});
  FillShortRectWithPattern({0, 0, 12, 6}, kSolidForePattern);  // left half black
  port->penMode = 10;
  port->penHeight = 2;
  port->penWidth = 3;
  SetPortPenPattern(kSolidBackPattern);  // xor with the background colour: white
  // The 3 x 2 pen covers rows 1-2 and 9-10 and columns 1-3 and 8-10. Where the sides meet, a
  // second inversion would restore the old colour, so the corners show whether each pixel was
  // drawn once.
  FrameShortRect({1, 1, 11, 11});
  SavePortPng(port, "frame-pen-mode-10");
  EXPECT_EQ(PortPicture(port), "######......"
                               "#.....#####."
                               "#.....#####."
                               "#...##..###."
                               "#...##..###."
                               "#...##..###."
                               "#...##..###."
                               "#...##..###."
                               "#...##..###."
                               "#.....#####."
                               "#.....#####."
                               "######......");
  port->penMode = 8;
  FrameShortRect({1, 1, 11, 11});  // copy mode paints the pen pattern: the background colour
  // This pixel of the right side was turned black by the first frame; copying makes it white
  // again. Column 4 is inside the frame and stays black.
  EXPECT_EQ(PortPixel(port, 9, 5), 0xFFFFFFu);
  EXPECT_EQ(PortPixel(port, 4, 5), 0u);
  SetCurrentPort(nullptr);
  DisposePort(port);
}

TEST_F(Shapes, FastPatternFillAndBackColour) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 4, 4});
  SetCurrentPort(port);
  SetPortForeRGB({0xFF00, 0, 0});
  SetPortBackRGB({0, 0xFF00, 0});
  // Three one-column strips. Despite the red fore colour, the solid pattern comes out black here,
  // while the grey one shows the fore colour and the last strip the back colour.
  FillShortRectWithPatternFast({0, 0, 4, 1}, kSolidForePattern);
  FillShortRectWithPatternFast({0, 1, 4, 2}, kGreyPattern);
  FillShortRectWithBackColor({0, 2, 4, 3});
  EXPECT_EQ(PortPixel(port, 0, 0), 0u);
  EXPECT_EQ(PortPixel(port, 1, 0), 0xFF0000u);
  EXPECT_EQ(PortPixel(port, 2, 0), 0x00FF00u);
  // Row 3 across the whole 16-bit range: the left end (larger magnitude)
  // moves in to 32767 - 32766 = 1.
  FillRectWithRGB(port->pixels->dc, {3, -32768, 4, 32767}, RGB(1, 2, 3));
  // Column 0 is still black from the first strip, which proves that the clamped fill starts at
  // column 1.
  EXPECT_EQ(PortPixel(port, 0, 3), 0u);
  EXPECT_EQ(PortPixel(port, 1, 3), 0x010203u);
  EXPECT_EQ(PortPixel(port, 3, 3), 0x010203u);
  SetCurrentPort(nullptr);
  DisposePort(port);
}

// A span that is too long is cut to 32766 by moving the end of larger magnitude: -10000 + 32766 =
// 22766. A span of 32767 is still left alone, and so is an overlong one whose ends are equally far
// from zero.
TEST(ShapeUtilities, ClampRectSpans) {
  const struct {
    LongRect in, out;
  } cases[] = {
      {{0, -10000, 10, 30000}, {0, -10000, 10, 22766}},    // far end larger: it moves
      {{0, -30000, 10, 10000}, {0, -22766, 10, 10000}},    // near end larger: it moves
      {{0, -20000, 10, 20000}, {0, -20000, 10, 20000}},    // equal magnitudes: left alone
      {{-40000, 0, 0, 10}, {-32766, 0, 0, 10}},            // the same down the other axis
      {{0, 0, 10, 32767}, {0, 0, 10, 32767}},              // short enough
  };
  for (const auto& c : cases) {
    LongRect r = c.in;
    ClampRectSpans(r);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
}

TEST(ShapeUtilities, NamesNumbersAndHex) {
  const struct {
    const char* name;
    int16_t number;
  } fonts[] = {{"Helvetica", 21}, {"helvetica", 0}, {"Geneva", 3}, {"Monaco", 4}, {"Arial", 0}};
  for (const auto& f : fonts) {
    // The preset -1 shows that an unknown name writes 0 instead of leaving the number alone. Case
    // counts: "helvetica" is unknown.
    int16_t number = -1;
    FontNumberFromName(CountedString(f.name), number);
    EXPECT_EQ(number, f.number) << f.name;
  }
  // Only capitals are taken as hex letters: 'F' is 70 - 55 = 15, but 'a' is treated like a digit,
  // 97 - 48 = 49.
  EXPECT_EQ(HexDigitValue('a'), 49);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('7'), 7);
  uint8_t bytes[3] = {};
  DecodeHexCountedString(bytes, CountedString("1FA0C"));
  EXPECT_EQ(bytes[0], 0x1F);
  EXPECT_EQ(bytes[1], 0xA0);
  EXPECT_EQ(bytes[2], 0);  // a lone last digit is left
  const struct {
    const char* text;
    int32_t value;
  } numbers[] = {{"  -42x", -42}, {"+17", 17}, {"", 0}, {"\t2147483647", 2147483647}, {"abc", 0}};
  // Leading blanks and a sign are accepted and reading stops at the first other character; text
  // without digits stores 0 over the preset 99.
  for (const auto& n : numbers) {
    int32_t value = 99;
    CountedStringToInt(CountedString(n.text), value);
    EXPECT_EQ(value, n.value) << n.text;
  }
  CountedString text;
  // Written as a subtraction because 2147483648 does not fit an int literal.
  IntToCountedString(-2147483647 - 1, text);
  EXPECT_EQ(text, "-2147483648");
  // The last argument asks for case to count.
  EXPECT_TRUE(EqualCountedStringsByFlags(CountedString("Ab"), CountedString("aB"), false));
  EXPECT_FALSE(EqualCountedStringsByFlags(CountedString("Ab"), CountedString("aB"), true));
  MemoryHandle h = NewCountedStringHandle(CountedString("abc"));
  ASSERT_NE(h, nullptr);
  // The block has the full 256 bytes whatever the text length; byte 0 is the length, so the third
  // letter is at index 3.
  EXPECT_EQ(GetHandleLogicalSize(h), 256);
  EXPECT_EQ(HandleData<uint8_t>(h)[0], 3);
  EXPECT_EQ(HandleData<uint8_t>(h)[3], 'c');
  DisposeMemoryHandle(h);
  EXPECT_NE(NextRandomNumber(), NextRandomNumber());
}

TEST_F(Shapes, PicturesDrawOnlyWhenWhole) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 8, 8});
  SetCurrentPort(port);
  std::vector<uint8_t> bytes = TestPictureBytes();
  MemoryHandle picture = HandleWith(bytes);
  PictureInfo info;
  GetPictureInfo(picture, info);
  EXPECT_EQ(info.frame, (ShortRect{0, 0, 4, 4}));
  DrawPictureInRect(nullptr, {0, 0, 8, 8});
  // Same layout, but the header claims a size of 12.
  MemoryHandle wrongHeader = HandleWith(TestPictureBytes(12));
  DrawPictureInRect(wrongHeader, {0, 0, 8, 8});
  bytes.resize(bytes.size() - 1);  // one byte short of its bitmap
  MemoryHandle shortPicture = HandleWith(bytes);
  DrawPictureInRect(shortPicture, {0, 0, 8, 8});
  // The null, the wrong header and the short picture have all left the port white.
  EXPECT_EQ(PortPixel(port, 0, 0), 0xFFFFFFu);
  DrawPictureInRect(picture, {0, 0, 8, 8});
  // Bottom-up: the first row in memory (indices 0-3) is the lowest.
  EXPECT_EQ(PortPixel(port, 0, 7), 0x0000FFu);
  // The 4 x 4 bitmap is doubled to 8 x 8, so the upper right corner shows index 15, the last byte
  // in memory.
  EXPECT_EQ(PortPixel(port, 7, 0), 0xF0780Fu);
  for (MemoryHandle h : {picture, wrongHeader, shortPicture}) DisposeMemoryHandle(h);
  SetCurrentPort(nullptr);
  DisposePort(port);
}

// Patterns, ovals, a region frame and a picture on an offscreen port,
// compared with the committed picture pixel for pixel.
TEST_F(Shapes, GoldenPicture) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 120, 160});
  SetCurrentPort(port);
  // Colours have 16 bits a channel and a pixel keeps the high bytes, so this one reads back as
  // 0x203080.
  SetPortForeRGB({0x2000, 0x3000, 0x8000});
  SetPortBackRGB({0xFFFF, 0xF000, 0xC000});
  const PortPattern patterns[] = {kLightGreyPattern, kGreyPattern, kDarkGreyPattern, kSolidForePattern};
  for (int i = 0; i < 4; ++i)
    FillShortRectWithPattern({int16_t(4), int16_t(4 + i * 38), int16_t(40), int16_t(38 + i * 38)},
                             patterns[i]);
  SetPortForeRGB({0xC000, 0x1000, 0x1000});
  // Taken before the ovals are drawn, at a corner of the first oval's rectangle, so that the check
  // below can tell whether the oval touched it.
  const uint32_t corner = PortPixel(port, 7, 49);
  FillOvalWithPattern({48, 6, 84, 70}, kSolidForePattern);
  FillOvalWithPattern({52, 50, 80, 78}, kGreyPattern);
  FillOvalWithPattern({60, 84, 63, 87}, kSolidForePattern);  // a small one
  PortRegion* square = NewPortRegionOrFail();
  PortRegion* other = NewPortRegionOrFail();
  SetPortRegionToRect(square, {90, 8, 114, 60});
  SetPortRegionToRect(other, {100, 40, 116, 76});
  // The two rectangles overlap in rows 100-114 and columns 40-60. The union goes back into its
  // first operand, and the frame then follows the joint outline.
  UnitePortRegions(square, other, square);
  SetPortForeRGB({0, 0x6000, 0});
  port->penWidth = 3;
  port->penHeight = 2;
  FramePortRegion(square);
  MemoryHandle picture = HandleWith(TestPictureBytes());
  // The 4 x 4 picture is stretched unevenly, to 56 columns by 64 rows.
  DrawPictureInRect(picture, {48, 96, 112, 152});
  DisposeMemoryHandle(picture);
  DisposePortRegion(square);
  DisposePortRegion(other);
  SavePortPng(port, "drawing-port-golden");
  // The solid pattern takes the fore colour; an oval fills its middle and
  // leaves the corners of its rectangle.
  EXPECT_EQ(PortPixel(port, 130, 20), 0x203080u);
  EXPECT_EQ(PortPixel(port, 20, 66), 0xC01010u);
  EXPECT_EQ(PortPixel(port, 7, 49), corner);

  ExpectBitmapMatchesGolden(*BitmapFromHandle(port->pixels->bitmap), "tests/toolbox/golden/drawing-port.png",
                            "drawing-port-golden.png");
  SetCurrentPort(nullptr);
  DisposePort(port);
}

}  // namespace
