#pragma once
// What the routine library asks of the layers around it. The toolbox's
// progress service and busy timers, the virtual memory's fatal-failure
// report, the plug-in host's property query and the application frame's modal state
// register themselves here at start-up; until they do, the library behaves as if no long operation were open and
// only its own properties were known.
#include <cstdint>
#include <functional>

#include "pixels/CoreSuite.h"

struct PixelRoutineServices {
  // True while a long operation is open (the progress service's busy flag).
  std::function<bool()> isLongOperationOpen;
  // Keeps a long operation alive; with cancel allowed, raises the silent
  // failure (code 0) when the user cancels.
  std::function<void(bool allowCancel)> pollEventsAndCheckCancel;
  // Reports a fatal virtual-memory failure; alert 0 means the default alert.
  // The program does not continue after it.
  std::function<void(ErrorCode error, int16_t alert)> reportVMFailure;
  // The plug-in host's property query; without it, QueryPixelProperty.
  std::function<bool(uint32_t signature, uint32_t key, PropertyValue* answer)> queryHostProperty;
  // True while a modal dialog loop or a common file dialog runs: the
  // software cursor is not drawn then (never, without it).
  std::function<bool()> inModalState;
};

PixelRoutineServices& PixelServices();
