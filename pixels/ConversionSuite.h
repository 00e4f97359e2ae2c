#pragma once
// The 'conv' suite: colour-conversion and indexed-colour kernels. Declared
// here so far: the cells through which the colour set-up hands its tables
// to the suite, planar RGB to gray, and the HSB and HSL pixel conversions.
#include <cstdint>

#include "pixels/RoutineTable.h"

namespace conv {

template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kConversion, Index, Signature>;

// (linearising table of 256, delinearising table of 4097): kept for slot 4.
using SetGrayGammaTables = Slot<0, void(const int16_t*, const uint8_t*)>;
// (red, green, blue, destination, rows, columns, source stride, destination
// stride): gray through the gamma tables, the weights and the final gray map.
using PlanarRGBToGrayGamma = Slot<4, void(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                                          int16_t, int16_t, int32_t, int32_t)>;
// (packed pixels in place, count): bytes 1-3 hue, saturation, brightness
// (HSB) or lightness (HSL) become red, green, blue; byte 0 becomes 0.
using HSBPixelsToRGB = Slot<5, void(uint8_t*, int32_t)>;
using HSLPixelsToRGB = Slot<6, void(uint8_t*, int32_t)>;
// (weights: the RGB-to-XYZ matrix, whose second row is the luminance
// weights; then the XYZ-to-RGB matrix and the two factor tables).
using SetGrayWeights = Slot<7, void(const int16_t*, const int16_t*, const int16_t*, const int16_t*)>;
// (768 bytes: red map, green map, blue map)
using SetChannelMaps = Slot<23, void(const uint8_t*)>;
// (final gray map, display gray map; 256 bytes each)
using SetGrayMaps = Slot<25, void(const uint8_t*, const uint8_t*)>;

}  // namespace conv
