/*
 * Lends out a single cached port region; taking it empties the slot, so a nested scratch region
 * receives a different one instead of overwriting the first.
 */
#include "framework/views/ViewScratchRegion.h"

#include "toolbox/PortRegion.h"

namespace {
PortRegion* gCachedRegion = nullptr;
}  // namespace

TScratchRegion::TScratchRegion() {
  if (gCachedRegion != nullptr) {
    region_ = gCachedRegion;
    gCachedRegion = nullptr;
  } else {
    region_ = NewPortRegionOrFail();
  }
}

TScratchRegion::~TScratchRegion() {
  if (region_ == nullptr) return;
  if (gCachedRegion == nullptr)
    gCachedRegion = region_;
  else
    ReleasePortRegion(region_);
}
