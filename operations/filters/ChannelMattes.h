#pragma once
// Mattes on filter channels: compositing a channel over its matte colour
// through its transparency mask before it is filtered, and taking the matte
// out again afterwards; and the plain copy and fill that filters use where
// there is nothing to filter.
#include <cstdint>

#include "operations/filters/FilterChannel.h"
#include "toolbox/LongRect.h"

// Per pixel v with mask value a (mul and div of the shared tables):
//   matting: black mul(v, a); white 255 - mul(255 - v, a); grey about 128;
//   un-matting: black div(v, a); white 255 - div(255 - v, a); grey about 128.
// Rows of `rows` x `columns`, the result in `out` (which may be `pixels`).
void MatteRows(int32_t kind, const uint8_t* pixels, uint8_t* out, const uint8_t* mask, int16_t rows,
               int16_t columns, int16_t pixelStride, int16_t outStride, int16_t maskStride);
void UnmatteRows(int32_t kind, const uint8_t* pixels, uint8_t* out, const uint8_t* mask, int16_t rows,
                 int16_t columns, int16_t pixelStride, int16_t outStride, int16_t maskStride);

// Mattes the plane's area with the matte's mask, tile piece by tile piece of
// the mask: uniform 0 fills with the matte value, uniform 255 leaves the
// pixels, anything else mattes them.
void ApplyMaskByKind(const ChannelMatte& matte, const PlaneRef& plane, const LongRect& area);
// Un-mattes the area: uniform 0 empties the tiles wholly inside the piece,
// uniform 255 leaves them, anything else un-mattes pixel by pixel.
void ApplyMaskByKindDiscarding(const ChannelMatte& matte, const PlaneRef& plane, const LongRect& area);

// Copies the source's area into the destination, then converts mattes: the
// source's matte is applied unless the destination has the same one, and a
// destination matte that differs from the source's is taken out.
void CopyChannelThroughMattes(const FilterChannel& source, const FilterChannel& destination, const LongRect& area);
// With a selection mask: the source area copied into the destination (matted
// with the source's matte), then the value blended in through the mask (255
// gives the value); without one, the destination area filled with the value.
// Then the destination's matte is taken out.
void FillChannelThroughMask(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                            const PlaneRef& selectionMask, uint8_t value);
