#pragma once
// The compositing engine: blends the channel planes of one layer (or float,
// fill, filter result or paint stroke) into those of another, one piece at a
// time, with a blend mode, the effective mask of a TCompositeState, the two
// images' transparency (slot 25 of a channel set, never premultiplied into
// colour) and the kernels of the blend suite. Where transparency matters, a
// mode with a neutral colour sees each destination pixel mixed with that
// colour by its transparency, and the result is re-expressed for the new
// transparency afterwards.
#include <array>
#include <cstdint>

#include "imagedata/BlendMode.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/CompositeState.h"
#include "imagedata/ImageMode.h"
#include "pixels/BlendKernels.h"

class TTileLock;

inline constexpr int16_t kKernelChannelCount = 25;

// The kernels chosen for one composite.
struct ChannelKernelTable {
  // Per channel 0..24; null: left to a multi-channel routine, or untouched.
  std::array<BlendKernel*, kKernelChannelCount> kernels{};
  // The source value that leaves the destination unchanged (0, 128, 255),
  // or -1.
  std::array<int16_t, kKernelChannelCount> neutral{};
  // The uniform source value for which a piece is skipped.
  std::array<int16_t, kKernelChannelCount> skipValue{};
  bool hasNeutral = false;
  bool changesTransparency = false;
  bool colourModel = false;   // the mode mixes channels
  bool multiChannel = false;  // one routine does the colour channels
};

// Kernel choice for a blend mode in an image mode, given the channels
// present in both sets.
void SetupChannelKernels(ChannelKernelTable& table, BlendMode mode, ImageMode imageMode, ChannelMaskBits channels);
void SetupDefaultKernels(ChannelKernelTable& table, BlendMode mode);
void SetupIndexedKernels(ChannelKernelTable& table);
void SetupRGBKernels(ChannelKernelTable& table, BlendMode mode, ChannelMaskBits channels);
void SetupCMYKKernels(ChannelKernelTable& table, BlendMode mode, ChannelMaskBits channels);
void SetupLabKernels(ChannelKernelTable& table, BlendMode mode, ChannelMaskBits channels);
void FillChannelKernels(ChannelKernelTable& table, BlendKernel* kernel, int16_t neutral, int16_t skipValue);
// Nulls the kernels of channels first..last.
void ClearChannelKernels(ChannelKernelTable& table, int16_t first, int16_t last);

// Filling a kernel's argument block from tile locks (column steps 1).
void InitBlendParams(BlendParams& params, int16_t rows, int16_t columns);
void SetBlendParamsSource(BlendParams& params, TTileLock& lock);
void SetBlendParamsDest(BlendParams& params, TTileLock& lock);
void SetBlendParamsMask(BlendParams& params, TTileLock& lock);
void SetBlendParamsMaskBuffer(BlendParams& params, const uint8_t* buffer, int16_t rowBytes);
void SetBlendParamsColour(BlendParams& params, uint8_t colour);
void SetBlendParamsOpacity(BlendParams& params, uint8_t opacity);

// Blends one piece of the source channels into the destination channels
// (and the destination transparency) under the state, which the caller has
// made for the same piece and folded opacity, masks and blend-if ranges
// into. A null transparency reference means none. Returns early, touching
// nothing, when no coverage is left, when Behind meets an opaque destination
// or Clear an empty one.
void CompositeChannels(const ChannelPlanes& source, const ChannelPlanes& destination,
                       const PlaneRef& sourceTransparency, const PlaneRef& destinationTransparency, BlendMode mode,
                       ImageMode imageMode, int16_t colourChannels, TCompositeState& state, const TilePiece& piece);

// Over the rectangle, for every slot holding a plane in both sets: the
// destination becomes the source where the mask is 0, stays where it is 255
// and is interpolated between (the mask is the destination's weight). No
// mask plane counts as 0 everywhere.
void CopyChannelsThroughMask(const ChannelPlanes& source, const ChannelPlanes& destination, const PlaneRef& mask,
                             const LongRect& rect);

// Per-piece workers of the driver.
void BlendChannelTile(const PlaneRef& source, const PlaneRef& destination, BlendKernel* kernel, int16_t skipValue,
                      TCompositeState& state, const TilePiece& piece);
void BlendColourModelTile(const ChannelPlanes& source, const ChannelPlanes& destination, BlendMode mode,
                          ImageMode imageMode, TCompositeState& state, const TilePiece& piece);
void CompositeBitmapTile(const ChannelPlanes& source, const ChannelPlanes& destination, BlendMode mode,
                         TCompositeState& state, const TilePiece& piece);
// 128 for no plane, the tile's value when it is uniform, else -1.
int16_t UniformTileValueOrNeutral(const PlaneRef& plane, const TilePiece& piece);
