#pragma once
// Reduced copies of planes for previews at a reduced zoom: every n-th pixel
// of every n-th row, n being the magnitude of a negative scale factor.
#include <cstdint>

#include "imagedata/TiledPlane.h"

// Samples the source into the destination rectangle: destination pixel
// (v, h) takes the source pixel at the source point + n x (v - top, h -
// left). Pixels whose source lies outside the source bounds, and the part of
// the rectangle outside the destination bounds, are left alone. Depths 1, 8
// and 16; both planes must have the same depth (else -50).
void ReduceTileInto(const TTiledPlane& source, LongPoint sourcePoint, TTiledPlane& destination,
                    const LongRect& destinationRect, int16_t factor);
// Samples the source over the rectangle (full-resolution coordinates) into
// its reduced copy: destination pixel (v, h) takes source pixel (n v, n h).
void ReducePlaneRect(const PlaneRef& source, TTiledPlane& destination, const LongRect& rect, int16_t factor);
// The plane for a reduced copy: none for none, a single block of 255 for a
// plane uniformly 255, otherwise a new plane over the reduced bounds whose
// tiles are still empty.
void ReducePlaneForCopy(PlaneRef& out, const PlaneRef& plane, int16_t factor);
