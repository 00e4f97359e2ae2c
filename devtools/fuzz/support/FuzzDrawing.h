#pragma once
// Drawing for the fuzz targets that draw what they read: the drawing layer
// over a small virtual screen, and an offscreen port to draw into.
#include "toolbox/DrawingPort.h"
#include "toolbox/ShortRect.h"

// Once per process.
void StartFuzzDrawing();
// A 32-bit offscreen port of the rectangle's size, made current; it goes
// when the object goes.
class FuzzOffscreenPort {
 public:
  explicit FuzzOffscreenPort(const ShortRect& rect);
  ~FuzzOffscreenPort();
  FuzzOffscreenPort(const FuzzOffscreenPort&) = delete;
  FuzzOffscreenPort& operator=(const FuzzOffscreenPort&) = delete;

  DrawingPort* Port() const { return port_; }

 private:
  DrawingPort* port_ = nullptr;
};
