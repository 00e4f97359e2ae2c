#pragma once
// The convolution cells of the channel-port suite ('hilv' cells 6, 8 and 9):
// the Gaussian convolution, the convolution with the unsharp kernel and the
// kernel size, which plug-in modules are handed and through which the
// engine's own blur and unsharp mask run, so that a replacement serves both.
// Each convolution cell answers 0 or the error code of the failure that
// stopped it (-128 for a silent one); the engine raises a non-zero answer.
#include <cstdint>

#include "operations/filters/FilterChannel.h"
#include "operations/filters/GaussianConvolution.h"
#include "pixels/RoutineTable.h"
#include "toolbox/LongRect.h"

// A channel as the cells take it: the address of its plane reference, the
// address of its matte mask's (or none), the matte kind (0 none) and the
// outside value.
struct ChannelPortPair {
  const PlaneRef* channel = nullptr;
  const PlaneRef* matteMask = nullptr;
  int16_t matteKind = 0;
  int16_t outsideValue = kRepeatEdgePixels;
};

namespace hilv {
// (source, destination, selection mask port or none, area, deviation
// (16.16), three-box flag)
using Convolve = RoutineSlot<Suite::kHighLevel, 6,
                             int16_t(const ChannelPortPair*, const ChannelPortPair*, const PlaneRef*, const LongRect*,
                                     int32_t, uint8_t)>;
// The same, then amount (percent) and threshold.
using ConvolveWithKernel =
    RoutineSlot<Suite::kHighLevel, 8,
                int16_t(const ChannelPortPair*, const ChannelPortPair*, const PlaneRef*, const LongRect*, int32_t,
                        uint8_t, int16_t, int16_t)>;
// (deviation, three-box flag) -> radius
using KernelSize = RoutineSlot<Suite::kHighLevel, 9, int16_t(int32_t, uint8_t)>;
}  // namespace hilv

// Puts the engine's own routines into the three cells.
void InstallConvolutionCells();

// KernelSize through the kernel-size cell.
int16_t CallKernelSizeService(Deviation deviation, bool threeBoxes);
// The convolution through its cell, from channels; a non-zero answer is
// raised.
void ConvolveThroughService(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                            Deviation deviation, bool threeBoxes, const PlaneRef& selectionMask);
void UnsharpThroughService(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                           Deviation deviation, bool threeBoxes, int16_t amount, int16_t threshold,
                           const PlaneRef& selectionMask);
// The same on planes, without mattes or a selection mask (the feather).
void ConvolveChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, Deviation deviation,
                     bool threeBoxes, int16_t outsideValue);

// Hands the selection tools' mask sources the feather: the margin of the
// three-box kernel and the blur through the convolution cell, with 0 beyond
// the sharp mask.
void InstallFeatherPass();
