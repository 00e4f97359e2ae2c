#pragma once
// Colour spread into fully transparent pixels: every pixel of a channel
// array that its transparency leaves fully uncovered takes the colour of the
// nearest covered pixel, along rows and then along columns, so that
// resampling and filtering across an object's edge do not pull in the
// colours hidden around it. Covered pixels keep theirs.
#include "imagedata/ChannelPlanes.h"
#include "toolbox/ErrorCodes.h"

// No covered pixel at all.
inline constexpr ErrorCode kNothingCoveredError = ErrorCode(uint16_t(39886));

// The array's transparency is its slot 25; without one nothing happens. A
// transparency without any covered pixel raises the code given, or nothing
// for code 0.
void DefringeSelection(const ChannelPlanes& planes, ErrorCode errorCode);
// The same with any coverage plane.
void DefringePixels(const ChannelPlanes& planes, const PlaneRef& mask, ErrorCode errorCode);
// The weights for a defringe of width w over the selection mask's
// rectangle S (one pixel wider on every side): 255 for the pixels more than
// w away from the outside of the object, 0 for the fringe and the outside. A
// pixel belongs to the object when its mask value reaches 128 (1 when the
// selection is empty); a plain selection (no plane, or one of 255 only) is
// taken as 255 over all of S.
void BuildDefringeMask(PlaneRef& out, const PlaneRef& mask, const LongRect& rect, bool plain, bool emptySelection,
                       int16_t width);
// Spreads the colours of the source channels, by the weights of M (255 for
// a pixel that keeps its colour, 0 for one that takes a neighbour's), into
// the destination channels; M's weights change with the row pass.
void DefringeWithMask(const PlaneRef& weights, const ChannelPlanes& source, const ChannelPlanes& destination,
                      ErrorCode errorCode);
