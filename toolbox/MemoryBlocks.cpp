// Non-relocatable blocks, byte moves, the last error and shut-down.
#include <cstring>

#include "platform/kernel/Heap.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "toolbox/MemoryHeaps.h"
#include "toolbox/MemoryState.h"

namespace {

// Reading it through GetMemoryError or raising it in FailOnMemoryError does not clear it.
ErrorCode gMemoryError = 0;
bool gOnWin32s = false;

// The caller's bytes start 16 bytes into the block, so that they keep the
// heap's alignment; the 4-byte header (the node number) sits right before
// them.
constexpr int64_t kBlockPrefix = 16;
constexpr int64_t kBlockHeader = 4;

uint32_t& HeaderOf(const void* block) {
  return *reinterpret_cast<uint32_t*>(
      const_cast<char*>(static_cast<const char*>(block)) - kBlockHeader);
}

void* StartOf(void* block) { return static_cast<char*>(block) - kBlockPrefix; }

}  // namespace

void SetMemoryError(ErrorCode error) { gMemoryError = error; }
ErrorCode GetMemoryError() { return gMemoryError; }
bool OnWin32s() { return gOnWin32s; }
void SetMemoryManagerOnWin32s(bool onWin32s) { gOnWin32s = onWin32s; }

// The prefix constants are 64-bit, so the sums cannot overflow for sizes near 2^31. For size 100
// the request is 116 bytes; the caller's address lies 16 bytes in and the node number at bytes 12
// to 15, where disposal and size queries look for it.
void* NewMemoryBlock(int32_t size) {
  if (size < 0) {
    SetMemoryError(kMemFullErr);
    return nullptr;
  }
  PlacedBlock placed = AllocateBlock(size + kBlockPrefix, size + kBlockHeader);
  if (placed.address == nullptr) {
    SetMemoryError(kMemFullErr);
    return nullptr;
  }
  void* block = static_cast<char*>(placed.address) + kBlockPrefix;
  HeaderOf(block) = placed.node->number;
  return block;
}

// The header names the node that gave the block, and the caller's address is moved back 16 bytes
// before freeing. The address must therefore be one from NewMemoryBlock, with its header intact.
void DisposeMemoryBlock(void* block) {
  if (block == nullptr) {
    SetMemoryError(kMemWZErr);
    return;
  }
  HeapNode* node = HeapNodeByNumber(HeaderOf(block));
  if (node == nullptr || !FreeBlock(StartOf(block), *node, true)) SetMemoryError(kMemWZErr);
}

void* DisposeMemoryBlockIfAny(void* block) {
  if (block != nullptr) DisposeMemoryBlock(block);
  return nullptr;
}

int32_t GetMemoryBlockSize(const void* block) {
  if (block == nullptr) {
    SetMemoryError(kMemWZErr);
    return 0;
  }
  HeapNode* node = HeapNodeByNumber(HeaderOf(block));
  // The -1 for an unknown node falls below the prefix test, so it ends in the same error and 0 as
  // a size too small.
  int64_t size = node != nullptr ? BlockSizeInNode(StartOf(const_cast<void*>(block)), *node) : -1;
  if (size < kBlockPrefix) {
    SetMemoryError(kMemWZErr);
    return 0;
  }
  return int32_t(size - kBlockPrefix);
}

void MoveMemoryBytes(const void* source, void* destination, int32_t count) {
  // A negative count cast to size_t would become huge, so it is ignored like zero.
  if (count > 0) std::memmove(destination, source, size_t(count));
}

void CopyMemoryRange(const void* source, void* destination, int32_t count) {
  if (count > 0) std::memmove(destination, source, size_t(count));
}

void ShutdownMemory() {
  PurgeAllHeapNodes();
  HeapCompact(GetProcessHeap(), 0);
}

void FailOnMemoryError() {
  if (gMemoryError != 0) RaiseFailure(gMemoryError, 0);
}

void FailIfHandlePurged(MemoryHandle) {}
