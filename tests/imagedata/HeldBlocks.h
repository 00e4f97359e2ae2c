#pragma once
// Block memory held across the statements of a test, through the same
// routine as tile locks: Acquire brings the block in (reading it when it is
// on scratch) and locks it, Release lets it go.
#include <map>
#include <memory>

#include "imagedata/BlockAccess.h"

inline std::map<VMBlockId, std::unique_ptr<TBlockMemory>>& HeldBlocks() {
  static std::map<VMBlockId, std::unique_ptr<TBlockMemory>> held;
  return held;
}

inline uint8_t* AcquireBlock(VMBlockId id, bool write) {
  auto memory = std::make_unique<TBlockMemory>(id, write);
  uint8_t* address = memory->Address();
  HeldBlocks()[id] = std::move(memory);
  return address;
}

inline void ReleaseBlock(VMBlockId id) { HeldBlocks().erase(id); }
