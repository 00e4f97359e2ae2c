/*
 * Starts the drawing layer once per process on a 640 by 480 virtual screen, then lends each caller
 * an offscreen port as the current port.
 */
#include "devtools/fuzz/support/FuzzDrawing.h"

#include <cstdlib>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/gdi/VirtualScreen.h"
#include "toolbox/OffscreenPort.h"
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
  if (NewOffscreenPort(port_, 32, rect, nullptr) != 0) std::abort();
  SetCurrentPort(port_);
}

FuzzOffscreenPort::~FuzzOffscreenPort() {
  // Cleared first, so that disposal does not leave a dead port current.
  SetCurrentPort(nullptr);
  DisposeOffscreenPort(port_);
}
