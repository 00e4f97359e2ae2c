#pragma once
// A page buffer: the memory of one VM page and what it currently holds for
// the block it serves. Records live in the arrays of their page store and are
// addressed by pointer; all of this is private to the virtual memory.
#include <cstdint>

#include "imagedata/VMRoutines.h"
#include "toolbox/Memory.h"

class TVMPageStore;

enum class BufferState : uint8_t {
  kFree = 0,             // has memory, serves no block
  kEmpty = 1,            // the block was never written, or was discarded
  kOnDisk = 2,           // the block's data is at the disk page, not loaded
  kUniform = 3,          // every byte equals the value; memory not filled
  kUniformFilled = 4,    // memory filled with the value
  kClean = 5,            // memory equals the disk copy
  kChanged = 6,          // written through a write lock, not yet examined
  kDirty = 7,            // changed and not uniform: must be written before reuse
  kWriting = 8,          // being written; value = transfer slot
  kReading = 9,          // being read; value = transfer slot
  kNoMemory = 10,        // a record waiting for memory
  kListHead = 11,        // sentinel of a list or of the use ring
};
inline constexpr int kBufferStateCount = 11;  // states with counts and lists

enum class MemoryKind : uint8_t { kNone = 0, kAddress = 1, kHandle = 2 };

struct PageBuffer {
  VMBlockId blockId = 0;
  int32_t diskPage = 0;
  TVMPageStore* store = nullptr;
  PageBuffer* usePrev = nullptr;    // the pool's least-recently-used ring
  PageBuffer* useNext = nullptr;
  PageBuffer* statePrev = nullptr;  // the store's list for the state (none while pinned)
  PageBuffer* stateNext = nullptr;
  void* address = nullptr;          // memory kind 1
  MemoryHandle handle = nullptr;    // memory kind 2
  int16_t value = 0;                // uniform byte, or transfer slot while in transfer
  BufferState state = BufferState::kNoMemory;
  MemoryKind memoryKind = MemoryKind::kNone;
  uint16_t memoryLocks = 0;
  uint16_t pins = 0;
  uint64_t lastUse = 0;             // the pool's use clock at the last touch

  // A new record of `store`: state 10, on the store's list 10.
  void Init(TVMPageStore* owner);
  // A list head or ring sentinel, linked to itself.
  void InitAsListHead();

  void AttachMemory(MemoryKind kind, void* memory);
  void ReleaseMemory();
  void SetState(BufferState s);
  void* Address() const;
  bool IsPinned() const { return pins != 0; }
  bool InUseRing() const { return useNext != nullptr; }

  void Pin();
  void Unpin();
  void LockMemory();
  void UnlockMemory();
  void Touch();
  void LeaveUseRing();

  void Load(VMBlockId id, bool touch);
  void Detach();
  void Examine();
  void FillUniform();
  void SetUniform(uint8_t uniformValue);
  void Discard();
  void DiscardDiskCopy();
  void MarkChanged();
  void FinishWrite();
  void CancelWrite();
  void FinishRead();
  // Answers whether the open write batch has room for more.
  bool AddToWriteBatch(bool urgent);

  // Setters of the transfer code.
  void MarkWriting(int16_t slot);
  void MarkReading(int16_t slot);
  void MarkTransferred(int32_t page);  // written or read: clean, at the page
  void MarkWriteWithdrawn(int32_t page);
  void MarkReadWithdrawn(int32_t page);

  bool IsUniform();
  uint8_t UniformValue() const { return uint8_t(value); }
  bool HoldsData() const { return state != BufferState::kEmpty; }
  bool IsReadableWithoutIO() const {
    return state != BufferState::kOnDisk && state != BufferState::kUniform &&
           state != BufferState::kReading;
  }

  // The bytes of the block's used rectangle, from its geometry.
  int32_t UsedSize() const;

  // Unlinking and appending on the list of a state (intrusive, with sentinels).
  void UnlinkFromStateList();
  void AppendToStateList(PageBuffer& head);
};

// Page buffers that have memory, over all stores.
int32_t BuffersWithMemory();
// A store that goes takes its buffers' memory with it.
void ForgetBuffersWithMemory(int32_t count);
