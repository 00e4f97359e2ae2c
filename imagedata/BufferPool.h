#pragma once
// The one pool that knows every page buffer of every page store: it keeps the
// buffers that serve blocks in least-recently-used order, frees buffers when
// memory is needed and writes changed buffers to the scratch disk in batches.
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "imagedata/PageBuffer.h"

class TVMPageStore;

class TVMBufferPool {
 public:
  TVMBufferPool();
  TVMBufferPool(const TVMBufferPool&) = delete;
  TVMBufferPool& operator=(const TVMBufferPool&) = delete;

  void AddStore(TVMPageStore* store);
  void RemoveStore(TVMPageStore* store);
  const std::vector<TVMPageStore*>& Stores() const { return stores_; }

  PageBuffer* FirstFree();
  PageBuffer* FirstInState(BufferState s);
  // Asks each store but `except`, in order, to add buffers until n are added.
  void GrowOtherStores(int32_t n, TVMPageStore* except);
  // When fewer than n buffers are free: drops cheap buffers and evicts the
  // least recently used ones (only once the scratch disk is ready).
  void EnsureFree(int32_t n);
  void EvictToFree(int32_t n);
  // Detaches every unpinned buffer that needs no I/O to give up
  // (on disk, empty, uniform not filled).
  void DropCheapBuffers();
  void EvictLeastRecentlyUsed(int32_t count);
  // Writes the buffer (it must have a disk page) in one batch with other
  // dirty buffers, least recently used first.
  void WriteBatchAround(PageBuffer& buffer);
  // One step of background work: examine changed buffers, then write dirty
  // ones a batch at a time, for at most kIdleSpan. Answers whether it did
  // something.
  bool IdleStep();
  static constexpr std::chrono::milliseconds kIdleSpan{12};

  int32_t Count(BufferState s) const { return counts_[size_t(s)]; }
  void AddToCount(BufferState s, int32_t delta) { counts_[size_t(s)] += delta; }
  // The sentinel of the use ring; its successor is the least recently used.
  PageBuffer& UseRing() { return useRing_; }
  // Counts touches: a buffer's stamp says how many touches ago it was used.
  uint64_t NextUseStamp() { return ++useClock_; }
  // The clean buffer released longest ago, when it has not been used for at
  // least an eighth as many touches as there are buffers; else none.
  PageBuffer* IdleCleanBuffer();

 private:
  bool ExamineOneChanged();
  bool WriteChangedBatch();

  std::array<int32_t, kBufferStateCount> counts_{};
  std::vector<TVMPageStore*> stores_;
  PageBuffer useRing_;
  uint64_t useClock_ = 0;
};

// The number of page buffers a memory budget allows the scratch store: about
// 39/40 of (budget - 196,608) / (page size + 64). Raises -108 when that is
// not at least one.
int32_t VMBufferEstimate(int64_t memoryBudget, int32_t pageSize);
