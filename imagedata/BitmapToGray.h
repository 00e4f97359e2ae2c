#pragma once
// Bitmap channels as grey: each r x r block of bits becomes one grey pixel,
// a clear bit counting as white and a set bit as black, rounded to the
// nearest level.
#include <cstdint>

#include "imagedata/TiledPlane.h"

// The destination's pixel (v, h), counted from its top-left, takes the block
// at (r v, r h) from the source's top-left. Polls for cancel.
void ConvertBitmapChannelToGray(const PlaneRef& bits, const PlaneRef& destination, int16_t ratio, int32_t memoryLimit);
