#pragma once
// The drawing layer of the view benchmarks: the display routines, the screen
// device and the standard colour tables, and a window of 32-bit pixels
// (an offscreen port) made the current port.
#include "pixels/DisplayHooks.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/OffscreenPort.h"
#include "toolbox/StandardColorTables.h"

inline void StartDrawingForBenchmarks() {
  InstallDisplayHooks();
  InitScreenDevice();
  InitStandardColorTables();
}

// None when it cannot be made.
inline DrawingPort* NewBenchmarkWindow(int16_t height, int16_t width) {
  DrawingPort* window = nullptr;
  NewOffscreenPort(window, 32, {0, 0, height, width}, nullptr);
  if (window != nullptr) SetCurrentPort(window);
  return window;
}
