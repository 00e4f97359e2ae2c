#include "platform/kernel/GlobalMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/kernel/AddressPoison.h"
#include "platform/kernel/BulkBlocks.h"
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
  bool bulk = false;  // the data lies in a bulk cell, not in a malloc block
};

// A size takes bulk cells once more blocks of it than this are alive.
constexpr int kBulkAfter = 16;

BulkBlocks& Bulk() {
  static auto* bulk = new BulkBlocks;
  return *bulk;
}

// How many blocks are alive at each size (prefix included).
std::unordered_map<SIZE_T, int>& LiveSizes() {
  static auto* sizes = new std::unordered_map<SIZE_T, int>;
  return *sizes;
}

// Sizes that take bulk cells from the first block (prefix included).
std::unordered_set<SIZE_T>& ManySizes() {
  static auto* sizes = new std::unordered_set<SIZE_T>;
  return *sizes;
}

void CountSize(SIZE_T total, int change) {
  auto& sizes = LiveSizes();
  if ((sizes[total] += change) <= 0) sizes.erase(total);
}

// Room for a block's prefix and bytes: a bulk cell when many blocks of the
// size are alive or expected, else malloc's. Null when there is no memory.
// The last large malloc block freed, kept for the next block that fits it:
// a buffer made and dropped again and again (a file's working buffer, for
// reading and then for writing) takes memory the system has already given
// instead of fresh pages, each a page fault. Smaller blocks are malloc's own
// to reuse; larger ones are not worth holding on to.
struct SpareData {
  DataPrefix* data = nullptr;
  SIZE_T total = 0;
};
constexpr SIZE_T kSpareSmallest = SIZE_T(128) << 10;
constexpr SIZE_T kSpareLargest = SIZE_T(4) << 20;

SpareData& Spare() {
  static SpareData spare;
  return spare;
}

DataPrefix* TakeSpare(SIZE_T total) {
  SpareData& spare = Spare();
  if (spare.data == nullptr || total > spare.total || total <= spare.total / 2) return nullptr;
  DataPrefix* data = std::exchange(spare.data, nullptr);
  ShowBytes(data, spare.total);
  return data;
}

void KeepOrFree(DataPrefix* data, SIZE_T total) {
  if (total < kSpareSmallest || total > kSpareLargest) {
    std::free(data);
    return;
  }
  SpareData& spare = Spare();
  if (spare.data != nullptr) {
    ShowBytes(spare.data, spare.total);
    std::free(spare.data);
  }
  HideBytes(data, total);
  spare = {data, total};
}

DataPrefix* NewData(SIZE_T total, bool& bulk) {
  auto& sizes = LiveSizes();
  auto found = sizes.find(total);
  bulk = false;
  const bool many = (found != sizes.end() && found->second >= kBulkAfter) || ManySizes().count(total) != 0;
  if (many && BulkBlocks::Serves(total)) {
    if (void* cell = Bulk().Allocate(total)) {
      bulk = true;
      return static_cast<DataPrefix*>(cell);
    }
  }
  if (DataPrefix* spare = TakeSpare(total)) return spare;
  return static_cast<DataPrefix*>(std::malloc(total));
}

// A malloc block's total is the one it was made or last resized with.
void FreeData(DataPrefix* data, bool bulk, SIZE_T total) {
  if (bulk) {
    Bulk().Free(data);
  } else {
    KeepOrFree(data, total);
  }
}

// Kept for the whole run (never destroyed), like the blocks it lists.
std::unordered_set<const GlobalBlock*>& LiveBlocks() {
  static auto* blocks = new std::unordered_set<const GlobalBlock*>;
  return *blocks;
}

bool IsLive(const GlobalBlock* block) { return LiveBlocks().count(block) != 0; }

// The live blocks by the address GlobalLock gives, so that a handle that was
// freed (or never was one) is told apart without reading memory before it.
std::unordered_map<LPCVOID, GlobalBlock*>& LiveAddresses() {
  static auto* addresses = new std::unordered_map<LPCVOID, GlobalBlock*>;
  return *addresses;
}

// The block behind an address that GlobalLock gave, or null.
GlobalBlock* BlockAt(LPCVOID address) {
  if (address == nullptr) return nullptr;
  const auto found = LiveAddresses().find(address);
  return found != LiveAddresses().end() ? found->second : nullptr;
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
  bool bulk = false;
  DataPrefix* data = block != nullptr ? NewData(sizeof(DataPrefix) + bytes, bulk) : nullptr;
  if (block == nullptr || data == nullptr) {
    delete block;
    SetLastError(8);
    return nullptr;
  }
  LiveBlocks().insert(block);
  LiveAddresses()[data + 1] = block;
  CountSize(sizeof(DataPrefix) + bytes, 1);
  data->block = block;
  block->flags = flags;
  block->size = bytes;
  block->data = data;
  block->bulk = bulk;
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
  const SIZE_T total = sizeof(DataPrefix) + bytes;
  DataPrefix* data = block->data;
  if (block->bulk) {
    // A bulk cell keeps a block that still fits it and is not much smaller,
    // and one that may not move; otherwise the block moves.
    const SIZE_T capacity = Bulk().Capacity(data);
    if (total <= capacity && (!mayMove || total > capacity / 2)) {
      Bulk().Resize(data, total);
    } else {
      bool bulk = false;
      data = NewData(total, bulk);
      if (data == nullptr) {
        SetLastError(8);
        return nullptr;
      }
      std::memcpy(data, block->data, sizeof(DataPrefix) + std::min(block->size, bytes));
      Bulk().Free(block->data);
      block->bulk = bulk;
    }
  } else {
    data = static_cast<DataPrefix*>(std::realloc(block->data, total));
    if (data == nullptr) {
      SetLastError(8);
      return nullptr;
    }
  }
  CountSize(sizeof(DataPrefix) + block->size, -1);
  CountSize(total, 1);
  if ((flags & GMEM_ZEROINIT) && bytes > block->size)
    std::memset(reinterpret_cast<char*>(data + 1) + block->size, 0, bytes - block->size);
  LiveAddresses().erase(block->data + 1);
  LiveAddresses()[data + 1] = block;
  block->data = data;
  block->size = bytes;
  return HandleOf(block);
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  GlobalBlock* block = BlockOf(memory);
  if (block == nullptr) return memory;
  LiveAddresses().erase(block->data + 1);
  FreeData(block->data, block->bulk, sizeof(DataPrefix) + block->size);
  CountSize(sizeof(DataPrefix) + block->size, -1);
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

void GlobalExpectManyBlocks(SIZE_T bytes) { ManySizes().insert(sizeof(DataPrefix) + bytes); }

// The global allocator as the modules the program loads reach it: a fixed
// block a module hands its host (which frees it) comes from here.
extern "C" {
__attribute__((visibility("default"))) void* KernelGlobalAlloc(uint32_t flags, uint32_t bytes) {
  return GlobalAlloc(UINT(flags) & (GMEM_ZEROINIT), bytes);
}
__attribute__((visibility("default"))) void* KernelGlobalFree(void* block) { return GlobalFree(block); }
}
