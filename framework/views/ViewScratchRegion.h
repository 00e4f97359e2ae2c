#pragma once
// A scratch region for drawing code, taken from a one-entry cache: the
// program's single cached region when it is free, else a new one (-108 when
// none can be made). At the end of its scope (or when a failure passes) the
// region goes back to the cache, or is disposed when the cache is occupied.
#include "toolbox/Failure.h"

struct PortRegion;

class TScratchRegion : public TStackObject {
 public:
  TScratchRegion();
  ~TScratchRegion() override;
  PortRegion* Region() const { return region_; }

 private:
  PortRegion* region_ = nullptr;
};
