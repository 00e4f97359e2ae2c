#pragma once
// Neighbourhood filters on planes: the entry points through which the
// selection commands, the outline, the display caches and the built-in
// filters ask the band filter engine for one filter. The plane forms read
// the source with the given outside value (0..255, or -1 to repeat the
// nearest edge pixel) and without mattes; the channel forms take their
// channels as they are.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "operations/filters/FilterChannel.h"
#include "operations/filters/GaussianConvolution.h"
#include "operations/filters/ImageServices.h"
#include "toolbox/LongRect.h"

// Contour lines (kind 6): pixels at or above the lower level (-1: none)
// beside one below it, and pixels at or below the upper level (-1: none)
// beside one above it, take table[255]; the rest table[0].
void RunContourFilter(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t lower,
                      int16_t upper, const uint8_t* table, int16_t outsideValue);
void RunContourOnChannels(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                          int16_t lower, int16_t upper, const uint8_t* table, const PlaneRef& selectionMask);

// The minimum (contract) or maximum (expand) over the (2r + 1) square;
// the alternate flag alternates square and plus-shaped passes.
void RunAreaFilterContract(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t radius,
                           int16_t outsideValue, bool alternate);
void RunAreaFilterExpand(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t radius,
                         int16_t outsideValue, bool alternate);
constexpr int16_t kMinimumMode = 0, kMaximumMode = 1;
// Radius 0 copies.
void RunMinMaxOnChannels(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                         int16_t radius, int16_t mode, bool alternate, const PlaneRef& selectionMask);

// The median of the (2r + 1) square; radius 0 copies.
void RunMedianFilter(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                     int16_t radius, const PlaneRef& selectionMask);
void RunRadiusAreaFilter(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t radius,
                         int16_t outsideValue);

// The 3 x 3 sharpening filter over the area.
void ConvolveBlock(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t outsideValue);
