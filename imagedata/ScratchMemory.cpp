/*
 * Keeps scratch pages in a vector and supplies the functions that the vm cells call once
 * OpenScratchMemory has installed them. Pages are numbered from 1, and 0 means no page. gLimit
 * counts the pages claimed, while the table may be longer until CompactPages trims it. Transfers
 * go in batches: one is begun, blocks are added and pinned, and running it copies the data in page
 * order and unpins them. A batch has to be run before the next is begun, because beginning one
 * drops the old entries without unpinning their blocks.
 */
#include "imagedata/ScratchMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagedata/VMRoutines.h"

namespace {

// The scratch disk is full and there is no secondary disk to spill to.
constexpr ErrorCode kScratchFullErr = ErrorCode(40526);

struct PageEntry {
  VMBlockId owner = 0;          // 0 = free
  int32_t stored = 0;           // bytes of data kept (0 = no data)
  std::vector<uint8_t> data;
};

struct BatchEntry {
  VMBlockId block;
  int32_t page;
  bool urgent;
};

std::vector<PageEntry> gPages;  // page p is gPages[p - 1]
int32_t gLimit = 0;
bool gReady = false;
int32_t gCapacity = -1;
ErrorCode gReadyError = 0;
std::vector<BatchEntry> gBatch;
int32_t gBatchLimit = 0;
ScratchMemoryCounters gCounters;

// The page must lie in 1..TableSize(); nothing is checked here. The reference goes stale when the
// table is resized.
PageEntry& Entry(int32_t page) { return gPages[size_t(page) - 1]; }
int32_t TableSize() { return int32_t(gPages.size()); }

int32_t HighestUsedPage() {
  for (int32_t p = TableSize(); p > 0; --p)
    if (Entry(p).owner != 0) return p;
  return 0;
}

// Whether the disk can hold the pages in use and `limit` pages claimed.
bool DiskHolds(int32_t limit) {
  return gCapacity < 0 || std::max(HighestUsedPage(), limit) <= gCapacity;
}

// The first free page after `after`, then from the start; never beyond the
// pages claimed.
int32_t NextFreePage(int32_t after) {
  // With `after` 3 and five pages, the search tries 4 and 5, then 1, 2 and 3, so the page `after`
  // itself comes last. The answer is 0 when none is free.
  const int32_t end = std::min(gLimit, TableSize());
  for (int32_t p = after + 1; p <= end; ++p)
    if (Entry(p).owner == 0) return p;
  for (int32_t p = 1; p <= std::min(after, end); ++p)
    if (Entry(p).owner == 0) return p;
  return 0;
}

// The last row counts without its padding: 3 rows of width 10 and stride 16 take 10 + 16 * 2 = 42
// bytes. A block without rows or width counts as one stride.
int32_t UsedSize(VMBlockId block) {
  int16_t rows = 0;
  int32_t width = 0;
  int32_t stride = 0;
  vm::BlockGeometry::Call(block, &rows, &width, &stride);
  if (rows <= 0 || width <= 0) return stride;
  return width + stride * (rows - 1);
}

// Pages claimed before the disk was ready were not held against the capacity, so the whole limit
// is tested here.
int16_t MakeScratchReady() {
  if (gReady) return 0;
  if (gReadyError != 0) return gReadyError;
  if (!DiskHolds(gLimit)) return kScratchFullErr;
  gReady = true;
  return 0;
}

bool IsScratchReady() { return gReady; }

int16_t GrowPageLimit(int32_t, int32_t count) {
  const int32_t limit = gLimit + count;
  if (gReady && !DiskHolds(limit)) return kScratchFullErr;
  if (TableSize() < limit) gPages.resize(size_t(limit));
  gLimit = limit;
  return 0;
}

// Only the claim shrinks; pages in use above the new limit keep their data until they are moved
// down or freed.
void ShrinkPageLimit(int32_t, int32_t count) { gLimit -= count; }

void TrimPageTable() {
  const int32_t t = std::max(HighestUsedPage(), gLimit);
  gPages.resize(size_t(t));
}

// Moves used pages from the end into gaps at the front until the table can shrink to the limit.
// With limit 2 and pages 1 and 4 of four in use, page 4 moves to 2 and the table is cut to two
// pages. Batch entries hold page numbers, so no batch may be pending meanwhile.
void CompactPages(int32_t, bool compact) {
  if (compact) {
    int32_t i = 1;
    int32_t j = TableSize();
    while (i < j && gLimit < j) {
      if (Entry(i).owner != 0) {
        ++i;
      } else if (Entry(j).owner == 0) {
        --j;
      } else {
        Entry(i) = std::move(Entry(j));
        Entry(j) = PageEntry{};
        // The owner finds its data by page number, so it has to learn the new one.
        vm::SetBlockDiskPage::Call(Entry(i).owner, i);
      }
    }
  }
  TrimPageTable();
}

// Takes the count-th free page after the hint: with 4 and 6 free, hint 3 and count 2 give 6. A
// count below 1 works as 1. Nothing is marked on the way, so the search can wrap back to a page it
// has passed.
int32_t AllocatePageAfter(VMBlockId owner, int32_t hint, int32_t count) {
  int32_t page = hint;
  for (int32_t k = 0; k < std::max(count, 1); ++k) page = NextFreePage(page);
  if (page != 0) {
    Entry(page).owner = owner;
    Entry(page).stored = 0;
  }
  return page;
}

int32_t AllocatePage(VMBlockId owner) { return AllocatePageAfter(owner, 0, 1); }

// Empties the entry but leaves the limit alone; the caller accounts for the claim.
void FreePage(int32_t page) { Entry(page) = PageEntry{}; }

void ClearPageData(int32_t page) {
  Entry(page).stored = 0;
  Entry(page).data.clear();
}

void SetPageStored(int32_t page, int32_t length) { Entry(page).stored = length; }
int32_t GetPageStored(int32_t page) { return Entry(page).stored; }

void BeginBatch(int32_t limit) {
  gBatch.clear();
  gBatchLimit = limit;
}

int32_t BatchCount() { return int32_t(gBatch.size()); }

// The answer tells whether there is room for another block, not whether this one was taken: with a
// limit of 1 the first block goes in and the answer is false. An urgent block goes in even beyond
// the limit.
bool AddToBatch(VMBlockId block, bool urgent, bool write) {
  if (BatchCount() >= gBatchLimit && !urgent) return false;
  // A block already listed is not added or pinned twice, so the single unpin after its transfer
  // balances.
  for (const BatchEntry& e : gBatch)
    if (e.block == block) return BatchCount() < gBatchLimit;
  int32_t page = vm::BlockDiskPage::Call(block);
  if (page == 0 && write) page = AllocatePage(block);
  // A read of a block that has no page has nothing to fetch, and a write gets here when no page is
  // free; neither is added.
  if (page == 0) return BatchCount() < gBatchLimit;
  gBatch.push_back({block, page, urgent});
  vm::PinBlock::Call(block);
  return BatchCount() < gBatchLimit;
}

void SortBatch() {
  std::stable_sort(gBatch.begin(), gBatch.end(),
                   [](const BatchEntry& a, const BatchEntry& b) { return a.page < b.page; });
}

// A sixth of the buffers, kept within 1..64: 3 buffers give 1, 60 give 10 and 600 give 64.
void BeginWriteBatch(int32_t buffers) { BeginBatch(std::clamp(buffers / 6, 1, 64)); }
bool AddToWriteBatch(VMBlockId block, bool urgent) { return AddToBatch(block, urgent, true); }

void RunWriteBatch() {
  SortBatch();
  std::vector<BatchEntry> batch;
  // gBatch is empty before any vm routine is called, so a batch begun from one of them cannot
  // disturb this loop.
  batch.swap(gBatch);
  for (const BatchEntry& e : batch) {
    vm::MarkWriting::Call(e.block, -1);
    const int32_t size = UsedSize(e.block);
    const auto* memory = static_cast<const uint8_t*>(vm::LockBlockMemory::Call(e.block));
    // Looked up after the memory is locked and used only for the copy, so a resize of the table in
    // a later call does no harm.
    PageEntry& entry = Entry(e.page);
    entry.data.assign(memory, memory + size);
    vm::UnlockBlockMemory::Call(e.block);
    SetPageStored(e.page, size);
    ++gCounters.pagesWritten;
    vm::MarkWritten::Call(e.block, e.page);
    vm::UnpinBlock::Call(e.block);
  }
}

// Half the buffers, kept within 8..64: 10 buffers give 8, 40 give 20.
void BeginReadBatch(int32_t buffers) { BeginBatch(std::clamp(buffers / 2, 8, 64)); }
bool AddToReadBatch(VMBlockId block, bool urgent) { return AddToBatch(block, urgent, false); }

void RunReadBatch() {
  SortBatch();
  std::vector<BatchEntry> batch;
  batch.swap(gBatch);
  for (const BatchEntry& e : batch) {
    vm::MarkReading::Call(e.block, -1);
    const int32_t size = UsedSize(e.block);
    auto* memory = static_cast<uint8_t*>(vm::LockBlockMemory::Call(e.block));
    const PageEntry& entry = Entry(e.page);
    // Bounded by the bytes the page really holds: a 42-byte block read from a 30-byte page keeps
    // its last 12 bytes as they were, and an empty page copies nothing.
    std::memcpy(memory, entry.data.data(), std::min<size_t>(size_t(size), entry.data.size()));
    vm::UnlockBlockMemory::Call(e.block);
    ++gCounters.pagesRead;
    vm::MarkRead::Call(e.block, e.page);
    vm::UnpinBlock::Call(e.block);
  }
}

// Every transfer has ended by the time its batch returns.
void NoTransferPending(int16_t) {}
void NoTransfersPending() {}

void SetPageOwner(VMBlockId owner, int32_t page) { Entry(page).owner = owner; }

}  // namespace

void OpenScratchMemory() {
  // Clears any earlier state first, the reservation counters included, so that they agree with the
  // page limit of 0.
  CloseScratchMemory();
  vm::MakeScratchReady::Install(&MakeScratchReady);
  vm::IsScratchReady::Install(&IsScratchReady);
  vm::GrowPageLimit::Install(&GrowPageLimit);
  vm::ShrinkPageLimit::Install(&ShrinkPageLimit);
  vm::CompactPages::Install(&CompactPages);
  vm::AllocatePageAfter::Install(&AllocatePageAfter);
  vm::AllocatePage::Install(&AllocatePage);
  vm::FreePage::Install(&FreePage);
  vm::ClearPageData::Install(&ClearPageData);
  vm::SetPageStored::Install(&SetPageStored);
  vm::GetPageStored::Install(&GetPageStored);
  vm::BeginWriteBatch::Install(&BeginWriteBatch);
  vm::AddToWriteBatch::Install(&AddToWriteBatch);
  vm::RunWriteBatch::Install(&RunWriteBatch);
  vm::CancelTransfer::Install(&NoTransferPending);
  vm::WaitTransfer::Install(&NoTransferPending);
  vm::BeginReadBatch::Install(&BeginReadBatch);
  vm::AddToReadBatch::Install(&AddToReadBatch);
  vm::RunReadBatch::Install(&RunReadBatch);
  vm::WaitTransferToo::Install(&NoTransferPending);
  vm::WaitTransferAgain::Install(&NoTransferPending);
  vm::WaitAllTransfers::Install(&NoTransfersPending);
  vm::SetPageOwner::Install(&SetPageOwner);
}

void CloseScratchMemory() {
  gPages.clear();
  gLimit = 0;
  gReady = false;
  gCapacity = -1;
  gReadyError = 0;
  gBatch.clear();
  gBatchLimit = 0;
  gCounters = {};
  ResetScratchReservation();
}

ScratchMemoryCounters& ScratchMemoryStats() { return gCounters; }
void SetScratchMemoryCapacity(int32_t pages) { gCapacity = pages; }
void SetScratchMemoryReadyError(ErrorCode error) { gReadyError = error; }
int32_t ScratchPageLimit() { return gLimit; }
// Unlike Entry, takes any page number and answers 0 outside the table.
int32_t ScratchPageOwner(int32_t page) {
  return page >= 1 && page <= TableSize() ? int32_t(Entry(page).owner) : 0;
}
