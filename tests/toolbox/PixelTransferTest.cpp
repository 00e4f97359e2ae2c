// Offscreen ports and pixel transfers in every mode, with the golden
// picture of the transfer modes.
#include <gtest/gtest.h>

#include "tests/support/GoldenImage.h"

#include <cstdlib>
#include <vector>

#include "DrawingPortFixture.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/RectPainting.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/OffscreenPort.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/StandardColorTables.h"

namespace {

// A source of coloured quarters.
void FillQuarters(DirectPixels& pixels) {
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const bool right = x >= pixels.width / 2, bottom = y >= pixels.height / 2;
      pixels.Set(x, y, right ? (bottom ? 0x2060E0u : 0xF0C020u) : (bottom ? 0xFFFFFFu : 0xC02040u));
    }
}

class Transfers : public DrawingPortTest {
 protected:
  void SetUp() override {
    DrawingPortTest::SetUp();
    InitStandardColorTables();
  }
  void TearDown() override {
    ReleaseTransferPixelRecord();
    TerminateStandardColorTables();
    DrawingPortTest::TearDown();
  }
  DrawingPort* Offscreen(int16_t depth, const ShortRect& rect, ColorTable* table = nullptr) {
    DrawingPort* port = nullptr;
    EXPECT_EQ(NewOffscreenPort(port, depth, rect, table), 0);
    return port;
  }
};

TEST_F(Transfers, OffscreenPortsStartBlack) {
  DrawingPort* mono = Offscreen(1, {10, 20, 30, 60});
  Bitmap* bitmap = BitmapFromHandle(mono->pixels->bitmap);
  EXPECT_TRUE(bitmap->IsMonochrome());
  EXPECT_EQ(bitmap->Width(), 64);  // rows of 8 bytes
  EXPECT_EQ(bitmap->Height(), 20);
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x = 0; x < bitmap->Width(); ++x) ASSERT_EQ(bitmap->Pixel(x, y), 0u);
  EXPECT_EQ(mono->portRect.left, 20);
  DrawingPort* deep = Offscreen(0, {0, 0, 8, 8});
  EXPECT_EQ(deep->pixels->pixelSize, DisplayDepth());
  EXPECT_EQ(PortPixel(deep, 3, 3), 0u);
  AllocateOffscreenPixels(deep);
  ReadPortBitmapBits(deep);
  EXPECT_EQ(static_cast<uint8_t*>(deep->pixels->baseAddress)[5], 0);
  DisposeOffscreenPort(mono);
  DisposeOffscreenPort(deep);
}

TEST_F(Transfers, CopiesStretchesAndModes) {
  DirectPixels source(8, 8);
  FillQuarters(source);
  DrawingPort* port = Offscreen(32, {0, 0, 16, 32});
  EXPECT_EQ(TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {0, 0, 8, 8}, kTransferCopy, nullptr), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(PortPixel(port, x, y), source.Get(x, y));
  // Mode 5 is not in the table: it copies.
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {0, 8, 8, 16}, 5, nullptr);
  EXPECT_EQ(PortPixel(port, 9, 1), source.Get(1, 1));
  // 2:1 goes through StretchBlt.
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {0, 16, 16, 32}, kTransferCopy, nullptr);
  EXPECT_EQ(PortPixel(port, 16, 0), source.Get(0, 0));
  EXPECT_EQ(PortPixel(port, 31, 15), source.Get(7, 7));
  EXPECT_EQ(PortPixel(port, 23, 7), source.Get(3, 3));
  // Xor twice gives the pixels back; whiteness ignores the source.
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {0, 0, 8, 8}, kTransferXor, nullptr);
  EXPECT_EQ(PortPixel(port, 2, 2), 0u);
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {0, 0, 8, 8}, kTransferWhiteness, nullptr);
  EXPECT_EQ(PortPixel(port, 2, 2), 0xFFFFFFu);
  // Or and and.
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {8, 0, 16, 8}, kTransferOr, nullptr);
  EXPECT_EQ(PortPixel(port, 1, 9), source.Get(1, 1));
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {8, 0, 16, 8}, kTransferAnd, nullptr);
  EXPECT_EQ(PortPixel(port, 1, 9), source.Get(1, 1));
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {8, 0, 16, 8}, kTransferBic, nullptr);
  EXPECT_EQ(PortPixel(port, 1, 9), 0u);
  DisposeOffscreenPort(port);
}

TEST_F(Transfers, DestinationBuffersFollowTheirBitmaps) {
  DirectPixels source(4, 4), target(4, 4);
  FillQuarters(source);
  target.record.dc = CreateCompatibleDC(nullptr);
  target.record.dcKept = 1;
  target.record.bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
  target.record.displacedObject = SelectObject(target.record.dc, target.record.bitmap);
  target.record.bitmapWidth = target.record.bitmapHeight = 4;
  TransferPortPixelsRect(&source.record, &target.record, {0, 0, 4, 4}, {0, 0, 4, 4}, kTransferCopy, nullptr);
  // The buffer reads back in its own x R G B layout, the same bytes as the
  // source's, not in the bitmap's device layout.
  const auto* from = static_cast<const uint8_t*>(source.record.baseAddress);
  const auto* to = static_cast<const uint8_t*>(target.record.baseAddress);
  EXPECT_EQ(std::vector<uint8_t>(to, to + 64), std::vector<uint8_t>(from, from + 64));
  EXPECT_EQ(target.Get(3, 0), 0xF0C020u);
  EXPECT_EQ(BitmapFromHandle(target.record.bitmap)->Pixel(3, 0), 0xF0C020u);
}

TEST_F(Transfers, MaskedTransferKeepsThePortClip) {
  DirectPixels source(8, 8);
  FillQuarters(source);
  DrawingPort* port = Offscreen(32, {0, 0, 8, 8});
  PortRegion* mask = NewPortRegionOrFail();
  SetPortRegionToRect(mask, {0, 0, 4, 4});
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {0, 0, 8, 8}, kTransferCopy, mask);
  EXPECT_EQ(PortPixel(port, 1, 1), source.Get(1, 1));
  EXPECT_EQ(PortPixel(port, 6, 6), 0u);
  // The clip is the port's own again: a whole transfer reaches everything.
  TransferPortPixelsRect(&source.record, port, {0, 0, 8, 8}, {0, 0, 8, 8}, kTransferCopy, nullptr);
  EXPECT_EQ(PortPixel(port, 6, 6), source.Get(6, 6));
  DisposePortRegion(mask);
  DisposeOffscreenPort(port);
}

TEST_F(Transfers, ThreeTransfersThroughAMask) {
  DirectPixels source(8, 8);
  FillQuarters(source);
  DrawingPort* mask = Offscreen(1, {0, 0, 8, 8});
  const RECT set{2, 2, 6, 6};
  FillRect(mask->pixels->dc, &set, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawingPort* target = Offscreen(32, {0, 0, 8, 8});
  const RECT all{0, 0, 8, 8};
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  FillRect(target->pixels->dc, &all, green);
  DeleteObject(green);
  TransferMaskedPortPixelsRect(&source.record, mask, target, {0, 0, 8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8});
  EXPECT_EQ(PortPixel(target, 3, 3), source.Get(3, 3));
  EXPECT_EQ(PortPixel(target, 5, 5), source.Get(5, 5));
  EXPECT_EQ(PortPixel(target, 0, 0), 0x008000u);
  EXPECT_EQ(PortPixel(target, 7, 1), 0x008000u);
  DisposeOffscreenPort(mask);
  DisposeOffscreenPort(target);
}

TEST_F(Transfers, DitheredCopyNeedsADitherDepth) {
  DirectPixels source(4, 4);
  FillQuarters(source);
  DrawingPort* deep = Offscreen(16, {0, 0, 4, 4});
  TransferPortPixelsRect(&source.record, deep, {0, 0, 4, 4}, {0, 0, 4, 4}, kTransferDitherCopy, nullptr);
  EXPECT_EQ(PortPixel(deep, 0, 0), source.Get(0, 0));  // no dither above 8 bits
  DrawingPort* shallow = Offscreen(2, {0, 0, 4, 4});
  EXPECT_FAILURE(0x8001, TransferPortPixelsRect(&source.record, shallow, {0, 0, 4, 4}, {0, 0, 4, 4},
                                                kTransferDitherCopy, nullptr));
  DisposeOffscreenPort(deep);
  DisposeOffscreenPort(shallow);
}

// Every transfer mode on one offscreen port, compared with the committed
// picture.
TEST_F(Transfers, GoldenPictureOfTheModes) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 60, 200});
  SetCurrentPort(port);
  // A striped background for the modes to combine with.
  for (int x = 0; x < 200; x += 10) {
    const RECT stripe{x, 0, x + 5, 60};
    HBRUSH brush = CreateSolidBrush(RGB(BYTE(x), 90, BYTE(200 - x)));
    FillRect(port->pixels->dc, &stripe, brush);
    DeleteObject(brush);
  }
  DirectPixels source(16, 16);
  FillQuarters(source);
  const int16_t modes[] = {kTransferCopy, kTransferOr, kTransferXor, kTransferBic, kTransferAnd,
                           kTransferWhiteness, kTransferDitherCopy, 5};
  for (int i = 0; i < 8; ++i)
    TransferPortPixelsRect(&source.record, port, {0, 0, 16, 16},
                           {4, int16_t(4 + i * 24), 20, int16_t(20 + i * 24)}, modes[i], nullptr);
  // Stretched and reduced.
  TransferPortPixelsRect(&source.record, port, {0, 0, 16, 16}, {26, 4, 58, 36}, kTransferCopy, nullptr);
  TransferPortPixelsRect(&source.record, port, {0, 0, 16, 16}, {26, 44, 34, 52}, kTransferCopy, nullptr);
  // A one-bit bitmap, or-ed and xor-ed.
  uint8_t checker[16 * 2];
  for (int y = 0; y < 16; ++y) checker[y * 2] = checker[y * 2 + 1] = (y & 2) ? 0xCC : 0x33;
  OneBitBitmap oneBit{checker, 2, {0, 0, 16, 16}};
  TransferPortPixelsRect(&oneBit, port, {0, 0, 16, 16}, {26, 60, 42, 76}, kTransferOr, nullptr);
  TransferPortPixelsRect(&oneBit, port, {0, 0, 16, 16}, {26, 84, 42, 100}, kTransferXor, nullptr);
  // Masked.
  DrawingPort* mask = Offscreen(1, {0, 0, 16, 16});
  HRGN disc = CreateEllipticRgn(0, 0, 16, 16);
  FillRgn(mask->pixels->dc, disc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DeleteObject(disc);
  SetCurrentPort(port);
  const uint32_t corner = PortPixel(port, 108, 26), centre = PortPixel(port, 116, 34);
  TransferMaskedPortPixelsRect(&source.record, mask, port, {0, 0, 16, 16}, {0, 0, 16, 16}, {26, 108, 42, 124});
  DisposeOffscreenPort(mask);
  SavePortPng(port, "transfer-modes");
  // The disc takes the source's own colours; the corner outside it keeps
  // what was there.
  EXPECT_NE(PortPixel(port, 116, 34), centre);
  EXPECT_EQ(PortPixel(port, 116, 34), 0x2060E0u);
  EXPECT_EQ(PortPixel(port, 112, 30), 0xC02040u);
  EXPECT_EQ(PortPixel(port, 120, 30), 0xF0C020u);
  EXPECT_EQ(PortPixel(port, 108, 26), corner);

  ExpectBitmapMatchesGolden(*BitmapFromHandle(port->pixels->bitmap),
                            "tests/toolbox/golden/transfer-modes.png", "transfer-modes.png");
  SetCurrentPort(nullptr);
  DisposePort(port);
}

// On a palette display: a one-bit source xored into an 8-bit port maps its
// 0 bits to palette index 0 and its 1 bits to index 255.
class PaletteDisplayTransfers : public Transfers {
 protected:
  void SetUp() override {
    VirtualScreen::Configure(640, 480, 8);
    Transfers::SetUp();
  }
  void TearDown() override {
    Transfers::TearDown();
    VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight, 32);
  }
};

TEST_F(PaletteDisplayTransfers, OneBitXorIntoEightBitsGivesIndexesZeroAnd255) {
  ASSERT_EQ(DisplayDepth(), 8);
  DrawingPort* port = Offscreen(8, {0, 0, 4, 8}, GetStandardColorTable(StandardTable::Greys256));
  uint8_t bits[4 * 2] = {0xF0, 0, 0xF0, 0, 0x0F, 0, 0x0F, 0};
  OneBitBitmap oneBit{bits, 2, {0, 0, 4, 8}};
  TransferPortPixelsRect(&oneBit, port, {0, 0, 4, 8}, {0, 0, 4, 8}, kTransferXor, nullptr);
  std::vector<uint8_t> indices(8 * 4);
  GetBitmapBits(port->pixels->bitmap, LONG(indices.size()), indices.data());
  // Every pixel: index 255 for a 1 bit, 0 for a 0 bit.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(indices[size_t(y * 8 + x)], ((bits[y * 2] >> (7 - x)) & 1) ? 255 : 0);
    }
  DisposeOffscreenPort(port);
}

// The dithered copy of an odd width onto a palette screen: rows of whole
// words, uploaded with the shared 8-bit colours the dither's indexes stand for.
TEST_F(PaletteDisplayTransfers, DitheredCopyOfAnOddWidthShowsTheDitheredColours) {
  PixelTransferServices& services = ThePixelTransferServices();
  const PixelTransferServices saved = services;
  // A stand-in dither: column c becomes index 10 + c, the cube's blue steps.
  services.ditherTo8 = [](const uint8_t*, uint8_t* out, int rows, int width, int, int outRowBytes, int, int) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < width; ++c) out[size_t(r) * size_t(outRowBytes) + size_t(c)] = uint8_t(10 + c);
  };
  DirectPixels source(5, 3);
  FillQuarters(source);
  DrawingPort* port = Offscreen(8, {0, 0, 3, 5});
  ASSERT_FALSE(CatchAnyFailure([&] {
                 TransferPortPixelsRect(&source.record, port, {0, 0, 3, 5}, {0, 0, 3, 5}, kTransferDitherCopy, nullptr);
               }).raised);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PortPixel(port, x, y), uint32_t(51 * x)) << x << "," << y;
  // The record is its own again.
  EXPECT_EQ(source.record.pixelType, 16);
  EXPECT_EQ(source.record.rowBytes & kRowBytesMask, 20);
  services = saved;
  DisposeOffscreenPort(port);
}

// A colour table's device colours are made for one display depth: made on
// the palette screen (palette slots), then drawn on a 32-bit screen, the
// table is made anew (colours).
TEST_F(PaletteDisplayTransfers, ATableMadeOnThePaletteScreenIsRemadeOnADeepScreen) {
  ColorTable* table = NewRampColorTable(4, 0, false);  // black to red
  InitDeviceColorTable(table, 2);
  EXPECT_FALSE(ColorTableNeedsUpdate(table));
  Transfers::TearDown();
  VirtualScreen::Configure(640, 480, 32);
  Transfers::SetUp();
  ASSERT_EQ(DisplayDepth(), 32);
  EXPECT_TRUE(ColorTableNeedsUpdate(table));
  uint8_t indexes[4] = {0, 1, 2, 3};
  PortPixelRecord record;
  record.baseAddress = indexes;
  record.rowBytes = uint16_t(4 | kPixelRecordFlag);
  record.bounds = {0, 0, 1, 4};
  record.pixelSize = 8;
  record.componentSize = 8;
  record.colorTable = table;
  DrawingPort* port = Offscreen(32, {0, 0, 1, 4});
  TransferPortPixelsRect(&record, port, {0, 0, 1, 4}, {0, 0, 1, 4}, kTransferCopy, nullptr);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(PortPixel(port, x, 0), uint32_t(85 * x) << 16) << x;
  EXPECT_FALSE(ColorTableNeedsUpdate(table));
  ReleasePortPixelsGdiObjects(&record);
  DisposeOffscreenPort(port);
  DisposeColorTableHandle(table);
}

}  // namespace
