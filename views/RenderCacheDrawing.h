#pragma once
// Rendering thumbnails into a render cache and drawing them: the planes are
// reduced to the cache's size (over the background where the layer is
// transparent) and drawn framed into a rectangle of the current port.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

class TImageDocument;
class TRenderCache;

// Renders the channel (a channel index, or -1, -2, -3 for the RGB, CMYK
// and Lab composites) of the planes at the size (v rows, h columns). The
// document may be none (then grey). A failure (out of memory, an
// interruption by the progress poll) leaves the cache as it was.
void RenderCacheFrom(TRenderCache& cache, const ChannelPlanes& planes, int16_t channel, LongPoint size,
                     const TImageDocument* document);
// Frames the rectangle and draws the rendering inside it; a rendering of
// another size (or an index rendering for a document no longer indexed) is
// let go and the inside filled with a grey pattern.
void DrawRenderCache(TRenderCache& cache, const ShortRect& rect, const TImageDocument* document);
