#pragma once
// The scratch page table: one entry per disk page (1-based) with the VM
// block that owns it and the length stored there: 0 no data, a positive raw
// byte count, or a negative compressed byte count. The page limit is the
// number of pages the VM has claimed; searches never go beyond it.
#include <cstdint>
#include <vector>

#include "imagedata/VMRoutines.h"

class ScratchPageTable {
 public:
  struct Entry {
    VMBlockId owner = 0;  // 0 = free
    int32_t stored = 0;
  };

  int32_t Size() const { return int32_t(entries_.size()); }
  int32_t Limit() const { return limit_; }
  void SetLimit(int32_t limit) { limit_ = limit; }
  // Resizes the table (new entries free), charging the budget; raises -108.
  void Resize(int32_t entries);
  void Clear();

  Entry& At(int32_t page) { return entries_[size_t(page) - 1]; }
  bool Valid(int32_t page) const { return page >= 1 && page <= Size(); }
  int32_t HighestUsedPage() const;

  // The first free page after `after`, else the first from page 1; never one
  // beyond the page limit. 0 when none.
  int32_t NextFreePage(int32_t after) const;
  // Repeats the search max(count, 1) times from `hint`; marks the last page
  // found with the owner and no data. 0 (nothing marked) when none.
  int32_t AllocateAfter(VMBlockId owner, int32_t hint, int32_t count);
  void Free(int32_t page) { At(page) = Entry{}; }

 private:
  std::vector<Entry> entries_;
  int32_t limit_ = 0;
};

// The table of the scratch files.
ScratchPageTable& ScratchPages();
