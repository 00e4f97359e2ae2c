#pragma once
// Grey planes to bitmap planes: the source rectangle is resampled to the
// destination rectangle by nearest neighbour in the same walk (a change of
// resolution needs no full-size intermediate plane), optionally mapped
// through a table, and turned into bits by the method: the 50% threshold,
// the 8 x 8 ordered dither, error diffusion, or a halftone threshold tile.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

// Bitmap conversion methods.
enum BitmapMethod : int16_t {
  kThresholdMethod = 1,  // below 128 is black
  kPatternMethod = 2,    // the 8 x 8 ordered dither
  kDiffusionMethod = 3,  // error diffusion, then the threshold
  kScreenMethod = 4,     // a halftone threshold tile
  kCustomPatternMethod = 5,
};

// A threshold tile (depth 8), when given, takes the place of the method.
// Polls for cancel once per piece; a cancel leaves the destination partly
// written.
void ConvertGrayChannelToBitmap(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                                const LongRect& destinationRect, int16_t method, const PlaneRef& tile,
                                const uint8_t* table);
void ConvertGrayChannelToBitmapDefault(const PlaneRef& source, const PlaneRef& destination,
                                       const LongRect& sourceRect, const LongRect& destinationRect, int16_t method);
// An 8-bit band whose top-left is the rectangle's top-left becomes bits of
// the destination over the rectangle: black where value + threshold <= 255,
// the tile repeated from the destination plane's top-left corner.
void ThresholdChannelWithTile(const uint8_t* band, int32_t bandStride, const PlaneRef& destination,
                              const PlaneRef& tile, const LongRect& rect);

// Gives the channel-set conversion between documents its grey-to-bitmap
// diffusion.
void InstallBitmapConversion();
