#pragma once
// The drawing layer started over the virtual screen, with a scratch port and
// offscreen ports on memory device contexts for tests to draw on.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Png.h"
#include "platform/user/RectPainting.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PaletteRecord.h"

// A port over a 32-bit memory bitmap of the rectangle's size.
inline DrawingPort* NewTestOffscreenPort(const ShortRect& rect) {
  DrawingPort* port = NewPortForWindow(nullptr, rect, "", 0, kUnlistedPortKind);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  PortPixelRecord* pixels = port->pixels;
  pixels->bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  pixels->dc = CreateCompatibleDC(nullptr);
  pixels->dcKept = 1;
  pixels->displacedObject = SelectObject(pixels->dc, pixels->bitmap);
  pixels->bitmapWidth = int16_t(width);
  pixels->bitmapHeight = int16_t(height);
  pixels->bitmapDepth = 32;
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
    SetCurrentPort(nullptr);
    DisposePort(scratch_);
    SetScratchPort(nullptr);
    ShutdownAppPalettes();
    ShutdownDrawingPortCore();
  }
  DrawingPort* scratch_ = nullptr;
};
