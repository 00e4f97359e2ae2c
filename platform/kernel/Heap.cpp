/*
 * Builds heaps on malloc: each block has a header in front of the caller's bytes, whose owner
 * pointer and list links tie it to one heap. HeapAlloc, HeapReAlloc and HeapFree keep that list
 * and the heap's committed total in step, so that a limit can be checked before memory is taken
 * and HeapDestroy can free whatever is left. New blocks and growth also pass a replaceable filter,
 * which can refuse them as if memory had run out.
 */
#include "platform/kernel/Heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Each block sits behind a header that ties it to its heap; the header keeps
// the caller's bytes aligned to 16.
struct alignas(16) BlockHeader {
  struct PrivateHeap* owner;
  SIZE_T size;
  BlockHeader* previous;
  BlockHeader* next;
};
static_assert(sizeof(BlockHeader) % 16 == 0);

struct PrivateHeap {
  static constexpr uint32_t kMagic = 0x48454150;  // 'HEAP'
  uint32_t magic = kMagic;
  SIZE_T maximum = 0;     // 0: no limit
  SIZE_T committed = 0;   // sizes plus overheads of the live blocks
  BlockHeader* blocks = nullptr;
};

AllocationFailureFilter& Filter() {
  static AllocationFailureFilter filter;
  return filter;
}

PrivateHeap* AsHeap(HANDLE heap) {
  auto* h = static_cast<PrivateHeap*>(heap);
  return h != nullptr && h->magic == PrivateHeap::kMagic ? h : nullptr;
}

// Rounds up to a multiple of 8 and adds the overhead: 20 bytes count as 24 + 16 = 40, and an empty
// block as 16.
SIZE_T Charge(SIZE_T bytes) { return ((bytes + 7) & ~SIZE_T(7)) + kHeapBlockOverhead; }

BlockHeader* HeaderOf(LPCVOID block) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block))) - 1;
}

bool Fits(const PrivateHeap& heap, SIZE_T extra) {
  return heap.maximum == 0 || heap.committed + extra <= heap.maximum;
}

void Link(PrivateHeap& heap, BlockHeader* header) {
  header->owner = &heap;
  header->previous = nullptr;
  header->next = heap.blocks;
  if (heap.blocks != nullptr) heap.blocks->previous = header;
  heap.blocks = header;
}

void Unlink(PrivateHeap& heap, BlockHeader* header) {
  // No previous block means this one is the head, so the heap's own pointer has to move on.
  if (header->previous != nullptr) header->previous->next = header->next;
  else heap.blocks = header->next;
  if (header->next != nullptr) header->next->previous = header->previous;
}

}  // namespace

bool AllocationRefused(SIZE_T bytes) { return Filter() && Filter()(bytes); }

AllocationFailureFilter SetAllocationFailureFilter(AllocationFailureFilter filter) {
  AllocationFailureFilter previous = std::move(Filter());
  Filter() = std::move(filter);
  return previous;
}

HANDLE HeapCreate(DWORD, SIZE_T initialSize, SIZE_T maximumSize) {
  // The initial size is only checked against the maximum; no memory is set aside for it.
  if (maximumSize != 0 && initialSize > maximumSize) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return nullptr;
  }
  auto* heap = new (std::nothrow) PrivateHeap;
  if (heap == nullptr) {
    SetLastError(8);  // ERROR_NOT_ENOUGH_MEMORY
    return nullptr;
  }
  heap->maximum = maximumSize;
  return heap;
}

BOOL HeapDestroy(HANDLE handle) {
  PrivateHeap* heap = AsHeap(handle);
  // The process heap is a static object, so it must not reach the delete below.
  if (heap == nullptr || handle == GetProcessHeap()) return FALSE;
  for (BlockHeader* b = heap->blocks; b != nullptr;) {
    BlockHeader* next = b->next;
    std::free(b);
    b = next;
  }
  heap->magic = 0;
  delete heap;
  return TRUE;
}

LPVOID HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
  PrivateHeap* heap = AsHeap(handle);
  if (heap == nullptr) return nullptr;
  SIZE_T charge = Charge(bytes);
  if (!Fits(*heap, charge) || AllocationRefused(bytes)) {
    SetLastError(8);
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (header == nullptr) {
    SetLastError(8);
    return nullptr;
  }
  header->size = bytes;
  Link(*heap, header);
  heap->committed += charge;
  if (flags & HEAP_ZERO_MEMORY) std::memset(header + 1, 0, bytes);
  return header + 1;
}

LPVOID HeapReAlloc(HANDLE handle, DWORD flags, LPVOID block, SIZE_T bytes) {
  PrivateHeap* heap = AsHeap(handle);
  if (heap == nullptr || block == nullptr || HeaderOf(block)->owner != heap) return nullptr;
  BlockHeader* header = HeaderOf(block);
  SIZE_T oldSize = header->size;
  SIZE_T oldCharge = Charge(oldSize);
  SIZE_T newCharge = Charge(bytes);
  if (bytes == oldSize) return block;
  // Shrinking, and growth that keeps the same charge, such as from 17 to 24 bytes (40 each), skip
  // both the limit and the filter.
  if (newCharge > oldCharge) {
    if (!Fits(*heap, newCharge - oldCharge) || AllocationRefused(bytes)) {
      SetLastError(8);
      return nullptr;
    }
  }
  // realloc may move the header, which would leave its neighbours or the heap pointing at the old
  // place, so the block leaves the list first.
  Unlink(*heap, header);
  auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + bytes));
  if (moved == nullptr) {
    // A failed realloc leaves the old block valid, so it goes back in the list, now at the front,
    // with its size and charge unchanged.
    Link(*heap, header);
    SetLastError(8);
    return nullptr;
  }
  moved->size = bytes;
  Link(*heap, moved);
  heap->committed = heap->committed - oldCharge + newCharge;
  if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize)
    std::memset(reinterpret_cast<char*>(moved + 1) + oldSize, 0, bytes - oldSize);
  return moved + 1;
}

BOOL HeapFree(HANDLE handle, DWORD, LPVOID block) {
  PrivateHeap* heap = AsHeap(handle);
  // Freeing null succeeds whatever the heap handle is.
  if (block == nullptr) return TRUE;
  if (heap == nullptr || HeaderOf(block)->owner != heap) {
    SetLastError(87);
    return FALSE;
  }
  BlockHeader* header = HeaderOf(block);
  Unlink(*heap, header);
  SIZE_T charge = Charge(header->size);
  heap->committed -= charge;
  header->owner = nullptr;
  std::free(header);
  return TRUE;
}

SIZE_T HeapSize(HANDLE handle, DWORD, LPCVOID block) {
  PrivateHeap* heap = AsHeap(handle);
  // The answer is not 0, because a block of 0 bytes is valid.
  if (heap == nullptr || block == nullptr || HeaderOf(block)->owner != heap) return SIZE_T(-1);
  return HeaderOf(block)->size;
}

SIZE_T HeapCompact(HANDLE handle, DWORD) {
  PrivateHeap* heap = AsHeap(handle);
  if (heap == nullptr) return 0;
  if (heap->maximum == 0) return SIZE_T(0x7FFFFFFF);
  // Compared before subtracting, because SIZE_T is unsigned and would wrap. With a maximum of 1000
  // and 40 committed the answer is 1000 - 40 - 16 = 944.
  return heap->maximum > heap->committed + kHeapBlockOverhead
             ? heap->maximum - heap->committed - kHeapBlockOverhead
             : 0;
}

HANDLE GetProcessHeap() {
  static PrivateHeap processHeap;
  return &processHeap;
}
