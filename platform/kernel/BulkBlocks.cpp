/*
 * Cuts equal cells out of 2 MB regions mapped straight from the system. One map holds a record per
 * region under its base address, and another lists, by cell size, the regions that still have
 * room. Allocation takes from the last region listed and maps a new one when none is listed;
 * freeing finds the region from the cell's address alone. Both maps change without a lock, so
 * calls on one object must not overlap.
 */
#include "platform/kernel/BulkBlocks.h"

#include <sys/mman.h>

#include <algorithm>

#include "platform/kernel/AddressPoison.h"

namespace {

constexpr size_t kCellAlignment = 64;
// With the address sanitizer, unreachable bytes after each cell, so that
// running past a block is caught as it is for malloc's blocks.
constexpr size_t kRedZone = kAddressSanitizer ? 64 : 0;

// Regions start on a multiple of their power-of-two size, so clearing the low 21 bits of a cell's
// address gives its region: 0x40234000 becomes 0x40200000.
uintptr_t BaseOf(const void* cell) { return reinterpret_cast<uintptr_t>(cell) & ~(BulkBlocks::kRegionBytes - 1); }

}  // namespace

BulkBlocks::~BulkBlocks() {
  for (auto& [base, region] : regions_) {
    ShowBytes(reinterpret_cast<void*>(base), kRegionBytes);
    munmap(reinterpret_cast<void*>(base), kRegionBytes);
  }
}

size_t BulkBlocks::CellBytesFor(size_t bytes) {
  return (bytes + kCellAlignment - 1) / kCellAlignment * kCellAlignment + kRedZone;
}

BulkBlocks::Region* BulkBlocks::RegionOf(const void* cell) {
  auto found = regions_.find(BaseOf(cell));
  return found == regions_.end() ? nullptr : &found->second;
}

const BulkBlocks::Region* BulkBlocks::RegionOf(const void* cell) const {
  auto found = regions_.find(BaseOf(cell));
  return found == regions_.end() ? nullptr : &found->second;
}

uintptr_t BulkBlocks::NewRegion(size_t cellBytes) {
  // Twice the size, then the unaligned ends go back: a region starts on a
  // 2 MB boundary, where a huge page can back it.
  void* mapped = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return 0;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t base = (start + kRegionBytes - 1) & ~(kRegionBytes - 1);
  if (base > start) munmap(mapped, base - start);
  // If start is 4 KB past a boundary, the head given back is 2 MB less 4 KB and this tail is 4 KB.
  if (start + kRegionBytes > base) munmap(reinterpret_cast<void*>(base + kRegionBytes), start + kRegionBytes - base);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(base), kRegionBytes, MADV_HUGEPAGE);
#endif
  HideBytes(reinterpret_cast<void*>(base), kRegionBytes);
  Region& region = regions_[base];
  region.cellBytes = cellBytes;
  region.capacity = uint32_t(kRegionBytes / cellBytes);
  open_[cellBytes].push_back(base);
  return base;
}

void* BulkBlocks::Allocate(size_t bytes) {
  if (!Serves(bytes)) return nullptr;
  const size_t cellBytes = CellBytesFor(bytes);
  std::vector<uintptr_t>& open = open_[cellBytes];
  const uintptr_t base = open.empty() ? NewRegion(cellBytes) : open.back();
  if (base == 0) return nullptr;
  Region& region = regions_[base];
  uint32_t index;
  if (!region.freed.empty()) {
    index = region.freed.back();
    region.freed.pop_back();
  } else {
    index = region.fresh++;
  }
  // Whether taken from the list or just mapped, this region is the last one listed, so popping the
  // back removes the right entry.
  if (region.Full()) open_[cellBytes].pop_back();
  void* cell = reinterpret_cast<void*>(base + size_t(index) * cellBytes);
  ShowBytes(cell, bytes);
  return cell;
}

void BulkBlocks::Free(void* cell) {
  Region* region = RegionOf(cell);
  if (region == nullptr) return;
  const uintptr_t base = BaseOf(cell);
  const size_t cellBytes = region->cellBytes;
  // Must be read before the cell joins the freed list, after which Full() is false.
  const bool wasFull = region->Full();
  region->freed.push_back(uint32_t((reinterpret_cast<uintptr_t>(cell) - base) / cellBytes));
  HideBytes(cell, cellBytes);
  std::vector<uintptr_t>& open = open_[cellBytes];
  if (region->Empty()) {
    // A full region is not listed, so there is nothing to erase when a region of one cell goes
    // from full to empty.
    if (!wasFull) open.erase(std::find(open.begin(), open.end(), base));
    regions_.erase(base);
    ShowBytes(reinterpret_cast<void*>(base), kRegionBytes);
    munmap(reinterpret_cast<void*>(base), kRegionBytes);
  } else if (wasFull) {
    open.push_back(base);
  }
}

size_t BulkBlocks::Capacity(const void* cell) const {
  const Region* region = RegionOf(cell);
  return region != nullptr ? region->cellBytes - kRedZone : 0;
}

void BulkBlocks::Resize(void* cell, size_t bytes) {
  const Region* region = RegionOf(cell);
  if (region == nullptr) return;
  // Hiding the whole cell first lets one path serve growing and shrinking.
  HideBytes(cell, region->cellBytes);
  ShowBytes(cell, std::min(bytes, region->cellBytes - kRedZone));
}
