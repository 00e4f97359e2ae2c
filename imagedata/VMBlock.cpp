/*
 * Counts locks over memory that is either a VM region or an outside address: the region is locked
 * with the first lock and unlocked with the last, while outside memory is only counted.
 */
#include "imagedata/VMBlock.h"

#include "imagedata/MemoryBudget.h"
#include "imagedata/VMRegion.h"
#include "pixels/MemorySuite.h"

TVMBlock::TVMBlock(std::unique_ptr<TVMRegion> region, void* external, uint32_t size)
    : region_(std::move(region)), external_(external), size_(size) {}

TVMBlock::~TVMBlock() = default;

void TVMBlock::LockRegion(bool noLoad) {
  // Only the first lock passes noLoad on; a LockNoLoad() on a locked block just raises the count.
  if (locks_++ == 0 && region_ != nullptr) region_->Lock(noLoad);
}

void TVMBlock::Lock() { LockRegion(false); }
void TVMBlock::LockNoLoad() { LockRegion(true); }

uint16_t TVMBlock::Unlock() {
  if (locks_ == 0) return 0;
  if (--locks_ == 0 && region_ != nullptr) region_->Unlock();
  return locks_;
}

void* TVMBlock::Address() const { return region_ != nullptr ? region_->Address() : external_; }

void TVMBlock::Fill(uint8_t value) {
  Lock();
  memo::FillBytes::Call(static_cast<uint8_t*>(Address()), int32_t(size_), value);
  Unlock();
}

TRef<TVMBlock> NewVMBlock(int32_t size) {
  // A size of 10 becomes (10 + 3) & ~3 = 12.
  const uint32_t rounded = (uint32_t(size) + 3) & ~3u;
  std::unique_ptr<TVMRegion> region = VMNewRegion(int32_t(rounded));
  return TRef<TVMBlock>(new TVMBlock(std::move(region), nullptr, rounded));
}

TRef<TVMBlock> NewVMBlockOver(void* address, int32_t size) {
  return TRef<TVMBlock>(new TVMBlock(nullptr, address, uint32_t(size)));
}
