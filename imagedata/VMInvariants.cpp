/*
 * Recounts the virtual memory's books from the buffer records and the block table, and collects
 * each disagreement as a line of text instead of stopping at the first. The check climbs from one
 * store's records to its state lists, then to the pool and global totals, the use ring and last
 * the block table. Tallies made on the lower levels are what the higher ones are compared with, so
 * one bad record can show up in several messages.
 */
#include "imagedata/VMInvariants.h"

#include <array>

#include "imagedata/BlockTable.h"
#include "imagedata/BufferPool.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PageStore.h"
#include "imagedata/TransferQueue.h"

namespace {

// Where("live block count", 5, 4) gives "live block count (5 vs 4)". What the two numbers mean
// depends on the caller: some pass the kept figure first, others the recount, a state number or a
// block id.
std::string Where(const char* what, long a, long b) {
  return std::string(what) + " (" + std::to_string(a) + " vs " + std::to_string(b) + ")";
}

}  // namespace

std::vector<std::string> CheckVMInvariants(bool idle) {
  std::vector<std::string> problems;
  auto fail = [&](std::string text) { problems.push_back(std::move(text)); };
  TVMBufferPool* pool = VMBufferPool();
  // Without a pool there is nothing to compare, and the answer is the same empty list as for books
  // that agree.
  if (pool == nullptr) return problems;

  std::array<long, kBufferStateCount> poolCounts{};
  long withMemory = 0;
  long serving = 0;
  for (TVMPageStore* store : pool->Stores()) {
    std::array<long, kBufferStateCount> inState{};
    std::array<long, kBufferStateCount> unpinned{};
    long storeWithMemory = 0;
    for (PageBuffer* b = store->FirstBufferRecord(); b != store->EndBufferRecords(); ++b) {
      const int s = int(b->state);
      // The state is used as an array index below, so a value past the end must be reported and
      // skipped here. The skipped record is missing from every tally, which can bring further
      // count messages.
      if (s >= kBufferStateCount) {
        fail(Where("buffer in a list-head state", long(b - store->FirstBufferRecord()), s));
        continue;
      }
      // Two tallies are needed because a pinned buffer keeps its state but leaves the state list.
      // With 5 buffers in a state and 2 of them pinned, the store must count 5 and the list must
      // hold 3.
      ++inState[s];
      if (!b->IsPinned()) ++unpinned[s];
      if (b->store != store) fail("buffer names another store");
      const bool hasMemory = b->memoryKind != MemoryKind::kNone;
      if (hasMemory != (b->state != BufferState::kNoMemory))
        fail(Where("memory does not match the state", s, hasMemory));
      if (hasMemory) ++storeWithMemory;
      if (idle && (b->pins != 0 || b->memoryLocks != 0))
        fail(Where("buffer left pinned or locked", b->pins, b->memoryLocks));
      // Equal answers are the fault: a pinned buffer must have no list link, and an unpinned one
      // must have one.
      if (b->IsPinned() == (b->stateNext != nullptr))
        fail("pinned buffer on a state list, or unpinned one off it");
      if (b->blockId == 0) {
        if (b->state != BufferState::kFree && b->state != BufferState::kNoMemory)
          fail(Where("buffer serving no block in a block state", s, 0));
        if (b->InUseRing()) fail("buffer serving no block in the use ring");
      } else {
        ++serving;
        if (b->state == BufferState::kFree || b->state == BufferState::kNoMemory)
          fail(Where("buffer serving a block without a block state", long(b->blockId), s));
        if (!b->InUseRing()) fail(Where("buffer serving a block is not in the use ring", long(b->blockId), 0));
        // The range is tested before the lookup, so an id beyond the table is never used to fetch
        // a record.
        if (long(b->blockId) > BlockTableSize()) {
          fail(Where("buffer serves a block beyond the table", long(b->blockId), BlockTableSize()));
        } else {
          const VMBlockRecord& r = GetVMBlockRecord(b->blockId);
          if (!r.IsResident() || r.buffer != b)
            fail(Where("buffer's block does not point back at it", long(b->blockId), int(r.state)));
        }
        // A queued transfer (slot 0 and up; an immediate one has none)
        // finishes through the id it was given.
        const bool inTransfer = b->state == BufferState::kWriting || b->state == BufferState::kReading;
        if (inTransfer && b->value >= 0 && TransferSlotBlock(b->value) != b->blockId)
          fail(Where("buffer's transfer slot names another block", long(b->blockId),
                     long(TransferSlotBlock(b->value))));
      }
    }
    // Records not made yet wait for memory, on no list.
    inState[int(BufferState::kNoMemory)] += store->UnmadeRecords();
    for (int s = 0; s < kBufferStateCount; ++s) {
      long length = 0;
      PageBuffer& head = store->ListHead(BufferState(s));
      // The length bound ends the walk on a list that loops without coming back to its head. With
      // 16 records it stops at length 17.
      for (PageBuffer* b = head.stateNext; b != &head && length <= long(store->Records().size());
           b = b->stateNext) {
        if (b->stateNext->statePrev != b) fail(Where("state list badly linked", s, length));
        if (int(b->state) != s) fail(Where("buffer on the list of another state", s, int(b->state)));
        ++length;
      }
      if (store->Count(BufferState(s)) != inState[s])
        fail(Where("store count differs from the buffers in the state", s, store->Count(BufferState(s))));
      if (length != unpinned[s]) fail(Where("state list length differs", s, length));
      poolCounts[s] += inState[s];
    }
    if (store->BuffersWithMemory() != storeWithMemory)
      fail(Where("store's buffers with memory", store->BuffersWithMemory(), storeWithMemory));
    // Widening before the multiplication keeps the product from overflowing 32 bits. Ten buffers
    // of 16,384 bytes must give 163,840.
    if (store->Allocated() != int64_t(storeWithMemory) * VMPageSize())
      fail(Where("allocated bytes differ from buffers with memory", long(store->Allocated()),
                 storeWithMemory));
    withMemory += storeWithMemory;
  }
  for (int s = 0; s < kBufferStateCount; ++s)
    if (pool->Count(BufferState(s)) != poolCounts[s])
      fail(Where("pool count differs", s, pool->Count(BufferState(s))));
  if (BuffersWithMemory() != withMemory)
    fail(Where("global buffers with memory", BuffersWithMemory(), withMemory));

  long ringLength = 0;
  PageBuffer& ring = pool->UseRing();
  // One ring serves the buffers of all stores, so it is measured against the total serving blocks.
  // That total also bounds the walk should the ring loop elsewhere.
  for (PageBuffer* b = ring.useNext; b != &ring && ringLength <= serving; b = b->useNext) {
    if (b->useNext->usePrev != b) fail("use ring badly linked");
    ++ringLength;
  }
  if (ringLength != serving) fail(Where("use ring length differs from buffers serving blocks", ringLength, serving));

  long live = 0;
  // Ids start at 1, since 0 means no block.
  for (int32_t id = 1; id <= BlockTableSize(); ++id) {
    const VMBlockRecord& r = GetVMBlockRecord(VMBlockId(id));
    if (r.state == BlockState::kNotInUse) continue;
    ++live;
    if (r.IsResident()) {
      // The pass over the buffers cannot see two blocks naming one buffer. If blocks 5 and 7 both
      // point at a buffer that serves 5, only this test reports 7. A second figure of -1 means the
      // block has no buffer at all.
      if (r.buffer == nullptr || r.buffer->blockId != VMBlockId(id))
        fail(Where("resident block's buffer serves another block", id, r.buffer ? long(r.buffer->blockId) : -1));
    } else if (r.buffer != nullptr) {
      fail(Where("block that is not resident keeps a buffer", id, int(r.state)));
    }
  }
  if (live != LiveBlockCount()) fail(Where("live block count", LiveBlockCount(), live));
  return problems;
}
