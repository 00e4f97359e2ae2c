#pragma once
// A band buffer's memory, held in place for a scope (a failure passing
// unlocks it too).
#include <cstdint>

#include "imagedata/PixelMap.h"
#include "toolbox/Failure.h"

class TPixelMapLock : public TStackObject {
 public:
  explicit TPixelMapLock(TPixelMap& map) : map_(map), address_(map.Lock()) {}
  ~TPixelMapLock() override { map_.Unlock(); }
  uint8_t* Address() const { return address_; }

 private:
  TPixelMap& map_;
  uint8_t* address_;
};
