// Bulk cells: regions of one cell size, reuse and return of regions, and the
// global allocator moving a size many blocks share into them, and the large
// block it keeps for reuse.
#include "platform/kernel/BulkBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/kernel/GlobalMemory.h"

namespace {

TEST(BulkBlocks, CellsOfOneSizeFillAlignedRegionsThatGoBackWhenEmpty) {
  BulkBlocks bulk;
  EXPECT_EQ(bulk.Allocate(BulkBlocks::kSmallest - 1), nullptr);
  EXPECT_EQ(bulk.Allocate(BulkBlocks::kLargest + 1), nullptr);

  constexpr size_t kBytes = 65552;
  std::vector<uint8_t*> cells;
  std::set<uintptr_t> regions;
  // More cells than one region holds.
  for (int i = 0; i < 70; ++i) {
    auto* cell = static_cast<uint8_t*>(bulk.Allocate(kBytes));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 64, 0u);
    EXPECT_GE(bulk.Capacity(cell), kBytes);
    std::memset(cell, i, kBytes);
    cells.push_back(cell);
    regions.insert(reinterpret_cast<uintptr_t>(cell) & ~(BulkBlocks::kRegionBytes - 1));
  }
  EXPECT_EQ(bulk.RegionCount(), regions.size());
  EXPECT_GE(regions.size(), 3u);
  for (uintptr_t base : regions) EXPECT_EQ(base % BulkBlocks::kRegionBytes, 0u);
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i][0], uint8_t(i));
    EXPECT_EQ(cells[i][kBytes - 1], uint8_t(i));
  }
  // Another size gets its own region; an address outside is no cell.
  void* other = bulk.Allocate(100000);
  EXPECT_EQ(bulk.RegionCount(), regions.size() + 1);
  int local = 0;
  EXPECT_EQ(bulk.Capacity(&local), 0u);

  // A freed cell is handed out again before a fresh one.
  uint8_t* freed = cells[5];
  bulk.Free(freed);
  EXPECT_EQ(bulk.Allocate(kBytes), freed);
  for (uint8_t* cell : cells) bulk.Free(cell);
  EXPECT_EQ(bulk.RegionCount(), 1u);
  bulk.Free(other);
  EXPECT_EQ(bulk.RegionCount(), 0u);
}

TEST(BulkBlocks, GlobalBlocksOfACommonSizeKeepTheirBytesThroughResizes) {
  constexpr SIZE_T kBytes = 65536;
  std::vector<HGLOBAL> blocks;
  for (int i = 0; i < 40; ++i) {
    HGLOBAL memory = GlobalAlloc(i % 2 == 0 ? GMEM_MOVEABLE : GMEM_FIXED, kBytes);
    ASSERT_NE(memory, nullptr);
    auto* p = static_cast<uint8_t*>(GlobalLock(memory));
    std::memset(p, i + 1, kBytes);
    EXPECT_EQ(GlobalHandle(p), memory);
    GlobalUnlock(memory);
    blocks.push_back(memory);
  }
  // A block freed and taken again with GMEM_ZEROINIT is zero, whatever the
  // cell held before.
  ASSERT_EQ(GlobalFree(blocks[30]), nullptr);
  blocks[30] = GlobalAlloc(GHND, kBytes);
  auto* zeroed = static_cast<uint8_t*>(GlobalLock(blocks[30]));
  EXPECT_EQ(zeroed[0], 0);
  EXPECT_EQ(zeroed[kBytes - 1], 0);
  std::memset(zeroed, 31, kBytes);
  GlobalUnlock(blocks[30]);

  // Growing moves a moveable block; a fixed one shrinks where it stands;
  // a moveable one shrunk far moves out of its cell. Every byte stays.
  ASSERT_NE(GlobalReAlloc(blocks[20], 3 * kBytes, GMEM_ZEROINIT), nullptr);
  auto* grown = static_cast<uint8_t*>(GlobalLock(blocks[20]));
  EXPECT_EQ(grown[kBytes - 1], 21);
  EXPECT_EQ(grown[kBytes], 0);
  EXPECT_EQ(grown[3 * kBytes - 1], 0);
  EXPECT_EQ(GlobalHandle(grown), blocks[20]);
  GlobalUnlock(blocks[20]);
  EXPECT_EQ(GlobalReAlloc(blocks[21], kBytes - 100, 0), blocks[21]);
  EXPECT_EQ(GlobalSize(blocks[21]), kBytes - 100);
  EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(blocks[21]))[kBytes - 101], 22);
  ASSERT_NE(GlobalReAlloc(blocks[22], 100, 0), nullptr);
  auto* shrunk = static_cast<uint8_t*>(GlobalLock(blocks[22]));
  EXPECT_EQ(shrunk[99], 23);
  EXPECT_EQ(GlobalHandle(shrunk), blocks[22]);
  GlobalUnlock(blocks[22]);

  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i == 20 || i == 21 || i == 22) continue;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(blocks[i]));
    EXPECT_EQ(p[0], uint8_t(i + 1)) << i;
    EXPECT_EQ(p[kBytes - 1], uint8_t(i + 1)) << i;
    GlobalUnlock(blocks[i]);
  }
  for (HGLOBAL memory : blocks) EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(BulkBlocks, AnExpectedSizeTakesCellsFromItsFirstBlock) {
  // A size no other test uses, so its region starts with this block.
  constexpr SIZE_T kBytes = 300000;
  GlobalExpectManyBlocks(kBytes);
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, kBytes);
  HGLOBAL second = GlobalAlloc(GMEM_FIXED, kBytes);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The first cell of a fresh region: its bytes start past the block's
  // prefix at the region's start; the second cell follows in that region.
  const auto at = reinterpret_cast<uintptr_t>(GlobalLock(first));
  const auto next = reinterpret_cast<uintptr_t>(GlobalLock(second));
  EXPECT_EQ(at % BulkBlocks::kRegionBytes, 16u);
  EXPECT_EQ(next / BulkBlocks::kRegionBytes, at / BulkBlocks::kRegionBytes);
  std::memset(reinterpret_cast<void*>(at), 1, kBytes);
  std::memset(reinterpret_cast<void*>(next), 2, kBytes);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(at)[kBytes - 1], 1);
  GlobalUnlock(first);
  EXPECT_EQ(GlobalFree(first), nullptr);
  EXPECT_EQ(GlobalFree(second), nullptr);
}

TEST(BulkBlocks, ALargeBlockFreedServesTheNextThatFitsIt) {
  // Above what bulk cells serve, below what is kept.
  constexpr SIZE_T kBytes = 1500000;
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, kBytes);
  ASSERT_NE(first, nullptr);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(first));
  std::memset(bytes, 7, kBytes);
  GlobalUnlock(first);
  ASSERT_EQ(GlobalFree(first), nullptr);
  // A block a little smaller takes the same memory, zeroed when asked.
  HGLOBAL second = GlobalAlloc(GHND, kBytes - 5000);
  ASSERT_NE(second, nullptr);
  auto* reused = static_cast<uint8_t*>(GlobalLock(second));
  EXPECT_EQ(reused, bytes);
  EXPECT_EQ(reused[0], 0);
  EXPECT_EQ(reused[kBytes - 5001], 0);
  // Growing it past the kept size keeps its bytes.
  std::memset(reused, 9, kBytes - 5000);
  GlobalUnlock(second);
  ASSERT_NE(GlobalReAlloc(second, 2 * kBytes, GMEM_MOVEABLE), nullptr);
  auto* grown = static_cast<uint8_t*>(GlobalLock(second));
  EXPECT_EQ(grown[kBytes - 5001], 9);
  GlobalUnlock(second);
  ASSERT_EQ(GlobalFree(second), nullptr);
  // One far smaller is not given a large block.
  HGLOBAL small = GlobalAlloc(GMEM_FIXED, 200000);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(static_cast<uint8_t*>(GlobalLock(small)), grown);
  EXPECT_EQ(GlobalFree(small), nullptr);
}

}  // namespace
