#pragma once
// Four shared working planes for compositing a layer group: planes without
// geometry, reshaped to each piece while a group is built and emptied after
// it, so a group costs at most one tile of memory per channel at a time.
#include "imagedata/ChannelPlanes.h"

// Slots 0-3 hold the planes once filled; the rest stay empty.
ChannelPlanes& ScratchChannelPlanes();
// Gives each empty slot of 0-3 a new plane without geometry.
void FillScratchChannelPlanes();
// Releases them (before the virtual memory stops).
void ClearScratchChannelPlanes();
