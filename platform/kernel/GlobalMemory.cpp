#include "platform/kernel/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "platform/kernel/Heap.h"

namespace {

struct GlobalBlock;

// The bytes of a block sit behind a prefix that points back to the block.
struct alignas(16) DataPrefix {
  GlobalBlock* block;
};

struct GlobalBlock {
  UINT flags = 0;
  SIZE_T size = 0;
  DWORD locks = 0;
  DataPrefix* data = nullptr;
};

// Kept for the whole run (never destroyed), like the blocks it lists.
std::unordered_set<const GlobalBlock*>& LiveBlocks() {
  static auto* blocks = new std::unordered_set<const GlobalBlock*>;
  return *blocks;
}

bool IsLive(const GlobalBlock* block) { return LiveBlocks().count(block) != 0; }

// The block behind an address that GlobalLock gave, or null.
GlobalBlock* BlockAt(LPCVOID address) {
  if (address == nullptr) return nullptr;
  GlobalBlock* block = (static_cast<const DataPrefix*>(address) - 1)->block;
  return IsLive(block) && block->data + 1 == address ? block : nullptr;
}

// A moveable block's handle is the block record; a fixed block's its address.
GlobalBlock* BlockOf(HGLOBAL memory) {
  auto* asBlock = static_cast<GlobalBlock*>(memory);
  if (memory == nullptr) return nullptr;
  if (IsLive(asBlock)) return asBlock;
  GlobalBlock* block = BlockAt(memory);
  return block != nullptr && !(block->flags & GMEM_MOVEABLE) ? block : nullptr;
}

HGLOBAL HandleOf(GlobalBlock* block) {
  return (block->flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(block)
                                        : static_cast<HGLOBAL>(block->data + 1);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (AllocationRefused(bytes)) {
    SetLastError(8);
    return nullptr;
  }
  auto* block = new (std::nothrow) GlobalBlock;
  auto* data = static_cast<DataPrefix*>(std::malloc(sizeof(DataPrefix) + bytes));
  if (block == nullptr || data == nullptr) {
    delete block;
    std::free(data);
    SetLastError(8);
    return nullptr;
  }
  LiveBlocks().insert(block);
  data->block = block;
  block->flags = flags;
  block->size = bytes;
  block->data = data;
  if (flags & GMEM_ZEROINIT) std::memset(data + 1, 0, bytes);
  return HandleOf(block);
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
  GlobalBlock* block = BlockOf(memory);
  if (block == nullptr) return nullptr;
  if (bytes > block->size && AllocationRefused(bytes)) {
    SetLastError(8);
    return nullptr;
  }
  // A fixed block, or a locked one asked not to move, may not change address.
  bool mayMove = (block->flags & GMEM_MOVEABLE) || (flags & GMEM_MOVEABLE);
  if (!mayMove && bytes > block->size) {
    SetLastError(8);
    return nullptr;
  }
  auto* data = static_cast<DataPrefix*>(std::realloc(block->data, sizeof(DataPrefix) + bytes));
  if (data == nullptr) {
    SetLastError(8);
    return nullptr;
  }
  if ((flags & GMEM_ZEROINIT) && bytes > block->size)
    std::memset(reinterpret_cast<char*>(data + 1) + block->size, 0, bytes - block->size);
  block->data = data;
  block->size = bytes;
  return HandleOf(block);
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  GlobalBlock* block = BlockOf(memory);
  if (block == nullptr) return memory;
  std::free(block->data);
  LiveBlocks().erase(block);
  delete block;
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL memory) {
  GlobalBlock* block = BlockOf(memory);
  if (block == nullptr) return nullptr;
  if (block->flags & GMEM_MOVEABLE) ++block->locks;
  return block->data + 1;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  GlobalBlock* block = BlockOf(memory);
  if (block == nullptr || block->locks == 0) return FALSE;
  return --block->locks != 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  GlobalBlock* block = BlockOf(memory);
  return block != nullptr ? block->size : 0;
}

HGLOBAL GlobalHandle(LPCVOID address) {
  GlobalBlock* block = BlockAt(address);
  return block != nullptr ? HandleOf(block) : nullptr;
}
