#pragma once
// The palettes' thumbnail sizes: the longer side is 30, 54 or 78 pixels.
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

// kind 2 medium, 3 large, any other small; (v, h) keeps the bounds' shape,
// each side at least 1; with border, 2 more each.
ShortPoint ComputeThumbnailSize(int16_t kind, const LongRect& bounds, bool withBorder);
