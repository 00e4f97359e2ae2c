#pragma once
// One contiguous, lockable block of bytes charged to the VM budget but never
// written to the scratch disk: working memory of pixel maps, band buffers,
// brushes, colour tables, codecs and plug-ins.
#include <cstdint>
#include <memory>

#include "framework/objects/RefCounted.h"

class TVMRegion;

class TVMBlock : public TRefCounted {
 public:
  ~TVMBlock() override;

  // Locks the block; the first lock fixes its memory in place.
  void Lock();
  void LockNoLoad();
  // Answers the locks still held; unlocking an unlocked block does nothing.
  uint16_t Unlock();
  // The block's memory, valid while it is locked.
  void* Address() const;
  void Fill(uint8_t value);
  uint32_t Size() const { return size_; }
  uint16_t LockCount() const { return locks_; }

 private:
  friend TRef<TVMBlock> NewVMBlock(int32_t size);
  friend TRef<TVMBlock> NewVMBlockOver(void* address, int32_t size);
  TVMBlock(std::unique_ptr<TVMRegion> region, void* external, uint32_t size);
  void LockRegion(bool noLoad);

  std::unique_ptr<TVMRegion> region_;
  void* external_;
  uint16_t locks_ = 0;
  uint32_t size_;
};

// A block of `size` bytes (rounded up to a multiple of 4) from the VM's first
// page store; raises the budget's error (normally -108) when it cannot be had.
TRef<TVMBlock> NewVMBlock(int32_t size);
// A block over memory the caller owns; nothing is allocated, the size is kept.
TRef<TVMBlock> NewVMBlockOver(void* address, int32_t size);
