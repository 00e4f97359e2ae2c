// The display suite on ports: masks XORed onto a port around the cursor,
// patterned outlines, the dithered copy into an 8-bit port and the display
// conversions, all through the routines the drawing layer is handed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixels/ConversionTables.h"
#include "pixels/DisplayHooks.h"
#include "pixels/DisplaySuite.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Input.h"
#include "tests/pixels/PixelTestSupport.h"
#include "tests/toolbox/DrawingPortFixture.h"
#include "toolbox/DisplayConversion.h"
#include "toolbox/OffscreenPort.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortServices.h"
#include "toolbox/StandardColorTables.h"

namespace {

class DisplayOnPorts : public DrawingPortTest {
 protected:
  void SetUp() override {
    DrawingPortTest::SetUp();
    EnsurePixelRoutinesStarted();
    InitStandardColorTables();
    savedDisplay_ = TheDisplayRoutines();
    savedTransfer_ = ThePixelTransferServices();
    savedPorts_ = DrawingPortServices();
    InstallDisplayHooks();
    port_ = NewTestOffscreenPort({0, 0, 64, 64});
    SetCurrentPort(port_);
    // Set bits of 1-bit sources come out white, clear bits black.
    SetBkColor(port_->pixels->dc, RGB(255, 255, 255));
    SetTextColor(port_->pixels->dc, RGB(0, 0, 0));
  }
  void TearDown() override {
    SetCurrentPort(nullptr);
    DisposePort(port_);
    ReleaseTransferPixelRecord();
    TerminateStandardColorTables();
    TheDisplayRoutines() = savedDisplay_;
    ThePixelTransferServices() = savedTransfer_;
    DrawingPortServices() = savedPorts_;
    DrawingPortTest::TearDown();
  }
  // A 1-bit record over the bits, rows of 4 bytes.
  static PortPixelRecord OneBit(std::vector<uint8_t>& bits, const ShortRect& bounds) {
    PortPixelRecord r;
    r.baseAddress = bits.data();
    r.rowBytes = 4;
    r.bounds = bounds;
    r.pixelSize = 1;
    return r;
  }
  DrawingPort* port_ = nullptr;
  DisplayRoutines savedDisplay_;
  PixelTransferServices savedTransfer_;
  PortServices savedPorts_;
};

int gTransfers = 0;
int16_t CountingTransfer(PortPixelRecord* s, PortPixelRecord* d, const ShortRect* sr, const ShortRect* dr, int16_t mode,
                         const PortRegion* mask) {
  ++gTransfers;
  return TransferPortPixelsRect(s, d, *sr, *dr, mode, mask);
}

// The part of the mask under the cursor is left alone where its bits are
// all clear; XORing twice gives the port back.
TEST_F(DisplayOnPorts, XorMaskSparesTheCursorAreaWhenItsBitsAreClear) {
  std::vector<uint8_t> bits(4 * 32, 0);
  for (int y = 0; y < 24; ++y) bits[size_t(y * 4)] = 0xF0;  // columns 0-3 of rows 0-23
  PortPixelRecord mask = OneBit(bits, {0, 0, 32, 32});
  const auto saved = disp::TransferPixels::Current();
  disp::TransferPixels::Install(&CountingTransfer);
  SetCursorPos(40, 40);  // the cursor area starts at (24, 24)
  const ShortRect all{0, 0, 32, 32}, at{8, 8, 40, 40};
  gTransfers = 0;
  disp::XorMaskToScreen::Call(&mask, &all, &at, nullptr);
  EXPECT_EQ(gTransfers, 2);  // above the cursor area and left of it
  EXPECT_EQ(PortPixel(port_, 8, 8), 0u);
  EXPECT_EQ(PortPixel(port_, 12, 8), 0xFFFFFFu);
  EXPECT_EQ(PortPixel(port_, 8, 31), 0u);
  EXPECT_EQ(PortPixel(port_, 8, 32), 0xFFFFFFu);
  // Set bits under the cursor area: it is transferred too.
  bits[size_t(30 * 4 + 3)] = 0x01;
  gTransfers = 0;
  disp::XorMaskToScreen::Call(&mask, &all, &at, nullptr);
  EXPECT_EQ(gTransfers, 3);
  disp::TransferPixels::Install(saved);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool last = x == 39 && y == 38;
      ASSERT_EQ(PortPixel(port_, x, y), last ? 0u : 0xFFFFFFu) << x << " " << y;
    }
  ReleasePortPixelsGdiObjects(&mask);
}

// Asking for the button takes the display's input, and that input may close
// the window being drawn (its port goes): the XOR then draws nothing.
DrawingPort* gClosedByInput = nullptr;
TEST_F(DisplayOnPorts, XorMaskDrawsNothingWhenInputClosesThePort) {
  std::vector<uint8_t> bits(4 * 32, 0xFF);
  PortPixelRecord mask = OneBit(bits, {0, 0, 32, 32});
  gClosedByInput = NewTestOffscreenPort({0, 0, 64, 64});
  SetCurrentPort(gClosedByInput);
  DisplayDriver driver;
  driver.poll = [] {
    DisposePort(gClosedByInput);
    gClosedByInput = nullptr;
  };
  SetDisplayDriver(driver);
  const ShortRect all{0, 0, 32, 32};
  disp::XorMaskToScreen::Call(&mask, &all, &all, nullptr);
  SetDisplayDriver({});
  EXPECT_EQ(gClosedByInput, nullptr);
  EXPECT_EQ(GetCurrentPort(), nullptr);
  SetCurrentPort(port_);
  ReleasePortPixelsGdiObjects(&mask);
}

// A full draw clears the mask's pixels and XORs the patterned band: the
// pattern shows where the mask is, in bands of 16 rows.
TEST_F(DisplayOnPorts, PatternedMaskShowsThePatternInBands) {
  std::vector<uint8_t> bits(4 * 40, 0);
  for (int y = 0; y < 40; ++y) bits[size_t(y * 4)] = bits[size_t(y * 4 + 1)] = 0xFF;  // 16 columns
  PortPixelRecord mask = OneBit(bits, {4, 0, 44, 32});
  std::vector<uint8_t> bandBits(4 * 16, 0);
  PortPixelRecord band = OneBit(bandBits, {0, 0, 16, 32});
  const uint8_t a[8] = {0xAA, 0x55, 0xAA, 0x55, 0xFF, 0x00, 0xF0, 0x0F};
  const uint8_t b[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  SetCursorPos(500, 500);
  disp::DrawPatternedMask::Call(&mask, &band, a, b, 0);
  for (int y = 4; y < 44; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool white = x >= 16 || ((a[y & 7] << (x & 7)) & 0x80);
      ASSERT_EQ(PortPixel(port_, x, y), white ? 0xFFFFFFu : 0u) << x << " " << y;
    }
  EXPECT_EQ(PortPixel(port_, 0, 3), 0xFFFFFFu);
  // An advance XORs with the other pattern only: the mask's area inverts.
  disp::DrawPatternedMask::Call(&mask, &band, a, b, 1);
  for (int y = 4; y < 44; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool white = !((a[y & 7] << (x & 7)) & 0x80);
      ASSERT_EQ(PortPixel(port_, x, y), white ? 0xFFFFFFu : 0u) << x << " " << y;
    }
  ReleasePortPixelsGdiObjects(&mask);
  ReleasePortPixelsGdiObjects(&band);
}

// Mode 64 into an 8-bit port dithers to the colour cube: pure colours come
// through exact, a mid grey as a mix of the two nearest cube levels.
TEST_F(DisplayOnPorts, DitheredCopyIntoEightBitsShowsTheCubeColours) {
  DirectPixels source(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) source.Set(x, y, y < 4 && x < 4 ? 0x808080u : 0x00FF00u);
  source.Set(7, 0, 0xFF0000u);
  source.Set(6, 0, 0x0000FFu);
  source.Set(0, 7, 0x000000u);
  source.Set(1, 7, 0xFFFFFFu);
  DrawingPort* indexed = nullptr;
  ASSERT_EQ(NewOffscreenPort(indexed, 8, {0, 0, 8, 8}, GetStandardColorTable(StandardTable::EightBit)), 0);
  TransferPortPixelsRect(&source.record, indexed, {0, 0, 8, 8}, {0, 0, 8, 8}, kTransferDitherCopy, nullptr);
  EXPECT_EQ(source.record.pixelSize, 32);  // the source is itself again
  EXPECT_EQ(PortPixel(indexed, 7, 0), 0xFF0000u);
  EXPECT_EQ(PortPixel(indexed, 6, 0), 0x0000FFu);
  EXPECT_EQ(PortPixel(indexed, 0, 7), 0x000000u);
  EXPECT_EQ(PortPixel(indexed, 1, 7), 0xFFFFFFu);
  EXPECT_EQ(PortPixel(indexed, 5, 5), 0x00FF00u);
  int light = 0, dark = 0, other = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t pixel = PortPixel(indexed, x, y);
      if (pixel == 0x999999u) ++light;
      else if (pixel == 0x666666u) ++dark;
      else ++other;
    }
  EXPECT_EQ(other, 0);
  EXPECT_GT(light, 0);
  EXPECT_GT(dark, 0);
  SavePortPng(indexed, "dithered-copy-8");
  DisposeOffscreenPort(indexed);
}

// The display conversions of a band of pixels: the cube at 8 bits, 5-5-5 at
// 16, and grey at 8.
TEST_F(DisplayOnPorts, DisplayConversionsThroughTheRoutines) {
  auto convert = [](int16_t depth, bool grey, std::vector<uint8_t>& out) {
    std::vector<uint8_t> pixels(4 * 4 * 2);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i + 1] = 255, pixels[i + 2] = 255, pixels[i + 3] = 0;
    PortPixelRecord record;
    record.baseAddress = pixels.data();
    record.rowBytes = 0;
    record.bounds = {0, 0, 2, 4};
    DisplayConversionRequest request;
    request.record = &record;
    request.destination = out.data();
    request.depth = depth;
    request.grey = grey;
    ConvertPixelsForDisplay(request);
    return record.rowBytes & kRowBytesMask;
  };
  std::vector<uint8_t> out(64, 0xEE);
  EXPECT_EQ(convert(8, false, out), 4);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[size_t(i)], 10 + 36 * 5 + 6 * 5);
  EXPECT_EQ(convert(16, false, out), 8);
  uint16_t packed;
  std::memcpy(&packed, out.data() + 10, 2);
  EXPECT_EQ(packed, 0x7FE0);
  EXPECT_EQ(convert(8, true, out), 4);
  EXPECT_EQ(out[5], LumaGray(255, 255, 0));
}

}  // namespace
