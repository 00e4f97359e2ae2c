/*
 * Gives drawing tests a started drawing layer and ports whose pixels can be read back. The fixture
 * starts the screen device and the palette, then installs a scratch port but leaves no port
 * current, so a test selects its own. Tests draw through a port's device context and read the
 * bitmap behind it, or use a plain pixel buffer described by a record. Ports that a test makes
 * itself are disposed of by that test.
 */
#pragma once
// The drawing layer started over the virtual screen, with a scratch port and
// offscreen ports on memory device contexts for tests to draw on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Png.h"
#include "platform/user/RectPainting.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/StandardColorTables.h"

// A port over a 32-bit memory bitmap of the rectangle's size.
inline DrawingPort* NewTestOffscreenPort(const ShortRect& rect) {
  DrawingPort* port = NewPortForWindow(nullptr, rect, "", 0, kUnlistedPortKind);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  PortPixelRecord* pixels = port->pixels;
  // Made to match the screen and not the new memory context, which starts with a monochrome bitmap
  // and would give a monochrome one.
  pixels->bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  pixels->dc = CreateCompatibleDC(nullptr);
  pixels->dcKept = 1;
  // SelectObject answers the bitmap it pushes out; it is kept so that it can be selected back
  // before the context is deleted.
  pixels->displacedObject = SelectObject(pixels->dc, pixels->bitmap);
  pixels->bitmapWidth = int16_t(width);
  pixels->bitmapHeight = int16_t(height);
  pixels->bitmapDepth = 32;
  // Makes port coordinates land on the bitmap: in a port whose left is 10, drawing at 10 reaches
  // column 0. PortPixel makes the same shift by subtraction.
  SetWindowOrgEx(pixels->dc, rect.left, rect.top, nullptr);
  RECT all{rect.left, rect.top, rect.right, rect.bottom};
  FillRect(pixels->dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return port;
}

inline uint32_t PortPixel(const DrawingPort* port, int h, int v) {
  return BitmapFromHandle(port->pixels->bitmap)->Pixel(h - port->portRect.left, v - port->portRect.top);
}

inline void SavePortPng(const DrawingPort* port, const std::string& name) {
  WriteBitmapPng(port->pixels->bitmap, std::string(LUMI_TEST_OUTPUT) + "/" + name + ".png");
}

// A direct-colour pixel record over a buffer of x, red, green, blue pixels.
struct DirectPixels {
  DirectPixels(int w, int h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4, 0) {
    // The record points into this object's own buffer, so a copy of the struct would still refer
    // to the original's pixels.
    record.baseAddress = bytes.data();
    record.rowBytes = uint16_t((w * 4) | kPixelRecordFlag);
    // Bounds are top, left, bottom, right, so the height comes before the width.
    record.bounds = {0, 0, int16_t(h), int16_t(w)};
    record.pixelType = 16;
    record.pixelSize = 32;
    record.componentCount = 3;
    record.componentSize = 8;
    record.colorTable = GetStandardColorTable(StandardTable::OneBit);
  }
  ~DirectPixels() { ReleasePortPixelsGdiObjects(&record); }
  void Set(int x, int y, uint32_t rgb) {
    uint8_t* p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    // The first byte of a pixel is unused and the colours follow in big-endian order: 0x112233 is
    // stored as 0, 0x11, 0x22, 0x33.
    p[0] = 0;
    p[1] = uint8_t(rgb >> 16);
    p[2] = uint8_t(rgb >> 8);
    p[3] = uint8_t(rgb);
  }
  uint32_t Get(int x, int y) const {
    const uint8_t* p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }
  int width, height;
  std::vector<uint8_t> bytes;
  PortPixelRecord record;
};

class DrawingPortTest : public testing::Test {
 protected:
  void SetUp() override {
    InitScreenDevice();
    InitDefaultAppPalette();
    scratch_ = NewTestOffscreenPort({0, 0, 100, 100});
    SetScratchPort(scratch_);
    SetCurrentPort(nullptr);
  }
  void TearDown() override {
    // A test may leave its port or the scratch port current, so that is cleared before the
    // disposal. The shutdown calls come last, once the scratch port is gone.
    SetCurrentPort(nullptr);
    DisposePort(scratch_);
    SetScratchPort(nullptr);
    ShutdownAppPalettes();
    ShutdownDrawingPortCore();
  }
  DrawingPort* scratch_ = nullptr;
};
