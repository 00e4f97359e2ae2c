#pragma once
// What a copy takes from a view: the rectangle, the mask and the planes of
// the floating selection when it holds the view's targets, else of the
// targets within the selection (the whole image without one), cut to the
// pixels that are there.
#include "imagedata/ChannelPlanes.h"
#include "toolbox/LongRect.h"

class TView;

// The mask is empty when every pixel of the rectangle is taken whole.
// Raises 39966 when nothing would be copied.
void GetCopySource(TView* view, LongRect& rect, PlaneRef& mask, ChannelPlanes& planes);
