#include "imagedata/ScratchChannelPlanes.h"

ChannelPlanes& ScratchChannelPlanes() {
  // Never destroyed: the planes go with the virtual memory, not at exit.
  static ChannelPlanes* planes = new ChannelPlanes;
  return *planes;
}

void FillScratchChannelPlanes() {
  ChannelPlanes& planes = ScratchChannelPlanes();
  for (int16_t i = 0; i < 4; ++i)
    if (!planes[i]) planes[i] = NewEmptyPlane();
}

void ClearScratchChannelPlanes() { ClearChannelPlanes(ScratchChannelPlanes()); }
