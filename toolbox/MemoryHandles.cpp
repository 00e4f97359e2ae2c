// Relocatable blocks: handle records and the operations on them.
#include <algorithm>
#include <cstring>

#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Heap.h"
#include "toolbox/Memory.h"
#include "toolbox/MemoryHeaps.h"
#include "toolbox/MemoryState.h"

namespace {

constexpr SIZE_T kRecordHeapInitial = 16640;
constexpr SIZE_T kRecordHeapMaximum = 6553600;
constexpr SIZE_T kRecordChunkBytes = 16384;
constexpr int32_t kCompactThreshold = 4194304;
// Wiped both when a record is taken and when a handle is emptied; flag bits above the low four
// outlast both.
constexpr uint16_t kClearedFlagBits = 0x000F;

HANDLE gRecordHeap = nullptr;
// Free records, chained through next. Each has a null node, which is how DisposeMemoryHandle tells
// a disposed handle from a live one.
MemoryHandleRecord* gFreeRecords = nullptr;
ResourceHandleReleaser gResourceReleaser = nullptr;

// Answers the front of the free list, first carving a new chunk into records when the list is
// empty. Chunks are not given back to the record heap: ReturnRecord only relists a record. The
// heap is made without serialization, so two threads must not come through here at once.
MemoryHandleRecord* TakeRecord() {
  if (gFreeRecords == nullptr) {
    if (gRecordHeap == nullptr) {
      gRecordHeap = HeapCreate(HEAP_NO_SERIALIZE, kRecordHeapInitial, kRecordHeapMaximum);
      if (gRecordHeap == nullptr) return nullptr;
    }
    auto* chunk = static_cast<MemoryHandleRecord*>(HeapAlloc(gRecordHeap, 0, kRecordChunkBytes));
    if (chunk == nullptr) return nullptr;
    constexpr size_t count = kRecordChunkBytes / sizeof(MemoryHandleRecord);
    for (size_t i = 0; i < count; ++i) {
      chunk[i] = MemoryHandleRecord{nullptr, nullptr, 0, gFreeRecords, nullptr, 0};
      gFreeRecords = &chunk[i];
    }
  }
  MemoryHandleRecord* record = gFreeRecords;
  gFreeRecords = record->next;
  record->data = nullptr;
  record->size = 0;
  record->next = record->previous = nullptr;
  record->flags &= uint16_t(~kClearedFlagBits);
  return record;
}

void ReturnRecord(MemoryHandleRecord* record) {
  record->node = nullptr;
  record->data = nullptr;
  record->previous = nullptr;
  record->next = gFreeRecords;
  gFreeRecords = record;
}

// Takes the handle out of its node's list and frees its block (a private
// heap left without blocks goes with it). When the heap refuses, the handle
// stays as it was and false is answered.
bool ReleaseBlock(MemoryHandle handle) {
  HeapNode& node = *handle->node;
  // Unlinking has to come before the free: FreeBlock may destroy the private heap, and the node
  // record lives inside it. After success the handle's data and node still hold their old values,
  // so the caller must relink the handle or return its record.
  UnlinkHandle(handle);
  if (handle->data != nullptr && !FreeBlock(handle->data, node, true)) {
    LinkHandle(node, handle);
    return false;
  }
  return true;
}

// Drops the handle's block and leaves it empty in the large-block node's
// list. False (and the handle unchanged) when the heap refuses.
bool DropBlock(MemoryHandle handle) {
  if (!ReleaseBlock(handle)) return false;
  handle->data = nullptr;
  handle->size = 0;
  // An empty handle still needs a node that stays alive, and the large-block node is the one that
  // is not destroyed.
  LinkHandle(LargeBlockNode(), handle);
  return true;
}

// Holds a handle locked while its own resize may purge: a purge must never
// take the block that is being resized.
class HoldLocked {
 public:
  explicit HoldLocked(MemoryHandle handle) : handle_(handle), flags_(handle->flags) {
    handle_->flags |= kHandleLocked;
  }
  ~HoldLocked() {
    // Puts back only the lock bit as it was; changes made to the other flags in the meantime are
    // kept.
    handle_->flags = uint16_t((handle_->flags & ~kHandleLocked) | (flags_ & kHandleLocked));
  }
  HoldLocked(const HoldLocked&) = delete;
  HoldLocked& operator=(const HoldLocked&) = delete;

 private:
  MemoryHandle handle_;
  uint16_t flags_;
};

}  // namespace

MemoryHandle NewMemoryHandle(int32_t size) {
  ClearMemoryError();
  if (size != 0 && OnWin32s() && size >= kWin32sHandleLimit) return nullptr;
  if (size < 0) {
    SetMemoryError(kMemFullErr);
    return nullptr;
  }
  MemoryHandleRecord* record = TakeRecord();
  if (record == nullptr) {
    SetMemoryError(kMemFullErr);
    return nullptr;
  }
  if (size == 0) {
    // No block is taken for size 0, so data stays null, but the record is linked all the same: a
    // null node would make it look disposed of.
    LinkHandle(LargeBlockNode(), record);
    return record;
  }
  PlacedBlock placed = AllocateBlock(size, size);
  if (placed.address == nullptr) {
    ReturnRecord(record);
    SetMemoryError(kMemFullErr);
    return nullptr;
  }
  record->data = placed.address;
  record->size = size;
  LinkHandle(*placed.node, record);
  return record;
}

MemoryHandle NewLockedMemoryHandle(int32_t size) {
  MemoryHandle handle = NewMemoryHandle(size);
  if (handle != nullptr) handle->flags |= kHandleLocked;
  return handle;
}

void DisposeMemoryHandle(MemoryHandle handle) {
  ClearMemoryError();
  if (handle == nullptr) {
    SetMemoryError(kNilHandleErr);
    return;
  }
  // A record back on the free list (a handle disposed of before) belongs to no node.
  if (handle->node == nullptr) {
    SetMemoryError(kMemWZErr);
    return;
  }
  handle->flags &= uint16_t(~kHandleLocked);
  // The releaser runs before the block is freed and the record relisted, so the handle it receives
  // still has its contents.
  if ((handle->flags & kHandleResource) && gResourceReleaser != nullptr) gResourceReleaser(handle);
  // When the heap refuses, the record must stay off the free list, because its block is still live
  // and linked.
  if (!ReleaseBlock(handle)) {
    SetMemoryError(kMemWZErr);
    return;
  }
  ReturnRecord(handle);
}

MemoryHandle DisposeMemoryHandleIfAny(MemoryHandle handle) {
  if (handle != nullptr) DisposeMemoryHandle(handle);
  return nullptr;
}

void SetMemoryHandleSize(MemoryHandle handle, int32_t size) {
  ClearMemoryError();
  if (size >= kCompactThreshold) HeapCompact(GetProcessHeap(), 0);
  if (OnWin32s() && size > kWin32sHandleLimit) {
    SetMemoryError(kMemFullErr);
    return;
  }
  if (handle == nullptr) {
    SetMemoryError(kMemWZErr);
    return;
  }
  if (size < 0) {
    SetMemoryError(kMemFullErr);
    return;
  }
  if (size == 0) {
    if (!DropBlock(handle)) SetMemoryError(kMemWZErr);
    return;
  }
  if (handle->data == nullptr) {
    // The block is obtained before the handle is unlinked, so a failure leaves the empty handle
    // where it was. A purge during the allocation passes over it, since it has no data.
    PlacedBlock placed = AllocateBlock(size, size);
    if (placed.address == nullptr) {
      SetMemoryError(kMemFullErr);
      return;
    }
    UnlinkHandle(handle);
    handle->data = placed.address;
    handle->size = size;
    LinkHandle(*placed.node, handle);
    return;
  }
  if (size == handle->size) return;

  // Covers the fallback allocation below as well as the resize, for either may purge; the
  // destructor restores the bit on each way out.
  HoldLocked held(handle);
  void* resized = ResizeBlockInNode(handle->data, handle->size, size, *handle->node);
  if (resized != nullptr) {
    handle->data = resized;
    handle->size = size;
    return;
  }
  // The node could not resize the block, for example a private heap with 3,000 bytes left asked
  // for 5,000 more. Another node may have room, and the old block stays in place until its
  // contents are copied.
  PlacedBlock placed = AllocateBlock(size, size);
  if (placed.address == nullptr) {
    SetMemoryError(kMemFullErr);
    return;
  }
  // Growing from 5,000 to 8,000 bytes copies 5,000, and shrinking from 5,000 to 2,000 copies
  // 2,000. The added tail is zero in a private heap but not set in a global block.
  std::memcpy(placed.address, handle->data, size_t(std::min(handle->size, size)));
  ReleaseBlock(handle);
  handle->data = placed.address;
  handle->size = size;
  LinkHandle(*placed.node, handle);
}

void EmptyMemoryHandle(MemoryHandle handle) {
  ClearMemoryError();
  if (handle == nullptr) {
    SetMemoryError(kNilHandleErr);
    return;
  }
  handle->flags &= uint16_t(~kHandleLocked);
  if (!DropBlock(handle)) {
    SetMemoryError(kMemWZErr);
    return;
  }
  // Cleared only once the block is gone, so that a refusal leaves these flags alone, apart from
  // the lock bit dropped above.
  handle->flags &= uint16_t(~kClearedFlagBits);
}

void ExpectManyMemoryHandles(int32_t size) {
  // Only large blocks come from the global allocator; the private heaps
  // place the small ones.
  if (size > kLargestSmallBlock) GlobalExpectManyBlocks(SIZE_T(size));
}

int32_t GetHandleLogicalSize(MemoryHandle handle) {
  ClearMemoryError();
  if (handle == nullptr) return 0;
  // A resource handle's size includes a trailer that callers do not count. An emptied one has size
  // 0 and so gives a negative result, which CopyMemoryHandle raises to 0.
  return (handle->flags & kHandleResource) ? handle->size - kResourceTrailerBytes : handle->size;
}

namespace {
bool ChangeFlags(MemoryHandle handle, uint16_t set, uint16_t clear) {
  ClearMemoryError();
  if (handle == nullptr) {
    SetMemoryError(kMemWZErr);
    return false;
  }
  // Clearing comes after setting, so a bit named in both masks ends up clear.
  handle->flags = uint16_t((handle->flags | set) & ~clear);
  return true;
}
}  // namespace

void LockMemoryHandle(MemoryHandle handle) { ChangeFlags(handle, kHandleLocked, 0); }
void UnlockMemoryHandle(MemoryHandle handle) { ChangeFlags(handle, 0, kHandleLocked); }
// Once purgeable and unlocked, the block may be dropped by a later allocation or resize that runs
// short, leaving data null.
void MakeHandlePurgeable(MemoryHandle handle) { ChangeFlags(handle, kHandlePurgeable, 0); }

uint16_t MakeHandleUnpurgeable(MemoryHandle handle) {
  // Read before the change, so that the caller gets the whole former flag word; 0 for a null
  // handle.
  uint16_t old = handle != nullptr ? handle->flags : 0;
  ChangeFlags(handle, 0, kHandlePurgeable);
  return old;
}

bool GetMemoryHandleState(MemoryHandle handle) {
  // Changing no bits serves as the null check and the error reset; a null handle answers false.
  return ChangeFlags(handle, 0, 0) && (handle->flags & kHandleLocked) != 0;
}

void MarkHandleAsResource(MemoryHandle handle) { ChangeFlags(handle, kHandleResource, 0); }

void ClearHandleResourceFlag(MemoryHandle handle) {
  ChangeFlags(handle, 0, kHandleResource | kHandlePurgeable);
}

ResourceHandleReleaser SetResourceHandleReleaser(ResourceHandleReleaser releaser) {
  ResourceHandleReleaser previous = gResourceReleaser;
  gResourceReleaser = releaser;
  return previous;
}

// Replaces the caller's handle with the copy and does not dispose of the original, so the caller
// must hold it elsewhere. The copy has neither the resource trailer nor the flags, and a null
// handle becomes a new empty one.
ErrorCode CopyMemoryHandle(MemoryHandle& handle) {
  ClearMemoryError();
  int32_t size = GetHandleLogicalSize(handle);
  MemoryHandle copy = NewMemoryHandle(std::max(size, 0));
  if (copy == nullptr) return GetMemoryError();
  if (size > 0) std::memcpy(copy->data, handle->data, size_t(size));
  handle = copy;
  return 0;
}

void ExchangeMemoryHandles(MemoryHandle a, MemoryHandle b) {
  ClearMemoryError();
  if (a == nullptr || b == nullptr) {
    SetMemoryError(kNilHandleErr);
    return;
  }
  if (a == b) return;
  // Both come out of their lists before the swap, because UnlinkHandle finds the list through the
  // record's node. Relinking then puts each under the node that holds its new block, while the
  // handles themselves keep their identity.
  UnlinkHandle(a);
  UnlinkHandle(b);
  std::swap(a->data, b->data);
  std::swap(a->node, b->node);
  std::swap(a->size, b->size);
  std::swap(a->flags, b->flags);
  LinkHandle(*a->node, a);
  LinkHandle(*b->node, b);
}
