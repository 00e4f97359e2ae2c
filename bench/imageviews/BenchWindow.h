#pragma once
// The drawing layer of the view benchmarks: the display routines, the screen
// device and the standard colour tables, and a window of 32-bit pixels
// (an offscreen port) made the current port.
#include "bench/imagedata/BenchMemory.h"
#include "bench/imagedata/GradientDocument.h"
#include "imageviews/RasterView.h"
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

// A gradient photo in a raster view, the set-up the view, move feedback and
// sampling benchmarks share: `Start` starts the memory and the drawing layer,
// makes the photo and its view, then runs `more` (the benchmark's own part)
// in the same failure frame. `ready` says whether all of it succeeded.
struct GradientScene {
  TImageDocument* document = nullptr;
  TRasterView* view = nullptr;
  DrawingPort* window = nullptr;
  bool ready = false;

  template <class More>
  void Start(int32_t height, int32_t width, More&& more) {
    if (!StartMemoryForBenchmarks()) return;
    FailureFrame frame;
    ready = frame.Try([&] {
      StartDrawingForBenchmarks();
      document = NewGradientDocument(height, width);
      view = new TRasterView;
      view->SetDocument(document);
      more();
    });
    frame.Catch();
    frame.Pop();
  }
};
