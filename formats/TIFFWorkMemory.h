#pragma once
// Working memory of the TIFF reader and writer: blocks from the virtual
// memory's budget, locked while they live, and the size of the pieces read
// or written at once.
#include <cstdint>

#include "framework/objects/RefCounted.h"

class TVMBlock;

class TLockedVMBlock {
 public:
  TLockedVMBlock() = default;
  ~TLockedVMBlock();
  TLockedVMBlock(const TLockedVMBlock&) = delete;
  TLockedVMBlock& operator=(const TLockedVMBlock&) = delete;
  // Raises the budget's error (normally -108) when the memory cannot be had.
  void Make(int64_t size);
  uint8_t* data() const { return data_; }

 private:
  TRef<TVMBlock> block_;
  uint8_t* data_ = nullptr;
};

// A quarter of what the virtual memory can still give, 256 KB to 2 MB.
int32_t TIFFReadBudget();
