#include "pixels/PixelRoutines.h"

#include "pixels/ArithmeticTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/NoiseBuffer.h"
#include "pixels/PixelServices.h"

void StartPixelRoutines() {
  // Wide alignment is asked for only by a processor this platform never reports.
  SetWideAlignment(false);
  if (PixelServices().resetBusyTimers) PixelServices().resetBusyTimers();
  if (!InitPixelTables(false, 0)) RaiseFailure(kMemFullErr, 0);
  // Noise routines may run before any plug-in starts: the buffer is there
  // from the start.
  InstallNoiseBuffer();
}
