#include "formats/TIFFWorkMemory.h"

#include <algorithm>

#include "imagedata/MemoryBudget.h"
#include "imagedata/VMBlock.h"
#include "toolbox/Failure.h"

TLockedVMBlock::~TLockedVMBlock() {
  if (block_) block_->Unlock();
}

void TLockedVMBlock::Make(int64_t size) {
  if (size > 0x7FFFFFF0) RaiseFailure(kMemFullErr, 0);
  if (block_) block_->Unlock();
  block_ = NewVMBlock(int32_t(std::max<int64_t>(size, 4)));
  block_->Lock();
  data_ = static_cast<uint8_t*>(block_->Address());
}

int32_t TIFFReadBudget() { return std::clamp(VMStoreFreeBytes() / 4, 262144, 2097152); }
