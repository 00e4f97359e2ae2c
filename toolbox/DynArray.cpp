/*
 * Keeps fixed-size elements in one budgeted handle whose size is a whole number of chunks.
 * Construct must run first, since Resize divides by the sizes it sets. Grow and SetCount both go
 * through Resize, which creates the handle on first use, so an array that was never sized owns no
 * storage.
 */
#include "toolbox/DynArray.h"

#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"

void TDynArray::Construct(int32_t elementSize, int32_t chunk) {
  int32_t element = 1;
  while (element < elementSize) element <<= 1;
  elementSize_ = element;
  chunkBytes_ = element * ((chunk + element - 1) / element);
  if (chunkBytes_ <= 0) chunkBytes_ = element;
  count_ = 0;
  storage_ = nullptr;
}

void TDynArray::Dispose() {
  if (storage_ != nullptr) DisposeBudgetedHandle(storage_);
  storage_ = nullptr;
  count_ = 0;
}

void TDynArray::Resize(int32_t n) {
  int64_t wanted = int64_t(n) * elementSize_;
  int64_t bytes = int64_t(chunkBytes_) * ((wanted + chunkBytes_ - 1) / chunkBytes_);
  if (bytes > INT32_MAX) RaiseFailure(kMemFullErr, 0);
  if (storage_ == nullptr) {
    storage_ = NewBudgetedHandle(0);
    LockMemoryHandle(storage_);
  }
  SetBudgetedHandleSize(storage_, int32_t(bytes));
  // The count covers the whole chunks, not just n: 8-byte elements in 24-byte chunks, asked for 4,
  // take 48 bytes and count as 6.
  count_ = int32_t(bytes / elementSize_);
}

void TDynArray::Grow(int32_t n, void (*init)(void*, void*), void* data) {
  if (count_ >= n) return;
  int32_t old = count_;
  Resize(n);
  if (init != nullptr)
    for (int32_t i = old + 1; i <= count_; ++i) init(At(i), data);
}

void TDynArray::SetCount(int32_t n) {
  if (n == count_) return;
  Resize(n);
}

void* TDynArray::At(int32_t n) const {
  return HandleData(storage_) + int64_t(n - 1) * elementSize_;
}

int32_t TDynArray::FindFrom(int32_t n, bool (*predicate)(const void*, void*), void* data) const {
  for (int32_t i = n < 1 ? 1 : n; i <= count_; ++i)
    if (predicate(At(i), data)) return i;
  return 0;
}
