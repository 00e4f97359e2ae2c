#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"

namespace {

// A memory context over a fresh colour bitmap filled white.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ oldBitmap;
  Canvas(int w, int h, int bitsPixel = 32) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = bitsPixel == 1 ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(dc, w, h);
    // A fresh memory context holds a monochrome bitmap, so ask the screen.
    if (bitsPixel != 1) {
      HDC screen = GetDC(nullptr);
      DeleteObject(bitmap);
      bitmap = CreateCompatibleBitmap(screen, w, h);
      ReleaseDC(nullptr, screen);
    }
    oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const { return BitmapFromHandle(bitmap)->Pixel(x, y); }
  void Save(const std::string& name) const {
    WriteBitmapPng(bitmap, std::string(LUMI_TEST_OUTPUT) + "/" + name + ".png");
  }
};

TEST(GdiDrawing, FreshMemoryContextHoldsOneMonochromePixel) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  HBITMAP b = CreateCompatibleBitmap(dc, 8, 8);
  GetObject(b, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST(GdiDrawing, MonochromePatternBrushTakesTextAndBackgroundColours) {
  Canvas c(16, 16);
  // Rows (two bytes each) alternate 0xAA / 0x55: a checkerboard; a set bit
  // takes the background colour.
  const uint8_t rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(pattern);
  SetTextColor(c.dc, RGB(255, 0, 0));
  SetBkColor(c.dc, RGB(0, 0, 255));
  RECT r{1, 1, 9, 9};
  FillRect(c.dc, &r, brush);
  c.Save("pattern-brush");
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFu);            // outside
  EXPECT_EQ(c.At(1, 1), 0x0000FFu);  // row 1 is 0x55: bit set at column 1
  EXPECT_EQ(c.At(2, 1), 0xFF0000u);  // aligned to the origin, not to the rectangle
  EXPECT_EQ(c.At(1, 2), 0xFF0000u);
  EXPECT_EQ(c.At(9, 9), 0xFFFFFFu);            // right and bottom edges left out
  SetBrushOrgEx(c.dc, 1, 0, nullptr);
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.At(1, 1), 0xFF0000u);
  DeleteObject(brush);
  DeleteObject(pattern);
}

TEST(GdiDrawing, ClipAndOriginsLimitAndMoveDrawing) {
  Canvas c(20, 20);
  HRGN clip = CreateRectRgn(0, 0, 10, 20);
  SelectClipRgn(c.dc, clip);
  DeleteObject(clip);  // the context keeps its own copy
  SetWindowOrgEx(c.dc, 5, 0, nullptr);
  RECT r{5, 0, 25, 5};  // logical: device 0..20
  FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.At(9, 2), 0u);
  EXPECT_EQ(c.At(10, 2), 0xFFFFFFu);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 15);
  SelectClipRgn(c.dc, nullptr);
  ExcludeClipRect(c.dc, 5, 10, 10, 15);
  PatBlt(c.dc, 5, 10, 20, 5, BLACKNESS);
  EXPECT_EQ(c.At(2, 12), 0xFFFFFFu);
  EXPECT_EQ(c.At(7, 12), 0u);
}

TEST(GdiDrawing, PatInvertTwiceRestoresAndRop2XorLines) {
  Canvas c(10, 10);
  SetPixel(c.dc, 3, 3, RGB(10, 20, 30));
  SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
  PatBlt(c.dc, 0, 0, 10, 10, PATINVERT);
  EXPECT_EQ(c.At(3, 3), (0x0A141Eu ^ 0x808080u));
  PatBlt(c.dc, 0, 0, 10, 10, PATINVERT);
  EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(10, 20, 30));
  // A line leaves out its last point; in xor mode drawing it twice undoes it.
  SetROP2(c.dc, R2_XORPEN);
  SelectObject(c.dc, GetStockObject(WHITE_PEN));
  MoveToEx(c.dc, 1, 8, nullptr);
  LineTo(c.dc, 6, 8);
  EXPECT_EQ(c.At(1, 8), 0u);
  EXPECT_EQ(c.At(5, 8), 0u);
  EXPECT_EQ(c.At(6, 8), 0xFFFFFFu);
  MoveToEx(c.dc, 1, 8, nullptr);
  LineTo(c.dc, 6, 8);
  EXPECT_EQ(c.At(3, 8), 0xFFFFFFu);
}

TEST(GdiDrawing, BitBltConvertsBetweenMonochromeAndColour) {
  Canvas colour(8, 4);
  Canvas mono(8, 4, 1);
  PatBlt(mono.dc, 0, 0, 4, 4, BLACKNESS);  // left half black (0), right half white (1)
  SetTextColor(colour.dc, RGB(0, 255, 0));
  SetBkColor(colour.dc, RGB(0, 0, 255));
  BitBlt(colour.dc, 0, 0, 8, 4, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(colour.At(1, 1), 0x00FF00u);
  EXPECT_EQ(colour.At(6, 1), 0x0000FFu);
  // Colour to monochrome: the source's background colour becomes white.
  SetBkColor(colour.dc, RGB(0, 255, 0));
  BitBlt(mono.dc, 0, 0, 8, 4, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(mono.At(1, 1), 0xFFFFFFu);
  EXPECT_EQ(mono.At(6, 1), 0u);
}

TEST(GdiDrawing, OverlappingBitBltCopiesTheOriginalPixels) {
  Canvas c(10, 1);
  for (int x = 0; x < 10; ++x) SetPixel(c.dc, x, 0, RGB(x, 0, 0));
  BitBlt(c.dc, 2, 0, 8, 1, c.dc, 0, 0, SRCCOPY);
  for (int x = 2; x < 10; ++x) EXPECT_EQ(GetRValue(GetPixel(c.dc, x, 0)), x - 2);
}

// Between two bitmaps the rows go across directly: only where the
// destination's clip and the source's edge allow, offsets on both sides,
// and a raster operation other than a copy still combines.
TEST(GdiDrawing, BitBltBetweenBitmapsCopiesOnlyWhereTheClipAndTheSourceReach) {
  Canvas source(6, 5), target(12, 10);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) SetPixel(source.dc, x, y, RGB(10 * x, 10 * y, 200));
  HRGN clip = CreateRectRgn(0, 0, 12, 4);
  HRGN lower = CreateRectRgn(0, 6, 5, 10);
  CombineRgn(clip, clip, lower, RGN_OR);
  SelectClipRgn(target.dc, clip);
  // From (2, 1) of the source: 4 x 4 pixels exist, the block asked is 8 x 8.
  BitBlt(target.dc, 1, 1, 8, 8, source.dc, 2, 1, SRCCOPY);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      const int sx = x - 1 + 2, sy = y - 1 + 1;
      const bool inClip = y < 4 || (y >= 6 && x < 5);
      const bool inSource = x >= 1 && y >= 1 && sx < 6 && sy < 5;
      const uint32_t expected = inClip && inSource ? uint32_t((sx * 10) << 16 | (sy * 10) << 8 | 200) : 0xFFFFFFu;
      ASSERT_EQ(target.At(x, y), expected) << x << " " << y;
    }
  SelectClipRgn(target.dc, nullptr);
  BitBlt(target.dc, 0, 0, 2, 1, source.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(target.At(0, 0), 0xFFFFFFu ^ 0x0000C8u);
  EXPECT_EQ(target.At(1, 0), 0xFFFFFFu ^ 0x0A00C8u);
  DeleteObject(lower);
  DeleteObject(clip);
}

TEST(GdiDrawing, FrameRgnAndInvertRect) {
  Canvas c(12, 12);
  HRGN r = CreateRectRgn(1, 1, 11, 11);
  FrameRgn(c.dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 1);
  EXPECT_EQ(c.At(2, 5), 0u);
  EXPECT_EQ(c.At(3, 5), 0xFFFFFFu);
  EXPECT_EQ(c.At(5, 1), 0u);
  EXPECT_EQ(c.At(5, 2), 0xFFFFFFu);
  RECT inner{3, 2, 9, 10};
  InvertRect(c.dc, &inner);
  EXPECT_EQ(c.At(5, 5), 0u);
  DeleteObject(r);
}

TEST(GdiDrawing, StretchDIBitsReadsBottomUpRowsAndScales) {
  Canvas c(4, 4);
  // 2 x 2, 24 bits, bottom-up: the first row in memory is the lower one.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const uint8_t bits[16] = {0, 0, 255, 0, 255, 0, 0, 0,   // lower: red, green
                            255, 0, 0, 255, 255, 255, 0, 0};  // upper: blue, white
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(c.At(0, 0), 0x0000FFu);
  EXPECT_EQ(c.At(3, 1), 0xFFFFFFu);
  EXPECT_EQ(c.At(1, 3), 0xFF0000u);
  EXPECT_EQ(c.At(2, 2), 0x00FF00u);
  info.bmiHeader.biBitCount = 7;
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiDrawing, ObjectsDeletedWhileSelectedLiveUntilReleased) {
  Canvas c(4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(c.dc, brush);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectType(brush), 0u);
  PatBlt(c.dc, 0, 0, 4, 4, PATCOPY);  // still drawable
  EXPECT_EQ(c.At(0, 0), 0x010203u);
  SelectObject(c.dc, old);
  // A bitmap sits in one memory context at a time.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, c.bitmap), nullptr);
  DeleteDC(other);
}

TEST(GdiDrawing, DibPatternBrushesWithColoursOrPaletteIndices) {
  // 8 x 8 at 1 bit: colour 0 red, colour 1 blue; rows of 4 bytes, bottom-up.
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + 8 + 32, 0);
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 32, 0, 0, 2, 0};
  std::memcpy(dib.data(), &header, sizeof header);
  const uint8_t colours[8] = {0, 0, 255, 0, 255, 0, 0, 0};
  std::memcpy(dib.data() + sizeof header, colours, 8);
  dib[sizeof header + 8 + 7 * 4] = 0x80;  // the top row's first pixel takes colour 1
  HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
  Canvas c(9, 2);
  RECT r{0, 0, 9, 2};
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.At(0, 0), 0x0000FFu);
  EXPECT_EQ(c.At(1, 0), 0xFF0000u);
  EXPECT_EQ(c.At(8, 0), 0x0000FFu);  // the pattern repeats every 8 pixels
  EXPECT_EQ(c.At(0, 1), 0xFF0000u);
  DeleteObject(brush);
  // With palette indices the colours come from the context's palette.
  const uint16_t indices[2] = {2, 1};
  std::memcpy(dib.data() + sizeof header, indices, 4);
  std::vector<uint8_t> packed(dib.begin(), dib.begin() + sizeof header + 4);
  packed.insert(packed.end(), dib.begin() + sizeof header + 8, dib.end());
  brush = CreateDIBPatternBrushPt(packed.data(), DIB_PAL_COLORS);
  struct {
    LOGPALETTE header;
    PALETTEENTRY more[2];
  } logical{{0x300, 3, {{0, 0, 0, 0}}}, {{10, 20, 30, 0}, {40, 50, 60, 0}}};
  HPALETTE palette = CreatePalette(&logical.header);
  SelectPalette(c.dc, palette, FALSE);
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.At(0, 0), 0x0A141Eu);
  EXPECT_EQ(c.At(1, 0), 0x28323Cu);
  SelectPalette(c.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  DeleteObject(palette);
  DeleteObject(brush);
}

TEST(GdiDrawing, ScreenContextsAndSystemTables) {
  ASSERT_TRUE(VirtualScreen::Configure(640, 480));
  EXPECT_FALSE(VirtualScreen::Configure(4096, 480));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 640);
  RECT r{630, 470, 700, 500};
  FillRect(screen, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
  EXPECT_EQ(VirtualScreen::Surface().Pixel(639, 479), 0x000080u);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/screen-corner.png");
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, display), 0);  // made by CreateDC: DeleteDC ends it
  EXPECT_TRUE(DeleteDC(display));
  ASSERT_TRUE(VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight));
}

TEST(GdiDrawing, PaletteDisplayRealisesAndResolvesIndices) {
  ASSERT_TRUE(VirtualScreen::Configure(64, 64, 8));
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
  struct {
    LOGPALETTE header;
    PALETTEENTRY more[2];
  } logical{{0x300, 3, {{1, 2, 3, 0}}}, {{200, 0, 0, 4}, {0, 0, 200, 4}}};
  HPALETTE palette = CreatePalette(&logical.header);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(190, 10, 0)), 1u);
  SelectPalette(screen, palette, FALSE);
  EXPECT_EQ(RealizePalette(screen), 3u);
  PALETTEENTRY e[1];
  GetSystemPaletteEntries(screen, 11, 1, e);
  EXPECT_EQ(e[0].peRed, 200);
  SetPixel(screen, 0, 0, PALETTEINDEX(2));
  EXPECT_EQ(GetPixel(screen, 0, 0), RGB(0, 0, 200));
  ReleaseDC(nullptr, screen);
  DeleteObject(palette);
  ASSERT_TRUE(VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight));
}

}  // namespace

// A device context still open when the process ends (the program quit while
// a window was painting or a modal dialog was up) lets go of its stock
// objects before they are destroyed: the process ends cleanly.
TEST(GdiDeathTest, AnOpenDeviceContextAtExitEndsCleanly) {
  EXPECT_EXIT(
      {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, GetStockObject(GRAY_BRUSH));
        std::exit(dc != nullptr ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}
