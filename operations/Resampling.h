#pragma once
// Resampling a rectangle of a plane into a rectangle of another size, one
// axis at a time through resample maps: nearest neighbour, box averaging for
// large reductions and interpolation through the 32-phase kernels. The
// passes walk the destination in bands that fit the memory available (and
// the caller's byte limit), and poll for cancel.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "operations/ResampleKernel.h"
#include "operations/ResampleMap.h"
#include "toolbox/LongRect.h"

inline constexpr int32_t kNoBufferLimit = 0x7FFFFFFF;

// Fills the destination rectangle from the source rectangle, nearest
// neighbour when asked, else with the interpolation preference. Planes of 8
// bits go through the channel-port suite's resample cell.
void ResampleImage(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                   const LongRect& destinationRect, bool nearest, int32_t bufferLimit);
// The same with a mode; a source of depth 1 is always resampled nearest.
void ResampleImageGeneral(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                          const LongRect& destinationRect, int16_t mode, int32_t bufferLimit);

// The row pass (the heights are equal) and the column pass (the widths are
// equal). With sourceIsTemporary the tiles of the source that the pass has
// read for good are given up as it goes.
void ResampleRows(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                  const LongRect& destinationRect, const TResampleMap& map, bool sourceIsTemporary,
                  int32_t bufferLimit);
void ResampleColumns(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                     const LongRect& destinationRect, const TResampleMap& map, bool sourceIsTemporary,
                     int32_t bufferLimit);
// Both axes at once through two nearest maps.
void ResampleNearest2D(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                       const LongRect& destinationRect, const TResampleMap& across, const TResampleMap& down);
