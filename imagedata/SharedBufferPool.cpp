#include "imagedata/SharedBufferPool.h"

#include <array>

#include "imagedata/TileTable.h"

namespace {

struct SharedBuffers {
  TRef<TTileTable> table;
  std::array<bool, kSharedBufferCount> busy{};
  int32_t pinned = 0;
};

// The pool's record lives as long as the program: at exit the virtual memory
// its blocks belong to may be gone already, so nothing of it is torn down
// then (a shut-down of the virtual memory drops the pool first).
SharedBuffers& gShared = *new SharedBuffers;

// The pool's blocks are scratch memory: nothing of them is ever stored.
void Layout(uint16_t, int16_t& rows, int32_t& width, int32_t& stride, void*) {
  rows = 1;
  width = 1;
  stride = 4;
}

}  // namespace

void InitSharedBufferPool() {
  gShared.busy = {};
  gShared.table = NewTileTable(kSharedBufferCount, false, false, &Layout, nullptr);
}

void DisposeSharedBufferPool() { gShared.table.Clear(); }

bool SharedBufferPoolExists() { return bool(gShared.table); }

uint8_t* AcquireSharedBuffer(int16_t& index) {
  index = -1;
  for (int16_t i = 0; i < kSharedBufferCount; ++i) {
    if (gShared.busy[size_t(i)]) continue;
    if (!gShared.table) break;
    gShared.busy[size_t(i)] = true;
    const VMBlockId id = gShared.table->Id(uint16_t(i));
    try {
      VMLoadBlock(id);
    } catch (...) {
      gShared.busy[size_t(i)] = false;
      throw;
    }
    VMBlockRecord& record = GetVMBlockRecord(id);
    record.Pin();
    record.LockMemory();
    ++gShared.pinned;
    index = i;
    return static_cast<uint8_t*>(record.Address());
  }
  RaiseFailure(kMemFullErr);
}

int16_t ReleaseSharedBuffer(int16_t& index) {
  if (!gShared.table || index < 0 || index >= kSharedBufferCount || !gShared.busy[size_t(index)])
    return index;
  VMBlockRecord& record = GetVMBlockRecord(gShared.table->Id(uint16_t(index)));
  record.UnlockMemory();
  record.Unpin();
  record.Discard();
  --gShared.pinned;
  gShared.busy[size_t(index)] = false;
  return index;
}

int32_t PinnedSharedBuffers() { return gShared.pinned; }

TSharedBufferLock::TSharedBufferLock(bool defer) {
  if (!defer) Acquire();
}

TSharedBufferLock::~TSharedBufferLock() {
  ReleaseSharedBuffer(index_);
  index_ = -1;
}

void TSharedBufferLock::Acquire() {
  if (index_ < 0) buffer_ = AcquireSharedBuffer(index_);
}
