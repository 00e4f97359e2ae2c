#pragma once
// Resampling a rectangle of a plane into a rectangle of another size, one
// axis at a time: nearest neighbour, box averaging for large reductions and
// interpolation through 32-phase kernels (linear, cubic, and cubics widened
// for reductions).
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

// Interpolation modes: 0 nearest neighbour, 1 linear, 2 by scale ratio.
enum : int16_t { kInterpolateNearest = 0, kInterpolateLinear = 1, kInterpolateByRatio = 2 };

// The user's interpolation, from the general preferences.
int16_t InterpolationPreference();
void SetInterpolationPreference(int16_t mode);

// Fills the destination rectangle of one 8-bit plane from the source
// rectangle of another, without interpolation when nearest is set and with
// the preferred interpolation otherwise. Polls for cancel.
void ResampleImage(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                   const LongRect& destinationRect, bool nearest, int32_t bufferLimit);
void ResampleImageGeneral(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                          const LongRect& destinationRect, int16_t mode, int32_t bufferLimit);

// One kernel's weights: 32 phases of `taps` weights in 2.14, each phase
// summing to 16384; tap t of a phase reads the sample t + 1 - taps / 2 from
// the position's integer part.
struct ResampleKernelWeights {
  int16_t taps;
  const int16_t* weights;
};
// The kernel for a scale ratio (destination / source) below 1 or the
// linear kernel (mode 1).
ResampleKernelWeights ResampleKernelFor(int16_t mode, double ratio);
