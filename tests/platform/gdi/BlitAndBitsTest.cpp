// Scaled transfers and reading and writing bitmap pixels as bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Blit.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDib.h"
#include "platform/gdi/PixelByteOrder.h"
#include "tests/pixels/EveryTarget.h"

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

// Every DIB format into colour and monochrome bitmaps, on random bytes, against
// the formulas written out pixel by pixel: indices (past the colour table:
// black), bit fields of any width (each field scaled to 0..255 rounding
// down), 24 bits, and a DIB wider than the bitmap (cut at its width).
TEST(DibBits, EveryFormatDecodesAsItsFormulaSays) {
  struct Case {
    const char* what;
    int bits;
    DWORD compression;
    uint32_t masks[3];
  };
  const Case cases[] = {
      {"1-bit", 1, BI_RGB, {}},
      {"4-bit", 4, BI_RGB, {}},
      {"8-bit", 8, BI_RGB, {}},
      {"16-bit 5-5-5", 16, BI_RGB, {0x7C00, 0x03E0, 0x001F}},
      {"16-bit 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
      {"24-bit", 24, BI_RGB, {}},
      {"32-bit", 32, BI_RGB, {0xFF0000, 0xFF00, 0xFF}},
      {"32-bit bytes turned round", 32, BI_BITFIELDS, {0x0000FF00, 0x00FF0000, 0xFF000000}},
      {"32-bit 10-10-10", 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}},
      {"32-bit without green", 32, BI_BITFIELDS, {0xFF0000, 0, 0xFF}},
  };
  constexpr int kDibWidth = 40, kBitmapWidth = 37, kRows = 3;
  std::mt19937 random(8);
  for (const Case& c : cases)
    for (int depth : {32, 1}) {
      SCOPED_TRACE(std::string(c.what) + (depth == 1 ? " into monochrome" : ""));
      // A colour table shorter than the depth's indices.
      const int colours = c.bits <= 8 ? (1 << c.bits) - 1 : 0;
      std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 12 + size_t(colours) * 4, 0);
      BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), kDibWidth, -kRows, 1, WORD(c.bits), c.compression,
                              0, 0, 0, DWORD(colours), 0};
      std::memcpy(info.data(), &header, sizeof header);
      std::vector<uint32_t> table(static_cast<size_t>(colours));
      for (int i = 0; i < colours; ++i) {
        table[size_t(i)] = random() & 0xFFFFFF;
        std::memcpy(&info[sizeof header + size_t(i) * 4], &table[size_t(i)], 4);
      }
      if (c.compression == BI_BITFIELDS) std::memcpy(&info[sizeof header], c.masks, 12);
      const size_t rowBytes = size_t((kDibWidth * c.bits + 31) / 32 * 4);
      std::vector<uint8_t> bits(rowBytes * kRows);
      for (uint8_t& b : bits) b = uint8_t(random());
      MemoryDC target(kBitmapWidth, kRows, depth);
      ASSERT_EQ(SetDIBits(target.dc, target.bitmap, 0, kRows, bits.data(),
                          reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
                kRows);
      for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kBitmapWidth; ++x) {
          const uint8_t* row = bits.data() + size_t(y) * rowBytes;
          uint32_t want = 0;
          if (c.bits <= 8) {
            const int bit = x * c.bits;
            const uint32_t index = (row[bit / 8] >> (8 - c.bits - bit % 8)) & ((1u << c.bits) - 1);
            want = index < table.size() ? table[index] : 0;
          } else if (c.bits == 24) {
            want = uint32_t(row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16));
          } else {
            uint32_t v = 0;
            std::memcpy(&v, row + size_t(x) * size_t(c.bits / 8), size_t(c.bits / 8));
            for (uint32_t mask : c.masks) {
              int shift = 0;
              while (mask != 0 && !((mask >> shift) & 1)) ++shift;
              want = (want << 8) | (mask == 0 ? 0 : ((v & mask) >> shift) * 255u / (mask >> shift));
            }
          }
          if (depth == 1) want = MonochromeOf(want);
          ASSERT_EQ(target.B().Pixel(x, y), want) << "pixel " << x << ", " << y;
        }
    }
}

// Pixels with their bytes turned round (how the program's views hand over
// their rows) come out as the reference gives them on every instruction set,
// at every length around the vector sizes, and nothing past the end is written.
TEST(DibBits, TurnedRoundPixelsMatchTheReferenceOnEveryInstructionSet) {
  std::mt19937 random(12);
  std::vector<uint8_t> in(4 * 200);
  for (uint8_t& b : in) b = uint8_t(random());
  OnEveryTarget([&] {
    for (int count : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 130, 200}) {
      std::vector<uint32_t> fast(size_t(count) + 1, 0xABCDEF01u), reference(fast);
      ReversedBytesToPixels(in.data(), count, fast.data());
      ReversedBytesToPixelsReference(in.data(), count, reference.data());
      ASSERT_EQ(fast, reference) << count;
      EXPECT_EQ(fast.back(), 0xABCDEF01u);
    }
  });
  uint32_t pixel = 0;
  const uint8_t bytes[4] = {0x99, 0x11, 0x22, 0x33};
  ReversedBytesToPixelsReference(bytes, 1, &pixel);
  EXPECT_EQ(pixel, 0x112233u);
}

}  // namespace
