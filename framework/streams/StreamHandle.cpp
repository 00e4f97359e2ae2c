/*
 * Moves bytes between callers and a memory handle, keeping a position and a cached size that
 * OpenOn sets up before other use. A write past the size takes its target from GrowTarget and
 * resizes through the virtual SetSize, so TBudgetedHandleStream changes how writes grow.
 */
#include "framework/streams/StreamHandle.h"

#include <algorithm>
#include <cstring>

#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/BudgetedBlocks.h"

void THandleStreamObject::OpenOn(MemoryHandle handle, int32_t growthIncrement) {
  handle_ = handle;
  position_ = 0;
  size_ = GetHandleLogicalSize(handle);
  growth_ = std::max(growthIncrement, 0);
}

void THandleStreamObject::SetPosition(int32_t position) {
  if (position < 0) RaiseFailure(kPositionErr, 0);
  if (position > size_) {
    SetMemoryHandleSize(handle_, position);
    FailOnMemoryError();
    size_ = GetHandleLogicalSize(handle_);
  }
  position_ = position;
}

void THandleStreamObject::Read(void* buffer, int32_t count) {
  if (count <= 0) return;
  // The 64-bit sum cannot wrap near 2 GB, and checking first leaves the buffer and position
  // untouched on failure.
  if (int64_t(position_) + count > size_) RaiseFailure(kEofErr, 0);
  std::memcpy(buffer, HandleData(handle_) + position_, size_t(count));
  position_ += count;
}

void THandleStreamObject::Write(const void* buffer, int32_t count) {
  if (count <= 0) return;
  int64_t needed = int64_t(position_) + count;
  if (needed > 0x7FFFFFFF) RaiseFailure(kMemFullErr, 0);
  if (needed > size_) {
    SetSize(GrowTarget(int32_t(needed)));
    size_ = GetHandleLogicalSize(handle_);
  }
  // The data pointer is fetched after the resize, because growing can move the block.
  std::memcpy(HandleData(handle_) + position_, buffer, size_t(count));
  position_ += count;
}

void THandleStreamObject::SetSize(int32_t size) {
  if (size < 0) RaiseFailure(kParamErr, 0);
  SetMemoryHandleSize(handle_, size);
  FailOnMemoryError();
  size_ = size;
}

int32_t THandleStreamObject::GrowTarget(int32_t needed) {
  // With size 100 and growth 64, needing 110 gives 164, while needing 300 gives 300.
  int64_t target = int64_t(size_) + std::max<int64_t>(growth_, int64_t(needed) - size_);
  return int32_t(std::min<int64_t>(target, 0x7FFFFFFF));
}

void TBudgetedHandleStream::SetSize(int32_t size) {
  if (size < 0) RaiseFailure(kParamErr, 0);
  SetBudgetedHandleSize(handle_, size);
  size_ = size;
  if (position_ > size) position_ = size;
}
