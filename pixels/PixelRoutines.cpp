#include "pixels/PixelRoutines.h"

#include "pixels/ArithmeticTables.h"
#include "pixels/CoreSuite.h"
#include "pixels/MathRoutines.h"
#include "pixels/NoiseBuffer.h"
#include "pixels/PixelServices.h"
#include "toolbox/BusyTimer.h"
#include "toolbox/GeometryBezier.h"
#include "toolbox/PortServices.h"

void StartPixelRoutines() {
  // Wide alignment is asked for only by a processor this platform never reports.
  SetWideAlignment(false);
  ResetBusyTimerDepths();
  if (!InitPixelTables(false, 0)) RaiseFailure(kMemFullErr, 0);
  // The toolbox's curve splitting and random numbers go through the maths cells.
  BezierRoutines().interpolate = &InterpolateFraction;
  BezierRoutines().findExtremum = &FindQuadraticZero;
  DrawingPortServices().nextRandom = &CallRandom;
  // Noise routines may run before any plug-in starts: the buffer is there
  // from the start.
  InstallNoiseBuffer();
}
