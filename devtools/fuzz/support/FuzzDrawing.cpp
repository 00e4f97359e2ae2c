#include "devtools/fuzz/support/FuzzDrawing.h"

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "toolbox/PaletteRecord.h"

void StartFuzzDrawing() {
  static bool started = false;
  if (started) return;
  started = true;
  StartFuzzTarget();
  VirtualScreen::Configure(640, 480);
  InitScreenDevice();
  InitDefaultAppPalette();
}

FuzzOffscreenPort::FuzzOffscreenPort(const ShortRect& rect) {
  port_ = NewPortForWindow(nullptr, rect, "", 0, kUnlistedPortKind);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  PortPixelRecord* pixels = port_->pixels;
  pixels->bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  pixels->dc = CreateCompatibleDC(nullptr);
  pixels->dcKept = 1;
  pixels->displacedObject = SelectObject(pixels->dc, pixels->bitmap);
  pixels->bitmapWidth = int16_t(width);
  pixels->bitmapHeight = int16_t(height);
  pixels->bitmapDepth = 32;
  SetWindowOrgEx(pixels->dc, rect.left, rect.top, nullptr);
  SetCurrentPort(port_);
}

FuzzOffscreenPort::~FuzzOffscreenPort() {
  SetCurrentPort(nullptr);
  DisposePort(port_);
}
