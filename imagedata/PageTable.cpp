/*
 * Tracks which block owns each scratch disk page and charges the table's own memory to the VM
 * budget. Pages count from 1, so 0 can mean that none was found.
 */
#include "imagedata/PageTable.h"

#include <algorithm>

#include "imagedata/MemoryBudget.h"

namespace {
constexpr int32_t kEntryBytes = 8;
}  // namespace

void ScratchPageTable::Resize(int32_t entries) {
  const int32_t old = Size();
  // Growth is charged before resizing, so a refusal leaves the table unchanged; shrinking gives
  // back afterwards.
  if (entries > old) VMAdjustReserve((entries - old) * kEntryBytes);
  entries_.resize(size_t(std::max(entries, 0)));
  if (entries < old) VMAdjustReserve((entries - old) * kEntryBytes);
}

void ScratchPageTable::Clear() {
  VMAdjustReserve(-Size() * kEntryBytes);
  entries_.clear();
  entries_.shrink_to_fit();
  limit_ = 0;
}

int32_t ScratchPageTable::HighestUsedPage() const {
  for (int32_t p = Size(); p > 0; --p)
    if (entries_[size_t(p) - 1].owner != 0) return p;
  return 0;
}

int32_t ScratchPageTable::NextFreePage(int32_t after) const {
  const int32_t end = std::min(limit_, Size());
  for (int32_t p = std::max(after, 0) + 1; p <= end; ++p)
    if (entries_[size_t(p) - 1].owner == 0) return p;
  for (int32_t p = 1; p <= end; ++p)
    if (entries_[size_t(p) - 1].owner == 0) return p;
  return 0;
}

// Passed-over pages stay free: with 4, 6 and 9 free, hint 3 and count 2 mark page 6.
int32_t ScratchPageTable::AllocateAfter(VMBlockId owner, int32_t hint, int32_t count) {
  int32_t page = hint;
  for (int32_t k = 0; k < std::max(count, 1); ++k) {
    page = NextFreePage(page);
    if (page == 0) return 0;
  }
  At(page) = Entry{owner, 0};
  return page;
}

ScratchPageTable& ScratchPages() {
  static ScratchPageTable table;
  return table;
}
