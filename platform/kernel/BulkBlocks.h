#pragma once
// Memory for blocks a program keeps many of at one size, such as the pages of
// a large picture. Cells of one size are cut from 2 MB regions that the kernel
// is asked to back with huge pages, so filling a fresh picture takes one page
// fault per 2 MB instead of one per 4 KB. The global allocator sends a size
// here once many blocks of it are alive; other blocks come from malloc.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class BulkBlocks {
 public:
  static constexpr size_t kRegionBytes = size_t(2) << 20;
  // The block sizes served.
  static constexpr size_t kSmallest = size_t(16) << 10;
  static constexpr size_t kLargest = size_t(1) << 20;

  BulkBlocks() = default;
  BulkBlocks(const BulkBlocks&) = delete;
  BulkBlocks& operator=(const BulkBlocks&) = delete;
  ~BulkBlocks();

  static bool Serves(size_t bytes) { return bytes >= kSmallest && bytes <= kLargest; }
  // A cell of at least `bytes`, aligned to 64; null when the size is not
  // served or the system has no memory for a new region.
  void* Allocate(size_t bytes);
  // Takes back a cell Allocate gave. A region left empty goes back to the
  // system.
  void Free(void* cell);
  // The bytes a cell can hold, 0 for an address that is no cell of ours.
  size_t Capacity(const void* cell) const;
  // Tells the cell's new size (at most its capacity): with the address
  // sanitizer, the bytes past it become unreachable.
  void Resize(void* cell, size_t bytes);
  size_t RegionCount() const { return regions_.size(); }

 private:
  struct Region {
    size_t cellBytes = 0;
    uint32_t capacity = 0;   // cells
    uint32_t fresh = 0;      // cells never handed out start here
    std::vector<uint32_t> freed;
    bool Full() const { return fresh == capacity && freed.empty(); }
    bool Empty() const { return uint32_t(freed.size()) == fresh; }
  };

  static size_t CellBytesFor(size_t bytes);
  Region* RegionOf(const void* cell);
  const Region* RegionOf(const void* cell) const;
  uintptr_t NewRegion(size_t cellBytes);

  std::unordered_map<uintptr_t, Region> regions_;            // by base address
  std::unordered_map<size_t, std::vector<uintptr_t>> open_;  // regions with room, by cell size
};
