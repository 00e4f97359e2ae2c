// Scaled transfers and reading and writing bitmap pixels as bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Blit.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDib.h"

namespace {

struct MemoryDC {
  MemoryDC(int w, int h, int depth) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, UINT(depth), nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~MemoryDC() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Bitmap& B() const { return *BitmapFromHandle(bitmap); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

TEST(StretchBlt, ScalesMirrorsAndColoursMonochromeSources) {
  MemoryDC source(2, 2, 32), target(4, 4, 32);
  source.B().Row(0)[0] = 0x110000;
  source.B().Row(0)[1] = 0x002200;
  source.B().Row(1)[0] = 0x000033;
  source.B().Row(1)[1] = 0x444444;
  ASSERT_TRUE(StretchBlt(target.dc, 0, 0, 4, 4, source.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(target.B().Pixel(1, 1), 0x110000u);
  EXPECT_EQ(target.B().Pixel(2, 1), 0x002200u);
  EXPECT_EQ(target.B().Pixel(1, 3), 0x000033u);
  EXPECT_EQ(target.B().Pixel(3, 3), 0x444444u);
  // Mirrored across both axes.
  StretchBlt(target.dc, 3, 3, -4, -4, source.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(target.B().Pixel(0, 0), 0x444444u);
  EXPECT_EQ(target.B().Pixel(3, 3), 0x110000u);
  // Reduction, xor.
  MemoryDC small(1, 1, 32);
  small.B().Row(0)[0] = 0xFFFFFF;
  StretchBlt(small.dc, 0, 0, 1, 1, target.dc, 0, 0, 4, 4, SRCINVERT);
  EXPECT_EQ(small.B().Pixel(0, 0), 0xFFFFFFu ^ target.B().Pixel(2, 2));
  // A monochrome source: 0 bits the text colour, 1 bits the background colour.
  MemoryDC mono(2, 1, 1);
  mono.B().Row(0)[1] = 0xFFFFFF;
  SetTextColor(target.dc, RGB(255, 0, 0));
  SetBkColor(target.dc, RGB(0, 0, 255));
  StretchBlt(target.dc, 0, 0, 4, 2, mono.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(target.B().Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(target.B().Pixel(3, 1), 0x0000FFu);
}

TEST(BitmapBits, DeviceDependentRowsRoundTrip) {
  // One bit: word-aligned rows, bit 7 leftmost, set bits white.
  HBITMAP mono = CreateBitmap(10, 2, 1, 1, nullptr);
  const uint8_t monoBits[4] = {0x80, 0x40, 0x00, 0x40};
  EXPECT_EQ(SetBitmapBits(mono, 4, monoBits), 4);
  EXPECT_EQ(BitmapFromHandle(mono)->Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(BitmapFromHandle(mono)->Pixel(9, 0), 0xFFFFFFu);
  EXPECT_EQ(BitmapFromHandle(mono)->Pixel(1, 0), 0u);
  uint8_t back[4] = {};
  EXPECT_EQ(GetBitmapBits(mono, 4, back), 4);
  EXPECT_EQ(std::memcmp(back, monoBits, 4), 0);
  DeleteObject(mono);
  // 32 bits: blue, green, red, spare.
  HBITMAP deep = CreateBitmap(2, 1, 1, 32, nullptr);
  const uint8_t deepBits[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  SetBitmapBits(deep, 8, deepBits);
  EXPECT_EQ(BitmapFromHandle(deep)->Pixel(0, 0), 0x030201u);
  uint8_t deepBack[8] = {};
  GetBitmapBits(deep, 8, deepBack);
  EXPECT_EQ(std::memcmp(deepBack, deepBits, 8), 0);
  DeleteObject(deep);
  // 8 bits: indices of the palette selected where the bitmap is.
  MemoryDC indexed(2, 1, 8);
  std::vector<uint8_t> logical(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(logical.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) lp->palPalEntry[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  HPALETTE palette = CreatePalette(lp);
  HPALETTE oldPalette = SelectPalette(indexed.dc, palette, FALSE);
  const uint8_t indices[2] = {7, 200};
  SetBitmapBits(indexed.bitmap, 2, indices);
  EXPECT_EQ(indexed.B().Pixel(1, 0), (200u << 16) | (55u << 8) | 100u);
  uint8_t indicesBack[2] = {};
  GetBitmapBits(indexed.bitmap, 2, indicesBack);
  EXPECT_EQ(indicesBack[0], 7);
  EXPECT_EQ(indicesBack[1], 200);
  SelectPalette(indexed.dc, oldPalette, FALSE);
  DeleteObject(palette);
}

TEST(DibBits, BottomUpTopDownAndBitFields) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info{};
  info.header = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // 24 bits, rows padded to 8 bytes, first row the bottom one.
  const uint8_t bottomUp[16] = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(SetDIBits(dc, bitmap, 0, 2, bottomUp, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  Bitmap& b = *BitmapFromHandle(bitmap);
  EXPECT_EQ(b.Pixel(0, 1), 0xFF0000u);  // red at the bottom left
  EXPECT_EQ(b.Pixel(1, 1), 0x00FF00u);
  EXPECT_EQ(b.Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(b.Pixel(1, 0), 0xFFFFFFu);
  uint8_t read[16] = {};
  EXPECT_EQ(GetDIBits(dc, bitmap, 0, 2, read, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(std::memcmp(read, bottomUp, 16), 0);
  // One scan line from the bottom: only the bottom row changes.
  const uint8_t grey[8] = {9, 9, 9, 8, 8, 8, 0, 0};
  SetDIBits(dc, bitmap, 0, 1, grey, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  EXPECT_EQ(b.Pixel(0, 1), 0x090909u);
  EXPECT_EQ(b.Pixel(0, 0), 0x0000FFu);
  // 32 bits top-down with the masks red 0x0000FF00, green 0x00FF0000, blue 0xFF000000.
  info.header.biHeight = -2;
  info.header.biBitCount = 32;
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = 0x0000FF00;
  info.masks[1] = 0x00FF0000;
  info.masks[2] = 0xFF000000;
  const uint8_t xrgb[16] = {0, 0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 1, 2, 3, 0, 4, 5, 6};
  EXPECT_EQ(SetDIBits(dc, bitmap, 0, 2, xrgb, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
  EXPECT_EQ(b.Pixel(0, 0), 0x102030u);
  EXPECT_EQ(b.Pixel(1, 1), 0x040506u);
  uint32_t answer = 0;
  ASSERT_EQ(ExtEscape(dc, QUERYDIBSUPPORT, sizeof info, &info, 4, &answer), 1);
  EXPECT_TRUE(answer & QDI_SETDIBITS);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// A 1 x 1 16-bit bit-field image of a given header size, in a block of
// exactly the header, the masks where they lie and one padded row, so that the
// sanitizer sees any read past it. The masks are 5-6-5; the pixel is pure green.
std::vector<uint8_t> BitFieldDib(uint32_t headerSize) {
  const bool masksInHeader = headerSize >= 52;
  std::vector<uint8_t> dib(headerSize + (masksInHeader ? 0 : 12) + 4, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, headerSize);
  put32(4, 1);
  put32(8, 1);
  dib[12] = 1;   // planes
  dib[14] = 16;  // bits
  put32(16, BI_BITFIELDS);
  const size_t masks = masksInHeader ? 40 : headerSize;
  put32(masks, 0xF800);
  put32(masks + 4, 0x07E0);
  put32(masks + 8, 0x001F);
  dib[dib.size() - 4] = 0xE0;  // 0x07E0
  dib[dib.size() - 3] = 0x07;
  return dib;
}

TEST(DibBits, BitFieldMasksAreReadWhereTheHeaderSizePutsThemAndNoFurther) {
  MemoryDC target(1, 1, 32);
  for (uint32_t headerSize : {40u, 41u, 51u, 52u, 56u}) {
    SCOPED_TRACE(headerSize);
    const std::vector<uint8_t> dib = BitFieldDib(headerSize);
    DibLayout layout;
    ASSERT_TRUE(ReadDibLayout(dib.data(), DIB_RGB_COLORS, layout));
    const size_t bitsAt = layout.header.biSize + layout.colorTableBytes;
    ASSERT_EQ(bitsAt + layout.bitsBytes, dib.size());
    DecodedDib decoded;
    ASSERT_TRUE(DecodeDib(dib.data(), dib.data() + bitsAt, DIB_RGB_COLORS, decoded));
    EXPECT_EQ(decoded.pixels.at(0), 0x00FF00u);
    // SetDIBits takes the header and masks apart from the bits.
    const std::vector<uint8_t> info(dib.begin(), dib.begin() + long(bitsAt));
    const std::vector<uint8_t> bits(dib.begin() + long(bitsAt), dib.end());
    target.B().Row(0)[0] = 0;
    EXPECT_EQ(SetDIBits(target.dc, target.bitmap, 0, 1, bits.data(),
                        reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
              1);
    EXPECT_EQ(target.B().Pixel(0, 0), 0x00FF00u);
  }
}

}  // namespace
