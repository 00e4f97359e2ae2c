#pragma once
// Scaled block transfers between device contexts (BitBlt is in Gdi.h): the
// nearest source pixel of each destination pixel, combined by any ternary
// raster operation. A monochrome source into a colour surface takes the
// destination's text colour for 0 bits and its background colour for 1
// bits; a colour source into a monochrome surface gives white where it
// equals the source's background colour.
#include "platform/gdi/GdiTypes.h"

// Negative widths or heights mirror the image.
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop);
