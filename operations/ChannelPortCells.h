#pragma once
// The engine's resampling, rotation and distortion as cells 10, 11 and 12
// of the channel-port suite ('hilv') that plug-in modules are handed. Each
// cell answers 0 or the error code of the failure it met (-128 for a silent
// one); the engine itself goes through these cells for 8-bit planes, so a
// replacement serves both. Their defaults are in place before main.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "pixels/RoutineTable.h"
#include "toolbox/LongRect.h"

// What the rotate cell is given.
struct RotateRequest {
  PlaneRef source;
  PlaneRef destination;
  int32_t angle = 0;       // hundredths of a degree, clockwise
  int16_t mode = 0;        // interpolation mode
  int16_t outsideMode = -1;
};

namespace hilv {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kHighLevel, Index, Signature>;

// (source port, destination port, source area, destination area, mode,
// buffer byte limit)
using Resample = Slot<10, int16_t(const PlaneRef*, const PlaneRef*, const LongRect*, const LongRect*, int16_t, int32_t)>;
using Rotate = Slot<11, int16_t(const RotateRequest*)>;
// (source port, destination port, four corners, mode, outside mode)
using Distort = Slot<12, int16_t(const PlaneRef*, const PlaneRef*, const LongPoint*, int16_t, int16_t)>;

}  // namespace hilv

// Runs the body under a failure frame and answers its error code (-128 for
// a silent failure, 0 when it ended normally).
template <class Body>
int16_t ErrorCodeOf(Body&& body) {
  FailureFrame frame;
  ErrorCode error = 0;
  if (!frame.Try(body)) {
    error = frame.Error() != 0 ? frame.Error() : ErrorCode(-128);
    frame.Catch();
  }
  frame.Pop();
  return error;
}
