/*
 * Collects page transfers in one shared batch and runs them in page order. A caller begins a read
 * or write batch, adds blocks until told there is no room, then runs it. Both directions share
 * gBatch, so reads and writes must not be mixed between a begin and its run. Steps such as sorting
 * and locating pages go through vm cells, so an installed replacement takes effect here too.
 */
#include "imagedata/ScratchFileBatch.h"

#include <algorithm>
#include <array>

#include "imagedata/ScratchFile.h"
#include "imagedata/TransferQueue.h"
#include "pixels/CoreSuite.h"

namespace {

struct Batch {
  std::array<ScratchBatchEntry, kBatchCapacity> entries;
  std::array<ScratchBatchEntry*, kBatchCapacity> order;
  int16_t count = 0;
  int16_t limit = 0;
};

Batch gBatch;

// Only the counters are reset and no block is unpinned, so an earlier batch must have been run
// first.
void Begin(int32_t limit) {
  gBatch.count = 0;
  gBatch.limit = int16_t(limit);
}

// False means no room is left, not that the block was refused: with a limit of 10, the tenth block
// is added and still answers false.
bool Add(VMBlockId block, bool urgent, bool write) {
  Batch& b = gBatch;
  if (b.count >= b.limit && !urgent) return false;
  // A block already in the batch gets no second entry and no second pin, since each entry is
  // unpinned once.
  for (int i = 0; i < b.count; ++i)
    if (b.entries[size_t(i)].block == block) return b.count < b.limit;
  // Urgent entries may go past the limit, never past the batch.
  if (b.count >= kBatchCapacity) return false;
  int32_t page = vm::BlockDiskPage::Call(block);
  if (page == 0 && write) page = vm::AllocatePage::Call(block);
  // A read of a block without a disk page has nothing to fetch, so it is skipped.
  if (page == 0) return b.count < b.limit;
  ScratchBatchEntry& entry = b.entries[size_t(b.count)];
  // Slots are reused between batches, so clearing removes an old stored length.
  entry = ScratchBatchEntry{};
  entry.block = block;
  entry.diskPage = page;
  int16_t reference = 0;
  uint8_t asynchronous = 0;
  vm::LocatePage::Call(page, &reference, &asynchronous, &entry.position);
  entry.fileReference = reference;
  entry.asynchronous = asynchronous;
  entry.urgent = urgent ? 1 : 0;
  ++b.count;
  vm::PinBlock::Call(block);
  return b.count < b.limit;
}

// Takes the entries out of the batch in page order, so a transfer that
// re-enters the batch code finds it empty.
int32_t TakeSorted(std::array<ScratchBatchEntry, kBatchCapacity>& taken,
                   std::array<ScratchBatchEntry*, kBatchCapacity>& order) {
  // The pointers in order refer to taken, so both arrays must belong to the caller and outlive the
  // transfers.
  const int32_t count = gBatch.count;
  taken = gBatch.entries;
  gBatch.count = 0;
  for (int32_t i = 0; i < count; ++i) order[size_t(i)] = &taken[size_t(i)];
  vm::SortBatch::Call(order.data(), count);
  return count;
}

void Run(bool write) {
  std::array<ScratchBatchEntry, kBatchCapacity> taken;
  std::array<ScratchBatchEntry*, kBatchCapacity> order;
  const int32_t count = TakeSorted(taken, order);
  if (!write)
    for (int32_t i = 0; i < count; ++i)
      order[size_t(i)]->stored = vm::GetPageStored::Call(order[size_t(i)]->diskPage);
  if (write) vm::WriteBatchEntries::Call(order.data(), count);
  else vm::ReadBatchEntries::Call(order.data(), count);
}

// Unpins the entries not yet transferred when a failure leaves the batch.
class UnpinRest {
 public:
  // If the third of five entries fails, two were passed to Done and the destructor unpins the
  // other three.
  UnpinRest(ScratchBatchEntry** entries, int32_t count) : entries_(entries), count_(count) {}
  ~UnpinRest() {
    for (; next_ < count_; ++next_) vm::UnpinBlock::Call(entries_[next_]->block);
  }
  UnpinRest(const UnpinRest&) = delete;
  UnpinRest& operator=(const UnpinRest&) = delete;
  void Done() { vm::UnpinBlock::Call(entries_[next_++]->block); }

 private:
  ScratchBatchEntry** entries_;
  int32_t count_;
  int32_t next_ = 0;
};

// An immediate transfer that fails leaves the block as it was before it.
template <class Body>
void Immediately(ScratchBatchEntry& e, bool write, Body&& body) {
  // Polled before the block is marked, so a failure raised here leaves no mark to withdraw.
  core::PollLongOperation::Call();
  if (write) vm::MarkWriting::Call(e.block, -1);
  else vm::MarkReading::Call(e.block, -1);
  try {
    body();
  } catch (...) {
    if (write) vm::MarkWriteWithdrawn::Call(e.block, e.diskPage);
    else vm::MarkReadWithdrawn::Call(e.block, e.diskPage);
    throw;
  }
}

}  // namespace

// For example, 60 buffers give 10 entries, 3 give 1 and 600 give 64.
void BeginWriteBatch(int32_t buffers) { Begin(std::clamp(buffers / 6, 1, kBatchCapacity)); }
// For example, 10 buffers give 8 entries, 40 give 20 and 200 give 64.
void BeginReadBatch(int32_t buffers) { Begin(std::clamp(buffers / 2, 8, kBatchCapacity)); }
bool AddToWriteBatch(VMBlockId block, bool urgent) { return Add(block, urgent, true); }
bool AddToReadBatch(VMBlockId block, bool urgent) { return Add(block, urgent, false); }
void RunWriteBatch() { Run(true); }
void RunReadBatch() { Run(false); }
int32_t BatchCount() { return gBatch.count; }

int CompareByPage(const ScratchBatchEntry& a, const ScratchBatchEntry& b) {
  return a.diskPage < b.diskPage ? -1 : a.diskPage > b.diskPage ? 1 : 0;
}

namespace scratch_file_detail {

void SortBatch(ScratchBatchEntry** entries, int32_t count) {
  std::stable_sort(entries, entries + count, [](const ScratchBatchEntry* a, const ScratchBatchEntry* b) {
    return vm::CompareByPage::Call(a, b) < 0;
  });
}

void WriteBatchEntries(ScratchBatchEntry** entries, int32_t count) {
  UnpinRest unpin(entries, count);
  for (int32_t i = 0; i < count; ++i) {
    ScratchBatchEntry& e = *entries[i];
    if (e.asynchronous) {
      // The entry lives in Run's local array, so its address must not be kept after Run returns.
      QueueTransfer(e, true);
    } else {
      Immediately(e, true, [&] { vm::WritePageNow::Call(&e); });
      // Recorded only once the write has returned, so a failed write leaves the page's recorded
      // length alone.
      vm::SetPageStored::Call(e.diskPage, e.stored);
      vm::MarkWritten::Call(e.block, e.diskPage);
    }
    unpin.Done();
  }
}

void ReadBatchEntries(ScratchBatchEntry** entries, int32_t count) {
  UnpinRest unpin(entries, count);
  for (int32_t i = 0; i < count; ++i) {
    ScratchBatchEntry& e = *entries[i];
    if (e.asynchronous) {
      QueueTransfer(e, false);
    } else {
      Immediately(e, false, [&] { vm::ReadPageNow::Call(&e); });
      vm::MarkRead::Call(e.block, e.diskPage);
    }
    unpin.Done();
  }
}

}  // namespace scratch_file_detail
