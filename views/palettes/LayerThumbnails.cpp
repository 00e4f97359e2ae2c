#include "views/palettes/LayerThumbnails.h"

namespace {

int16_t gThumbnailSize = 1;

}  // namespace

int16_t LayerThumbnailSize() { return gThumbnailSize; }

void SetLayerThumbnailSize(int16_t size) { gThumbnailSize = size; }
