/*
 * Supplies and takes back memory blocks from two kinds of source: private heaps for small blocks
 * and the global allocator for large ones. AllocateBlock tries the existing private heaps, then a
 * new one, and purges unlocked purgeable handles when memory runs short. Each source has a node
 * that keeps byte counts and a list of handles; callers link a handle to the node that placed its
 * block, and purging works from those lists. A node without a heap is the large-block node, and
 * the functions branch on that. Private heaps are unserialized, so their use must not overlap
 * between threads.
 */
#include "toolbox/MemoryHeaps.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Heap.h"

namespace {

HeapNode gLargeBlockNode{nullptr, 0, 0, nullptr, 0, nullptr, 0};
HeapNode* gPrivateHeaps = nullptr;  // newest first

// Node numbers for block headers: 0 is the large-block node.
std::vector<HeapNode*>& NodeTable() {
  // Allocated and not deleted, so the table stays usable while static objects are being destroyed
  // at exit.
  static auto* table = new std::vector<HeapNode*>{&gLargeBlockNode};
  return *table;
}

uint32_t TakeNodeNumber(HeapNode* node) {
  auto& table = NodeTable();
  // Slots of destroyed heaps are reused: with 1 and 3 taken and 2 empty, the next node gets 2. A
  // number is therefore good only while its node lives.
  for (uint32_t i = 1; i < table.size(); ++i) {
    if (table[i] == nullptr) {
      table[i] = node;
      return i;
    }
  }
  table.push_back(node);
  return uint32_t(table.size() - 1);
}

void DestroyPrivateHeap(HeapNode& node) {
  HeapNode** link = &gPrivateHeaps;
  while (*link != nullptr && *link != &node) link = &(*link)->next;
  if (*link != nullptr) *link = node.next;
  NodeTable()[node.number] = nullptr;
  // Copied out first, because the node must not be touched once HeapDestroy has run.
  HANDLE heap = node.heap;
  HeapDestroy(heap);  // the node record lived inside it
}

void Account(HeapNode& node, int64_t bytes) {
  // Each block is charged its size plus 16: 1,000 bytes from a fresh heap leave 261,080 - 1,016 =
  // 260,064. The largest-block estimate is then held down to that figure.
  node.freeBytes -= bytes + kPrivateHeapBlockOverhead;
  node.largestFree = std::min(node.largestFree, node.freeBytes);
  ++node.blockCount;
}

PlacedBlock AllocateLarge(int64_t bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes));
  if (memory == nullptr) {
    PurgeHeapNode(gLargeBlockNode);
    memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes));
    if (memory == nullptr) return {};
  }
  gLargeBlockNode.freeBytes += bytes;
  ++gLargeBlockNode.blockCount;
  // The block stays locked while in use, which keeps its address fixed; GlobalHandle later
  // recovers the memory handle from that address.
  return {GlobalLock(memory), &gLargeBlockNode};
}

PlacedBlock AllocateInNewHeap(int64_t bytes) {
  HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, SIZE_T(bytes + 256), SIZE_T(kPrivateHeapMaximum));
  if (heap == nullptr) return {};
  // The node is the heap's first allocation, so destroying the heap frees it too. Until the block
  // is also placed the node is neither numbered nor listed, and a failure only has to destroy the
  // heap.
  void* place = HeapAlloc(heap, 0, sizeof(HeapNode));
  if (place == nullptr) {
    HeapDestroy(heap);
    return {};
  }
  auto* node = new (place) HeapNode{heap, kPrivateHeapFreeAtStart, kPrivateHeapFreeAtStart,
                                    nullptr, 0, gPrivateHeaps, 0};
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, SIZE_T(bytes));
  if (block == nullptr) {
    HeapDestroy(heap);
    return {};
  }
  node->number = TakeNodeNumber(node);
  gPrivateHeaps = node;
  Account(*node, bytes);
  return {block, node};
}

PlacedBlock TryAllocate(int64_t bytes, int64_t choiceBytes) {
  // choiceBytes picks the source only; the amount allocated is bytes in either case.
  if (choiceBytes > kLargestSmallBlock) return AllocateLarge(bytes);
  for (HeapNode* node = gPrivateHeaps; node != nullptr; node = node->next) {
    if (!(bytes < node->freeBytes) || bytes > node->largestFree) continue;
    void* block = HeapAlloc(node->heap, HEAP_ZERO_MEMORY, SIZE_T(bytes));
    if (block == nullptr) {
      // The estimate promised room but the heap had none. Purging keeps the heap even when it
      // becomes empty, so the node and its next link stay valid for the loop.
      PurgeHeapNode(*node);
      block = HeapAlloc(node->heap, HEAP_ZERO_MEMORY, SIZE_T(bytes));
    }
    if (block != nullptr) {
      Account(*node, bytes);
      return {block, node};
    }
  }
  return AllocateInNewHeap(bytes);
}

}  // namespace

HeapNode& LargeBlockNode() { return gLargeBlockNode; }
HeapNode* FirstPrivateHeapNode() { return gPrivateHeaps; }

HeapNode* HeapNodeByNumber(uint32_t number) {
  auto& table = NodeTable();
  return number < table.size() ? table[number] : nullptr;
}

int CountPrivateHeaps() {
  int count = 0;
  for (HeapNode* node = gPrivateHeaps; node != nullptr; node = node->next) ++count;
  return count;
}

PlacedBlock AllocateBlock(int64_t bytes, int64_t choiceBytes) {
  // Handle sizes are 32-bit signed, so larger requests are turned down before any purge.
  if (bytes < 0 || bytes > INT32_MAX) return {};
  PlacedBlock placed = TryAllocate(bytes, choiceBytes);
  if (placed.address == nullptr) {
    PurgeAllHeapNodes();
    placed = TryAllocate(bytes, choiceBytes);
  }
  return placed;
}

int64_t BlockSizeInNode(const void* address, const HeapNode& node) {
  if (node.heap == nullptr) {
    HGLOBAL memory = GlobalHandle(address);
    return memory != nullptr ? int64_t(GlobalSize(memory)) : -1;
  }
  SIZE_T size = HeapSize(node.heap, 0, address);
  return size == SIZE_T(-1) ? -1 : int64_t(size);
}

bool FreeBlock(void* address, HeapNode& node, bool destroyEmptyHeap) {
  if (node.heap == nullptr) {
    HGLOBAL memory = GlobalHandle(address);
    if (memory == nullptr) return false;
    // Read while the memory still exists, since the count is adjusted only after the free
    // succeeds.
    int64_t size = int64_t(GlobalSize(memory));
    GlobalUnlock(memory);
    if (GlobalFree(memory) != nullptr) return false;
    node.freeBytes -= size;
    --node.blockCount;
    return true;
  }
  SIZE_T size = HeapSize(node.heap, 0, address);
  if (size == SIZE_T(-1) || !HeapFree(node.heap, 0, address)) return false;
  // Mirrors Account: size plus 16 comes back. The estimate rises only to the freed block's own
  // size, without counting free neighbours.
  node.freeBytes += int64_t(size) + kPrivateHeapBlockOverhead;
  node.largestFree = std::max(node.largestFree, int64_t(size));
  --node.blockCount;
  // Must stay the last use of node. A caller that passes true cannot rely on the node after
  // success.
  if (node.blockCount == 0 && destroyEmptyHeap) DestroyPrivateHeap(node);
  return true;
}

void* ResizeBlockInNode(void* address, int64_t oldSize, int64_t newSize, HeapNode& node) {
  int64_t growth = newSize - oldSize;
  if (node.heap == nullptr) {
    HGLOBAL memory = GlobalHandle(address);
    if (memory == nullptr) return nullptr;
    // Unlocked so that the global allocator may move the block; a refusal locks it again below.
    GlobalUnlock(memory);
    HGLOBAL resized = GlobalReAlloc(memory, SIZE_T(newSize), GMEM_MOVEABLE);
    if (resized == nullptr) {
      PurgeHeapNode(node);
      resized = GlobalReAlloc(memory, SIZE_T(newSize), GMEM_MOVEABLE);
    }
    if (resized == nullptr) {
      GlobalLock(memory);
      return nullptr;
    }
    node.freeBytes += growth;
    return GlobalLock(resized);
  }
  // Shrinking gives a negative growth and passes this test.
  if (growth > node.freeBytes || growth > kLargestSmallBlock) return nullptr;
  void* moved = HeapReAlloc(node.heap, HEAP_ZERO_MEMORY, address, SIZE_T(newSize));
  if (moved == nullptr) {
    PurgeHeapNode(node);
    moved = HeapReAlloc(node.heap, HEAP_ZERO_MEMORY, address, SIZE_T(newSize));
    if (moved == nullptr) return nullptr;
  }
  // No overhead is charged, as the number of blocks is unchanged. Shrinking from 1,000 to 600
  // gives growth -400: freeBytes rises by 400 and the estimate becomes at least 400.
  node.freeBytes -= growth;
  if (growth > 0) node.largestFree = std::min(node.largestFree, node.freeBytes);
  else node.largestFree = std::max(node.largestFree, -growth);
  return moved;
}

// Adds the record at the front and overwrites its links unseen, so it must not be in a list
// already.
void LinkHandle(HeapNode& node, MemoryHandleRecord* record) {
  record->node = &node;
  record->previous = nullptr;
  record->next = node.handles;
  if (node.handles != nullptr) node.handles->previous = record;
  node.handles = record;
}

// Finds the list through record->node, which must still be alive; the node pointer itself is left
// set.
void UnlinkHandle(MemoryHandleRecord* record) {
  HeapNode& node = *record->node;
  if (record->previous != nullptr) record->previous->next = record->next;
  else node.handles = record->next;
  if (record->next != nullptr) record->next->previous = record->previous;
  record->next = record->previous = nullptr;
}

void PurgeHeapNode(HeapNode& node) {
  for (MemoryHandleRecord* record = node.handles; record != nullptr;) {
    // Saved first because unlinking clears the record's links. Purged records go to the front of
    // the large-block list, so even when that list is being walked they are not met again.
    MemoryHandleRecord* next = record->next;
    if (record->data != nullptr && record->size != 0 && (record->flags & kHandlePurgeable) &&
        !(record->flags & kHandleLocked)) {
      UnlinkHandle(record);
      if (FreeBlock(record->data, node, false)) {
        record->data = nullptr;
        record->size = 0;
        LinkHandle(gLargeBlockNode, record);
      } else {
        LinkHandle(node, record);
      }
    }
    record = next;
  }
}

void PurgeAllHeapNodes() {
  PurgeHeapNode(gLargeBlockNode);
  for (HeapNode* node = gPrivateHeaps; node != nullptr; node = node->next) PurgeHeapNode(*node);
}
