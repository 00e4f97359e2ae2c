/*
 * Exercises private heaps and global memory: size limits, resizing, ownership of blocks and
 * refused requests. Each heap test creates its own heaps and destroys them at the end, while
 * global blocks are freed one by one. The failure filter is shared by both kinds of memory and
 * must be put back after use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Heap.h"

namespace {

// An address is a multiple of 16 when its low four bits are 0.
bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

TEST(Heap, BoundedHeapRefusesBeyondItsMaximumAndTakesBlocksAgainAfterAFree) {
  // The third argument is the maximum. With 2000 of its 4096 bytes taken, a block of 3000 cannot
  // fit until the first is freed.
  HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, 1024, 4096);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, HEAP_ZERO_MEMORY, 2000);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(Aligned16(a));
  EXPECT_EQ(static_cast<uint8_t*>(a)[1999], 0);
  EXPECT_EQ(HeapSize(heap, 0, a), 2000u);
  EXPECT_EQ(HeapAlloc(heap, 0, 3000), nullptr);
  EXPECT_EQ(HeapReAlloc(heap, 0, a, 5000), nullptr);
  EXPECT_EQ(HeapSize(heap, 0, a), 2000u);  // the refused growth left it alone
  ASSERT_TRUE(HeapFree(heap, 0, a));
  EXPECT_NE(HeapAlloc(heap, 0, 3000), nullptr);
  EXPECT_TRUE(HeapDestroy(heap));  // frees what is left
}

TEST(Heap, ReallocationKeepsTheBytesAndZeroesTheGrowth) {
  // A maximum of 0 makes a heap that can grow.
  HANDLE heap = HeapCreate(0, 0, 0);
  auto* p = static_cast<uint8_t*>(HeapAlloc(heap, 0, 64));
  for (int i = 0; i < 64; ++i) p[i] = uint8_t(i);
  // So large a growth may move the block, so only q is used afterwards.
  auto* q = static_cast<uint8_t*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 100000));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], i);
  EXPECT_EQ(q[99999], 0);
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST(Heap, ABlockOfAnotherHeapIsRefused) {
  HANDLE one = HeapCreate(0, 0, 0);
  HANDLE two = HeapCreate(0, 0, 0);
  void* p = HeapAlloc(one, 0, 10);
  EXPECT_FALSE(HeapFree(two, 0, p));
  // Failure is SIZE_T(-1), because 0 is a valid block size.
  EXPECT_EQ(HeapSize(two, 0, p), SIZE_T(-1));
  EXPECT_TRUE(HeapFree(one, 0, p));
  HeapDestroy(one);
  HeapDestroy(two);
}

TEST(Heap, TheFailureFilterRefusesHeapAndGlobalRequests) {
  HANDLE heap = HeapCreate(0, 0, 0);
  int asked = 0;
  // Returning true refuses the request. The filter sees the size asked for, and the three requests
  // below make asked 3.
  auto previous = SetAllocationFailureFilter([&](SIZE_T bytes) {
    ++asked;
    return bytes == 777;
  });
  EXPECT_EQ(HeapAlloc(heap, 0, 777), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 777), nullptr);
  void* ok = HeapAlloc(heap, 0, 776);
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(asked, 3);
  // The filter holds a reference to the local asked, so it must not outlive this test.
  SetAllocationFailureFilter(previous);
  HeapDestroy(heap);
}

TEST(GlobalMemory, MoveableBlockKeepsItsBytesThroughAResizeAndIsFoundByItsAddress) {
  HGLOBAL memory = GlobalAlloc(GHND, 100);
  ASSERT_NE(memory, nullptr);
  auto* p = static_cast<uint8_t*>(GlobalLock(memory));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Aligned16(p));
  EXPECT_EQ(p[99], 0);
  std::memset(p, 0xAB, 100);
  EXPECT_EQ(GlobalHandle(p), memory);
  GlobalUnlock(memory);
  // Unlocked first, so the block is free to move. The handle stays the same but p may be stale,
  // hence the new lock.
  HGLOBAL resized = GlobalReAlloc(memory, 1 << 20, GMEM_MOVEABLE);
  ASSERT_EQ(resized, memory);
  EXPECT_EQ(GlobalSize(memory), SIZE_T(1) << 20);
  auto* q = static_cast<uint8_t*>(GlobalLock(memory));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 0xAB);
  // FALSE is no failure here: it says that no lock remains.
  EXPECT_EQ(GlobalUnlock(memory), FALSE);  // lock count back to 0
  EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(GlobalMemory, FixedBlockIsItsOwnHandle) {
  // GPTR asks for fixed, zeroed memory, so the handle is the address itself and locking returns it
  // unchanged.
  HGLOBAL memory = GlobalAlloc(GPTR, 32);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(GlobalLock(memory), memory);
  EXPECT_EQ(GlobalHandle(memory), memory);
  EXPECT_EQ(GlobalSize(memory), 32u);
  EXPECT_EQ(GlobalFree(memory), nullptr);
}

}  // namespace
