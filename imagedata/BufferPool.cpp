#include "imagedata/BufferPool.h"

#include <algorithm>
#include <chrono>

#include "imagedata/BlockTable.h"
#include "imagedata/PageStore.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/TransferQueue.h"
#include "imagedata/VMHousekeeping.h"
#include "pixels/CoreSuite.h"
#include "toolbox/Failure.h"

namespace {

class PinnedBuffer {
 public:
  explicit PinnedBuffer(PageBuffer& buffer) : buffer_(buffer) { buffer_.Pin(); }
  ~PinnedBuffer() { buffer_.Unpin(); }
  PinnedBuffer(const PinnedBuffer&) = delete;
  PinnedBuffer& operator=(const PinnedBuffer&) = delete;

 private:
  PageBuffer& buffer_;
};

}  // namespace

TVMBufferPool::TVMBufferPool() { useRing_.InitAsListHead(); }

void TVMBufferPool::AddStore(TVMPageStore* store) { stores_.push_back(store); }

void TVMBufferPool::RemoveStore(TVMPageStore* store) {
  stores_.erase(std::remove(stores_.begin(), stores_.end(), store), stores_.end());
}

PageBuffer* TVMBufferPool::FirstFree() {
  for (TVMPageStore* store : stores_)
    if (PageBuffer* buffer = store->FirstFree()) return buffer;
  return nullptr;
}

PageBuffer* TVMBufferPool::FirstInState(BufferState s) {
  for (TVMPageStore* store : stores_)
    if (PageBuffer* buffer = store->FirstInState(s)) return buffer;
  return nullptr;
}

void TVMBufferPool::GrowOtherStores(int32_t n, TVMPageStore* except) {
  for (TVMPageStore* store : stores_) {
    if (n <= 0) break;
    if (store == except) continue;
    const int32_t before = store->BuffersWithMemory();
    store->Grow(n);
    n -= store->BuffersWithMemory() - before;
  }
}

void TVMBufferPool::EnsureFree(int32_t n) {
  if (Count(BufferState::kFree) < n) EvictToFree(n);
}

void TVMBufferPool::EvictToFree(int32_t n) {
  if (!vm::IsScratchReady::Call()) return;
  if (Count(BufferState::kFree) < n) DropCheapBuffers();
  if (Count(BufferState::kFree) < n) EvictLeastRecentlyUsed(n - Count(BufferState::kFree));
}

void TVMBufferPool::DropCheapBuffers() {
  if (!vm::IsScratchReady::Call()) return;
  for (BufferState s : {BufferState::kOnDisk, BufferState::kEmpty, BufferState::kUniform}) {
    for (TVMPageStore* store : stores_)
      while (PageBuffer* buffer = store->FirstInState(s)) buffer->Detach();
  }
}

void TVMBufferPool::EvictLeastRecentlyUsed(int32_t count) {
  PageBuffer* buffer = useRing_.useNext;
  while (count > 0 && buffer != &useRing_) {
    PageBuffer* next = buffer->useNext;
    buffer->FinishWrite();
    if (buffer->IsPinned()) {
      buffer = next;
      continue;
    }
    buffer->FinishRead();
    buffer->Examine();
    switch (buffer->state) {
      case BufferState::kEmpty:
      case BufferState::kOnDisk:
      case BufferState::kUniform:
      case BufferState::kUniformFilled:
      case BufferState::kClean:
        buffer->Detach();
        break;
      case BufferState::kDirty:
        // An idle clean buffer goes first: giving it up costs no write, and
        // a pass over an image larger than memory then reuses the buffers
        // it has finished with instead of writing out, one after another,
        // the changed blocks it is about to read.
        if (PageBuffer* idle = IdleCleanBuffer()) {
          idle->Detach();
          break;
        }
        // Changed data is never dropped: a block without a scratch page gets
        // one now, and a failure to get it passes to the caller.
        if (buffer->diskPage == 0) {
          // Pinned meanwhile, so that room made for the page cannot take it.
          PinnedBuffer pinned(*buffer);
          GetVMBlockRecord(buffer->blockId).EnsureDiskPage(buffer->blockId, 0);
        }
        WriteBatchAround(*buffer);
        buffer->FinishWrite();
        if (buffer->state == BufferState::kClean) buffer->Detach();
        break;
      default:
        break;
    }
    --count;
    // Getting a scratch page may itself have made room and moved buffers:
    // go on from the least recently used end when the successor went away.
    buffer = next->InUseRing() ? next : useRing_.useNext;
  }
}

PageBuffer* TVMBufferPool::IdleCleanBuffer() {
  for (TVMPageStore* store : stores_) {
    PageBuffer* clean = store->FirstInState(BufferState::kClean);
    const uint64_t idle = uint64_t(std::max(store->BuffersWithMemory() / 8, 1));
    if (clean != nullptr && useClock_ - clean->lastUse >= idle) return clean;
  }
  return nullptr;
}

void TVMBufferPool::WriteBatchAround(PageBuffer& buffer) {
  vm::BeginWriteBatch::Call(BuffersWithMemory());
  bool room = buffer.AddToWriteBatch(true);
  for (PageBuffer* other = useRing_.useNext; room && other != &useRing_;
       other = other->useNext) {
    if (other == &buffer || other->IsPinned()) continue;
    other->Examine();
    if (other->state == BufferState::kDirty) room = other->AddToWriteBatch(false);
  }
  vm::RunWriteBatch::Call();
}

bool TVMBufferPool::IdleStep() {
  // Idle passes come a timer period apart: one page a pass took half a
  // minute to write a photo back. A pass goes on until its span is used,
  // nothing is left, or a batch waits on the worker thread (the next pass
  // collects it).
  const auto until = std::chrono::steady_clock::now() + kIdleSpan;
  bool did = false;
  while (ExamineOneChanged() || WriteChangedBatch()) {
    did = true;
    if (Count(BufferState::kWriting) > 0 || std::chrono::steady_clock::now() >= until) break;
  }
  return did;
}

bool TVMBufferPool::ExamineOneChanged() {
  PageBuffer* buffer = FirstInState(BufferState::kChanged);
  if (buffer == nullptr) return false;
  buffer->Examine();
  return true;
}

bool TVMBufferPool::WriteChangedBatch() {
  if (!vm::IsScratchReady::Call()) return false;
  if (Count(BufferState::kWriting) > 0) {
    // A write under way is collected here once it is done, not only when
    // something waits for pages: otherwise its buffer stays 'writing' and
    // the idle pass never runs out of work. Without a worker thread the
    // queued write is performed here.
    DrainStoppedWorker();
    ProcessFinished();
    if (Count(BufferState::kWriting) > 0) {
      if (auto hook = core::DefaultEntryHook::Current()) hook();
      return true;
    }
  }
  if (Count(BufferState::kDirty) == 0 || VMWriteBackHeld()) return false;
  // Only buffers with a scratch page can be written here; one without waits
  // for eviction, which gives it a page. As many as a batch holds go at once,
  // in page order.
  bool added = false, room = true;
  for (PageBuffer* b = useRing_.useNext; room && b != &useRing_; b = b->useNext) {
    if (b->state != BufferState::kDirty || b->IsPinned() || b->diskPage == 0) continue;
    if (!added) vm::BeginWriteBatch::Call(BuffersWithMemory());
    added = true;
    room = b->AddToWriteBatch(false);
  }
  if (!added) return false;
  vm::RunWriteBatch::Call();
  return true;
}

int32_t VMBufferEstimate(int64_t memoryBudget, int32_t pageSize) {
  const int64_t n = (memoryBudget - 196608) / (int64_t(pageSize) + 64);
  if (n <= 0) RaiseFailure(kMemFullErr);
  return int32_t(n - n / 40);
}
