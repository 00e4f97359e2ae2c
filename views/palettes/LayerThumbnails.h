#pragma once
// The thumbnails of the Layers palette: their size setting, marking them
// stale, and the idle behaviour that renders one stale thumbnail per pass.
#include <cstdint>

class TImageDocument;

// 0: no thumbnails; 1, 2, 3: longer side 30, 54, 78 pixels.
int16_t LayerThumbnailSize();
void SetLayerThumbnailSize(int16_t size);

// Every thumbnail of every open document (each layer's and its mask's, and
// the document's own) is stale and lets its picture go.
void InvalidateAllLayerThumbnails();
