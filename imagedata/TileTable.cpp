/*
 * Manages the block ids behind a plane or buffer, applies whole-table operations to them, keeps
 * the list of blocks to read ahead and picks tile shapes. Changing the count charges the id array
 * to the budget and takes ids from, or returns them to, a shared count of spares. Content
 * operations treat three kinds of block differently: empty ones are skipped, uniform ones change
 * only their value, and the others are brought into memory. The read-ahead list is filled by
 * NoteUse and must be pinned, added to an open batch and unpinned in that order.
 */
#include "imagedata/TileTable.h"

#include <algorithm>
#include <array>

#include "imagedata/BlockAccess.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/VMHousekeeping.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/PixelServices.h"
#include "toolbox/Failure.h"

namespace {

// Entries below `pinned` are pinned; those from `pinned` up to `count` are still waiting.
struct RecentBlocks {
  int16_t count = 0;
  int16_t pinned = 0;
  std::array<VMBlockId, kRecentBlockCapacity> ids{};
};
RecentBlocks gRecent;

bool LongOperationOpen() {
  const auto& services = PixelServices();
  return services.isLongOperationOpen && services.isLongOperationOpen();
}

void PollIfLongOperation() {
  if (LongOperationOpen()) core::PollLongOperation::Call();
}

// The last row counts only its used bytes: 3 rows of width 10 at stride 16 take 10 + 32 = 42.
// Without rows or width, one stride is used.
int32_t UsedSize(int16_t rows, int32_t width, int32_t stride) {
  return rows > 0 && width > 0 ? width + stride * (rows - 1) : stride;
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and sizing

TTileTable::TTileTable(bool singleBlock, TileGeometryCallback callback, void* userData)
    : singleBlock_(singleBlock), callback_(callback), userData_(userData) {}

TTileTable::~TTileTable() {
  // A destructor must not let a failure out. ResizeIds then gives back the id array's charge if
  // SetCount stopped early.
  IgnoreFailure([&] { SetCount(0); });
  ResizeIds(0);
}

void TTileTable::ResizeIds(uint16_t n) {
  const int32_t delta = (int32_t(n) - int32_t(ids_.size())) * int32_t(sizeof(VMBlockId));
  // Growth is charged before the array changes, so a refused charge leaves the table as it was.
  // Shrinking frees the memory first and then returns the charge.
  if (delta > 0) VMAdjustReserve(delta);
  ids_.resize(n, 0);
  if (delta < 0) {
    ids_.shrink_to_fit();
    IgnoreFailure([&] { VMAdjustReserve(delta); });
  }
}

void TTileTable::SetCount(uint16_t n) {
  if (n > count_) Grow(n);
  else if (n < count_) Shrink(n);
}

void TTileTable::Grow(uint16_t n) {
  const uint16_t old = count_;
  ResizeIds(n);
  try {
    const int32_t needed = n - old;
    int32_t& spare = SpareBlockIds();
    // Only the shortfall is reserved: 10 new blocks with 4 spares ask for 6.
    if (spare < needed) {
      ReserveBlockIds(needed - spare);
      spare = needed;
    }
  } catch (...) {
    ResizeIds(old);
    throw;
  }
  growing_ = true;
  try {
    for (uint16_t i = old; i < n; ++i) {
      PollIfLongOperation();
      int32_t& spare = SpareBlockIds();
      // Checked on each turn, so the loop still holds if spares were used up since the reserve
      // above.
      if (spare < 1) {
        ReserveBlockIds(1);
        spare = 1;
      }
      ids_[i] = NewBlockId(this, i);
      --spare;
      // The count advances with each id, so after a failure Shrink(old) disposes exactly the
      // blocks made so far.
      count_ = uint16_t(i + 1);
    }
    vm::FlushScratch::Call();
  } catch (...) {
    growing_ = false;
    Shrink(old);
    throw;
  }
  growing_ = false;
}

void TTileTable::Shrink(uint16_t n) {
  // The recent list may name blocks that are about to go.
  EmptyRecentBlocks();
  // The index is signed so that shrinking to 0 can end at -1.
  for (int32_t i = int32_t(count_) - 1; i >= int32_t(n); --i) {
    VMBlockId& id = ids_[size_t(i)];
    if (id != 0) {
      if (VMCleanUpEnabled()) DisposeBlockId(id);
      ++SpareBlockIds();
    }
    id = 0;
  }
  count_ = n;
  ResizeIds(n);
  RequestSpareIdRelease();
}

TRef<TTileTable> NewTileTable(uint16_t count, bool singleBlock, bool reservePages,
                              TileGeometryCallback callback, void* userData) {
  TRef<TTileTable> table(new TTileTable(singleBlock, callback, userData));
  try {
    table->SetCount(count);
    if (reservePages) {
      table->AssignDiskPages();
      table->MakeAllResidentWithoutDisk();
    }
  } catch (...) {
    // Dropping the table first gives back its ids before the clean-up is requested.
    table.Clear();
    RequestVMCleanUp();
    throw;
  }
  return table;
}

// ---------------------------------------------------------------------------
// Blocks

void TTileTable::Geometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride) {
  // Zeroed first, so a table without a callback reports an empty geometry.
  rows = 0;
  width = stride = 0;
  if (callback_ != nullptr) callback_(index, rows, width, stride, userData_);
}

void TTileTable::SetBlockId(uint16_t index, VMBlockId id) {
  // The recent list holds ids rather than indexes, so replacing one could leave it stale.
  EmptyRecentBlocks();
  ids_[index] = id;
}

void TTileTable::NoteUse(uint16_t index) {
  PollIfLongOperation();
  VMBlockRecord& record = Block(index);
  // Blocks not in memory are not touched, but they are still pushed below so that the next lock
  // batch can load them.
  if (record.IsResidentAndReadable() || record.IsBeingRead()) record.Touch();
  PushRecentBlock(Id(index));
}

void TTileTable::DiscardAll() {
  for (uint16_t i = 0; i < count_; ++i) GetVMBlockRecord(ids_[i]).Discard();
}

void TTileTable::SetAllUniform(uint8_t value) {
  for (uint16_t i = 0; i < count_; ++i) GetVMBlockRecord(ids_[i]).SetUniform(value);
}

void TTileTable::FillEmpty(uint8_t value) {
  for (uint16_t i = 0; i < count_; ++i) {
    VMBlockRecord& record = GetVMBlockRecord(ids_[i]);
    if (!record.HoldsData()) record.SetUniform(value);
  }
}

void TTileTable::ReleaseDiskPagesOfEmpty() {
  for (uint16_t i = 0; i < count_; ++i) GetVMBlockRecord(ids_[i]).ReleaseDiskPage();
}

void TTileTable::MakeAllResidentWithoutDisk() {
  for (uint16_t i = 0; i < count_; ++i) GetVMBlockRecord(ids_[i]).MakeResidentWithoutDisk(ids_[i]);
}

void TTileTable::AssignDiskPages() {
  // The first pass counts blocks with neither memory nor a page, so that their pages are reserved
  // in one request. The second hands each block its predecessor's page as the place to follow.
  int32_t unlinked = 0;
  for (uint16_t i = 0; i < count_; ++i) {
    const VMBlockRecord& record = GetVMBlockRecord(ids_[i]);
    if (!record.IsResident() && record.diskPage == 0) ++unlinked;
  }
  ReserveScratchPages(unlinked);
  int32_t previous = 0;
  for (uint16_t i = 0; i < count_; ++i)
    previous = GetVMBlockRecord(ids_[i]).EnsureDiskPage(ids_[i], previous);
}

void TTileTable::ApplyTable(const uint8_t table[256]) {
  // Set once; the MapBytes calls in the loop rely on it.
  memo::SetLookupTable::Call(table);
  for (uint16_t i = 0; i < count_; ++i) {
    VMBlockRecord& record = GetVMBlockRecord(ids_[i]);
    if (!record.HoldsData()) continue;
    if (record.IsUniform()) {
      record.SetUniform(table[record.UniformValue()]);
      continue;
    }
    int16_t rows = 0;
    int32_t width = 0, stride = 0;
    Geometry(i, rows, width, stride);
    TBlockMemory memory(ids_[i], true);
    // The range covers the gaps between rows as well, but nothing after the last row's used bytes.
    memo::MapBytes::Call(memory.Address(), memory.Address(), UsedSize(rows, width, stride));
  }
}

void TTileTable::Invert() {
  for (uint16_t i = 0; i < count_; ++i) {
    VMBlockRecord& record = GetVMBlockRecord(ids_[i]);
    if (!record.HoldsData()) continue;
    if (record.IsUniform()) {
      // ~ works on int, so the cast is needed to get back to a byte: 0x0F becomes 0xF0.
      record.SetUniform(uint8_t(~record.UniformValue()));
      continue;
    }
    int16_t rows = 0;
    int32_t width = 0, stride = 0;
    Geometry(i, rows, width, stride);
    TBlockMemory memory(ids_[i], true);
    memo::InvertBytes::Call(memory.Address(), UsedSize(rows, width, stride));
  }
}

void TTileTable::CopyBlockFrom(TTileTable& source, uint16_t index, bool invert) {
  const uint16_t from = source.singleBlock_ ? 0 : index;
  const VMBlockId target = ids_[index];
  // The target is emptied before the source is looked at, so the two must be different blocks. An
  // empty source thereby leaves an empty target.
  GetVMBlockRecord(target).Discard();
  VMBlockRecord& original = GetVMBlockRecord(source.ids_[from]);
  if (!original.HoldsData()) return;
  if (original.IsUniform()) {
    const uint8_t value = original.UniformValue();
    GetVMBlockRecord(target).SetUniform(invert ? uint8_t(~value) : value);
    return;
  }
  int16_t rows = 0;
  int32_t width = 0, stride = 0;
  // The size comes from this table's geometry, so the source block must have the same layout.
  Geometry(index, rows, width, stride);
  const int32_t size = UsedSize(rows, width, stride);
  TBlockMemory in(source.ids_[from], false);
  TBlockMemory out(target, true);
  memo::CopyBytes::Call(in.Address(), out.Address(), size);
  if (invert) memo::InvertBytes::Call(out.Address(), size);
}

void TTileTable::CopyAllFrom(TTileTable& source, bool invert) {
  DiscardAll();
  for (uint16_t i = 0; i < count_; ++i) CopyBlockFrom(source, i, invert);
}

// ---------------------------------------------------------------------------
// Recently used blocks

void EmptyRecentBlocks() {
  // Resets the counts without unpinning anything; pinned blocks have to go through
  // UnpinRecentBlocks.
  gRecent.count = 0;
  gRecent.pinned = 0;
}

int RecentBlockCount() { return gRecent.count; }
int PinnedRecentBlockCount() { return gRecent.pinned; }

void PushRecentBlock(VMBlockId id) {
  // Duplicates are not filtered: a block listed twice is pinned twice and later unpinned twice.
  if (gRecent.count >= kRecentBlockCapacity) return;
  gRecent.ids[size_t(gRecent.count++)] = id;
}

void PinRecentBlocks() {
  RecentBlocks& r = gRecent;
  for (int i = r.pinned; i < r.count; ++i) {
    VMBlockRecord& record = GetVMBlockRecord(r.ids[size_t(i)]);
    if (!record.IsResident()) continue;
    // Gathers the blocks in memory at the front, so they are pinned before any load needs a
    // buffer. With A, B, C listed and only C in memory, the list becomes C, B, A, and B and A are
    // loaded next.
    std::swap(r.ids[size_t(i)], r.ids[size_t(r.pinned)]);
    record.Pin();
    ++r.pinned;
  }
  while (r.pinned < r.count) {
    const VMBlockId id = r.ids[size_t(r.pinned)];
    // Read-ahead is optional, so running out of buffers ends it without a failure.
    if (!MakeResidentIfPossible(id)) break;
    GetVMBlockRecord(id).Pin();
    ++r.pinned;
  }
}

void AddPinnedToReadBatch() {
  for (int i = 0; i < gRecent.pinned; ++i)
    if (!AddBlockToReadBatch(gRecent.ids[size_t(i)], false)) break;
}

void UnpinRecentBlocks() {
  RecentBlocks& r = gRecent;
  for (int i = 0; i < r.pinned; ++i) {
    VMBlockRecord& record = GetVMBlockRecord(r.ids[size_t(i)]);
    if (record.IsResident()) record.Unpin();
  }
  for (int i = r.pinned - 1; i >= 0; --i) {
    VMBlockRecord& record = GetVMBlockRecord(r.ids[size_t(i)]);
    if (record.IsResident()) record.Touch();
  }
  // Also drops the listed blocks that never got a buffer.
  EmptyRecentBlocks();
}

// ---------------------------------------------------------------------------
// Tile shape

TileShape TileGeometry(int32_t height, int32_t width, int16_t depth, int32_t pageBytes) {
  const int64_t perPage = int64_t(pageBytes) * 8 / std::max<int16_t>(depth, 1);
  int32_t low = 0;
  int32_t high = 0x4000;
  while (low < high) {  // the largest side whose square fits in a page
    // Rounds up, because with high = low + 1 a rounded-down middle would equal low and the loop
    // would not end.
    const int32_t mid = (low + high + 1) / 2;
    if (int64_t(mid) * mid <= perPage) low = mid;
    else high = mid - 1;
  }
  const int32_t side = std::max(low, 1);
  // The width is split into the nearest whole number of tiles. For 65536-byte pages at depth 8 the
  // side is 256, so width 1000 gives 1128 / 256 = 4 tiles of 250 bytes, aligned to 252 when the
  // alignment is 4.
  const int64_t across = std::max<int64_t>((int64_t(width) + side / 2) / side, 1);
  const int64_t bits = (int64_t(width) * depth + across - 1) / across;
  int64_t rowBytes = (bits + 7) / 8;
  PropertyValue alignment = 4;
  if (!core::QueryEngineProperty::Call(FourCC("8RUZ"), FourCC("mema"), &alignment) ||
      alignment <= 0)
    alignment = 4;
  rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
  // Caps the row at the largest multiple of a power-of-two alignment below 512: 508 for 4, 496 for
  // 16. An alignment of 512 gives 0, which the next line raises to 1 to keep the division by
  // rowBytes valid.
  rowBytes = std::min<int64_t>(rowBytes, (-alignment) & 0x1FF);
  rowBytes = std::max<int64_t>(rowBytes, 1);
  TileShape shape;
  shape.rowBytes = int16_t(rowBytes);
  // Alignment can make a row wider than the plane: width 10 at depth 8 with alignment 4 has 12
  // bytes but 10 columns.
  shape.columns = int16_t(std::min<int64_t>(rowBytes * 8 / std::max<int16_t>(depth, 1), width));
  // As many rows as fit in the page, 65536 / 252 = 260 in the example above, limited by the height
  // and by what int16_t holds.
  shape.rows = int16_t(std::min<int64_t>(pageBytes / rowBytes,
                                         std::min<int64_t>(height, 32767)));
  return shape;
}
