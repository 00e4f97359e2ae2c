#pragma once
// A growable array of fixed-size elements in one budgeted handle, numbered
// from 1. The element size is rounded up to a power of two and the storage
// grows in whole chunks.
#include <cstdint>

#include "toolbox/Memory.h"

class TDynArray {
 public:
  void Construct(int32_t elementSize, int32_t chunk);
  void Dispose();
  // Grows to at least n elements, calling init on each new one.
  void Grow(int32_t n, void (*init)(void* element, void* data) = nullptr, void* data = nullptr);
  void SetCount(int32_t n);
  void* At(int32_t n) const;
  // From max(n, 1) to the count, the first index the predicate accepts; 0 for none.
  int32_t FindFrom(int32_t n, bool (*predicate)(const void* element, void* data), void* data) const;

  int32_t ElementSize() const { return elementSize_; }
  int32_t ChunkBytes() const { return chunkBytes_; }
  int32_t Count() const { return count_; }

 private:
  void Resize(int32_t n);
  int32_t elementSize_ = 0;
  int32_t chunkBytes_ = 0;
  int32_t count_ = 0;
  MemoryHandle storage_ = nullptr;
};
