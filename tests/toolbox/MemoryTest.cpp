/*
 * Exercises the handle and block allocator: where blocks live, when they move, and what happens
 * when memory runs out. Small requests go to private heaps, larger ones and empty handles to the
 * shared large-block node. RefuseAllocations makes the platform fail on demand, which sets off
 * purging of unlocked purgeable handles and a retry. Fill and Holds write and check a byte pattern
 * to show that contents survived. The last error is shared state that later calls overwrite, so it
 * is read straight after the call in question.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/kernel/Heap.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/Memory.h"
#include "toolbox/MemoryHeaps.h"

namespace {

// Makes the next `count` platform allocations fail (all of them for -1).
class RefuseAllocations {
 public:
  // The filter keeps a pointer to this object, so the object can't be copied and must outlive the
  // filter. A positive count falls to zero and then lets requests through; a negative one is never
  // changed and refuses without end.
  explicit RefuseAllocations(int count) : left_(count) {
    previous_ = SetAllocationFailureFilter([this](SIZE_T) {
      if (left_ == 0) return false;
      if (left_ > 0) --left_;
      return true;
    });
  }
  // Puts back the earlier filter, so the refusals end with the enclosing scope.
  ~RefuseAllocations() { SetAllocationFailureFilter(previous_); }
  RefuseAllocations(const RefuseAllocations&) = delete;
  RefuseAllocations& operator=(const RefuseAllocations&) = delete;

 private:
  int left_;
  AllocationFailureFilter previous_;
};

// Bytes wrap at 256: with seed 11, index 245 holds 0. The caller must keep count within the block,
// as nothing here checks it. Different seeds tell blocks apart.
void Fill(MemoryHandle h, int32_t count, uint8_t seed) {
  for (int32_t i = 0; i < count; ++i) HandleData(h)[i] = uint8_t(seed + i);
}

// Looks at the first count bytes only, so it can check the old contents of a block that has since
// grown.
bool Holds(MemoryHandle h, int32_t count, uint8_t seed) {
  for (int32_t i = 0; i < count; ++i)
    if (HandleData(h)[i] != uint8_t(seed + i)) return false;
  return true;
}

bool InLargeBlockNode(MemoryHandle h) { return h->node == &LargeBlockNode(); }

// Compares addresses without reading through wanted, so it may be given a node that has already
// been removed.
bool IsPrivateHeap(const HeapNode* wanted) {
  for (HeapNode* node = FirstPrivateHeapNode(); node != nullptr; node = node->next)
    if (node == wanted) return true;
  return false;
}

// An empty handle is a real handle with null data, kept in the large-block node. Giving it 40
// bytes moves it to a private heap.
TEST(MemoryHandle, EmptyHandleHasNoBlockUntilItIsSized) {
  MemoryHandle h = NewMemoryHandle(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetMemoryError(), 0);
  EXPECT_EQ(h->data, nullptr);
  EXPECT_EQ(GetHandleLogicalSize(h), 0);
  EXPECT_TRUE(InLargeBlockNode(h));
  SetMemoryHandleSize(h, 40);
  EXPECT_EQ(GetMemoryError(), 0);
  ASSERT_NE(h->data, nullptr);
  EXPECT_EQ(GetHandleLogicalSize(h), 40);
  EXPECT_FALSE(InLargeBlockNode(h));
  DisposeMemoryHandle(h);
  EXPECT_EQ(GetMemoryError(), 0);
}

TEST(MemoryHandle, SmallBlocksStartZeroedAndComeFromPrivateHeaps) {
  // 8,192 bytes is the largest request served by a private heap; one byte more goes to the
  // large-block node.
  MemoryHandle small = NewMemoryHandle(8192);
  MemoryHandle large = NewMemoryHandle(8193);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(IsPrivateHeap(small->node));
  EXPECT_TRUE(InLargeBlockNode(large));
  std::vector<uint8_t> zeros(8192, 0);
  EXPECT_EQ(std::memcmp(small->data, zeros.data(), zeros.size()), 0);
  DisposeMemoryHandle(small);
  DisposeMemoryHandle(large);
}

TEST(MemoryHandle, ContentSurvivesEveryKindOfMove) {
  // 100 bytes grown by more than a private heap may grow a block: the handle
  // moves to the large-block node.
  MemoryHandle h = NewMemoryHandle(100);
  Fill(h, 100, 7);
  SetMemoryHandleSize(h, 9000);
  EXPECT_EQ(GetMemoryError(), 0);
  EXPECT_TRUE(InLargeBlockNode(h));
  EXPECT_EQ(GetHandleLogicalSize(h), 9000);
  EXPECT_TRUE(Holds(h, 100, 7));

  // Growing a global block (it may move) and shrinking it keep the bytes.
  Fill(h, 9000, 3);
  SetMemoryHandleSize(h, 3 << 20);
  EXPECT_TRUE(Holds(h, 9000, 3));
  // Shrinking does not move a block back: at 50 bytes it stays in the large-block node, although a
  // new 50-byte handle would start in a private heap.
  SetMemoryHandleSize(h, 50);
  EXPECT_TRUE(InLargeBlockNode(h));
  EXPECT_TRUE(Holds(h, 50, 3));
  DisposeMemoryHandle(h);

  // 8,192 bytes grown to 8,193: under the growth limit, so it stays in its heap.
  MemoryHandle edge = NewMemoryHandle(8192);
  HeapNode* node = edge->node;
  Fill(edge, 8192, 11);
  SetMemoryHandleSize(edge, 8193);
  EXPECT_EQ(edge->node, node);
  EXPECT_TRUE(Holds(edge, 8192, 11));
  DisposeMemoryHandle(edge);
}

TEST(MemoryHandle, PurgeableUnlockedHandlesAreEmptiedWhenAnAllocationFailsOnce) {
  // Three small handles in one heap, then a request that the platform refuses
  // once: the heap purges itself and the second try succeeds.
  MemoryHandle purgeable = NewMemoryHandle(64);
  MemoryHandle locked = NewMemoryHandle(64);
  MemoryHandle plain = NewMemoryHandle(64);
  // All three must share a heap. Otherwise a purge of one heap would say nothing about why the
  // locked and plain handles kept their bytes.
  ASSERT_EQ(purgeable->node, locked->node);
  ASSERT_EQ(locked->node, plain->node);
  MakeHandlePurgeable(purgeable);
  MakeHandlePurgeable(locked);
  // This handle is purgeable too, so only the lock can save it from the purge.
  LockMemoryHandle(locked);
  Fill(locked, 64, 1);
  Fill(plain, 64, 2);
  MemoryHandle fresh;
  {
    // A single refusal fails the first try and lets the second through. The inner scope keeps the
    // filter away from the checks that follow.
    RefuseAllocations refuse(1);
    fresh = NewMemoryHandle(64);
  }
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetMemoryError(), 0);
  EXPECT_EQ(purgeable->data, nullptr);
  EXPECT_EQ(GetHandleLogicalSize(purgeable), 0);
  // A purged handle goes back to the state of an empty one: null data, size 0, large-block node.
  EXPECT_TRUE(InLargeBlockNode(purgeable));
  EXPECT_TRUE((purgeable->flags & kHandlePurgeable) != 0);  // purging keeps the flags
  EXPECT_TRUE(Holds(locked, 64, 1));
  EXPECT_TRUE(Holds(plain, 64, 2));
  // A purged handle takes a block again when it is sized.
  SetMemoryHandleSize(purgeable, 64);
  EXPECT_NE(purgeable->data, nullptr);
  for (MemoryHandle h : {purgeable, locked, plain, fresh}) DisposeMemoryHandle(h);
}

TEST(MemoryHandle, LargeBlocksArePurgedAndRetriedTheSameWay) {
  // 20,000 bytes is well above the private heap limit, so purge and retry happen in the
  // large-block node here.
  MemoryHandle purgeable = NewMemoryHandle(20000);
  MemoryHandle locked = NewMemoryHandle(20000);
  MakeHandlePurgeable(purgeable);
  MakeHandlePurgeable(locked);
  LockMemoryHandle(locked);
  MemoryHandle fresh;
  {
    RefuseAllocations refuse(1);
    fresh = NewMemoryHandle(20000);
  }
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(purgeable->data, nullptr);
  EXPECT_NE(locked->data, nullptr);
  for (MemoryHandle h : {purgeable, locked, fresh}) DisposeMemoryHandle(h);
}

TEST(MemoryHandle, FailedRequestsAnswerNoneWithMinus108AndLeaveTheHandleAsItWas) {
  MemoryHandle purgeable = NewMemoryHandle(100);
  MakeHandlePurgeable(purgeable);
  MemoryHandle h = NewMemoryHandle(100);
  Fill(h, 100, 5);
  // Kept to show that the failed resize leaves the block at the same address, not merely with
  // equal contents.
  void* before = h->data;
  {
    // With no request ever granted, the retry after purging fails as well, and the error reaches
    // the caller.
    RefuseAllocations refuse(-1);
    EXPECT_EQ(NewMemoryHandle(50), nullptr);
    EXPECT_EQ(GetMemoryError(), kMemFullErr);
    EXPECT_EQ(NewMemoryBlock(50), nullptr);
    EXPECT_EQ(GetMemoryError(), kMemFullErr);
    SetMemoryHandleSize(h, 20000);
    EXPECT_EQ(GetMemoryError(), kMemFullErr);
  }
  // Before failing, every node was purged.
  EXPECT_EQ(purgeable->data, nullptr);
  EXPECT_EQ(h->data, before);
  EXPECT_EQ(GetHandleLogicalSize(h), 100);
  EXPECT_TRUE(Holds(h, 100, 5));
  DisposeMemoryHandle(h);
  DisposeMemoryHandle(purgeable);
}

TEST(MemoryHandle, AHandleIsNeverPurgedWhileItIsBeingResized) {
  // The resize of a purgeable handle must not lose its own block to the purge
  // that its growth sets off.
  MemoryHandle h = NewMemoryHandle(20000);
  MakeHandlePurgeable(h);
  Fill(h, 20000, 9);
  {
    // Two refusals make the growth get past failed attempts, with h purgeable throughout and
    // holding the only copy of its bytes.
    RefuseAllocations refuse(2);
    SetMemoryHandleSize(h, 40000);
  }
  EXPECT_EQ(GetMemoryError(), 0);
  ASSERT_NE(h->data, nullptr);
  EXPECT_EQ(GetHandleLogicalSize(h), 40000);
  EXPECT_TRUE(Holds(h, 20000, 9));
  EXPECT_FALSE(GetMemoryHandleState(h));  // not left locked
  DisposeMemoryHandle(h);
}

TEST(MemoryHandle, DisposingTheLastBlockRemovesItsHeapButPurgingItEmptyKeepsIt) {
  // Fill heaps until a block lands in a heap of its own making.
  std::vector<MemoryHandle> filler;
  MemoryHandle alone = nullptr;
  // 8,000 bytes fits a private heap. The heap count rises by one exactly when no existing heap had
  // room, which shows that the new block is alone in its heap. The limit of 200 stops the search
  // if that never happens.
  for (int i = 0; i < 200 && alone == nullptr; ++i) {
    int before = CountPrivateHeaps();
    MemoryHandle h = NewMemoryHandle(8000);
    ASSERT_NE(h, nullptr);
    if (CountPrivateHeaps() == before + 1) alone = h;
    else filler.push_back(h);
  }
  ASSERT_NE(alone, nullptr);
  HeapNode* node = alone->node;

  MakeHandlePurgeable(alone);
  // Purging takes the block but not the heap: the block count drops to 0 and the node stays in the
  // list. Disposal below is what removes it.
  PurgeHeapNode(*node);
  EXPECT_EQ(alone->data, nullptr);
  EXPECT_EQ(node->blockCount, 0);
  EXPECT_TRUE(IsPrivateHeap(node));

  SetMemoryHandleSize(alone, 100);
  ASSERT_EQ(alone->node, node);  // the newest heap, first in the list
  int before = CountPrivateHeaps();
  DisposeMemoryHandle(alone);
  EXPECT_EQ(CountPrivateHeaps(), before - 1);
  // The node is gone by now, so its pointer serves only as an address to search for.
  EXPECT_FALSE(IsPrivateHeap(node));
  for (MemoryHandle h : filler) DisposeMemoryHandle(h);
}

TEST(MemoryHandle, FlagsAndErrorsOfTheSmallOperations) {
  MemoryHandle h = NewLockedMemoryHandle(16);
  EXPECT_TRUE(GetMemoryHandleState(h));
  UnlockMemoryHandle(h);
  EXPECT_FALSE(GetMemoryHandleState(h));
  MakeHandlePurgeable(h);
  // The return value is the flag as it was before the call, which lets a caller restore it later.
  EXPECT_EQ(MakeHandleUnpurgeable(h), kHandlePurgeable);
  EXPECT_EQ(h->flags & kHandlePurgeable, 0);

  // A resource handle keeps a 10-byte trailer outside its logical size.
  MarkHandleAsResource(h);
  // 16 bytes less the 10-byte trailer leaves 6. Clearing the flag brings back 16, so the mark
  // changes the reported size and not the block.
  EXPECT_EQ(GetHandleLogicalSize(h), 6);
  ClearHandleResourceFlag(h);
  EXPECT_EQ(GetHandleLogicalSize(h), 16);

  // Emptying unlocks, clears the flags and leaves an empty handle.
  LockMemoryHandle(h);
  MakeHandlePurgeable(h);
  EmptyMemoryHandle(h);
  EXPECT_EQ(h->data, nullptr);
  EXPECT_EQ(h->flags & 0x0F, 0);
  EXPECT_TRUE(InLargeBlockNode(h));
  DisposeMemoryHandle(h);

  // Each call gets null, and its error is read before the next call can replace it. Dispose and
  // empty report kNilHandleErr, the others kMemWZErr.
  struct NullCase {
    const char* name;
    void (*call)();
    ErrorCode error;
  };
  const NullCase cases[] = {
      {"dispose", [] { DisposeMemoryHandle(nullptr); }, kNilHandleErr},
      {"empty", [] { EmptyMemoryHandle(nullptr); }, kNilHandleErr},
      {"lock", [] { LockMemoryHandle(nullptr); }, kMemWZErr},
      {"unlock", [] { UnlockMemoryHandle(nullptr); }, kMemWZErr},
      {"purgeable", [] { MakeHandlePurgeable(nullptr); }, kMemWZErr},
      {"state", [] { EXPECT_FALSE(GetMemoryHandleState(nullptr)); }, kMemWZErr},
      {"resize", [] { SetMemoryHandleSize(nullptr, 10); }, kMemWZErr},
      {"dispose block", [] { DisposeMemoryBlock(nullptr); }, kMemWZErr},
      {"block size", [] { EXPECT_EQ(GetMemoryBlockSize(nullptr), 0); }, kMemWZErr},
  };
  for (const NullCase& c : cases) {
    c.call();
    EXPECT_EQ(GetMemoryError(), c.error) << c.name;
  }
  EXPECT_EQ(GetHandleLogicalSize(nullptr), 0);
  EXPECT_EQ(DisposeMemoryHandleIfAny(nullptr), nullptr);
}

TEST(MemoryHandle, ResourceHandlesAreReportedToTheResourceLayerWhenDisposed) {
  // Static so that the lambda can reach it without a capture. The assignment below clears it again
  // if the test is repeated in one process.
  static MemoryHandle released;
  released = nullptr;
  ResourceHandleReleaser previous = SetResourceHandleReleaser([](MemoryHandle h) { released = h; });
  MemoryHandle plain = NewMemoryHandle(20);
  MemoryHandle resource = NewMemoryHandle(20);
  MarkHandleAsResource(resource);
  DisposeMemoryHandle(plain);
  EXPECT_EQ(released, nullptr);
  DisposeMemoryHandle(resource);
  // Only the address is compared; the handle has been disposed and must not be read.
  EXPECT_EQ(released, resource);
  SetResourceHandleReleaser(previous);
}

TEST(MemoryHandle, CopyAndExchange) {
  MemoryHandle a = NewMemoryHandle(30);
  Fill(a, 30, 4);
  MarkHandleAsResource(a);
  // CopyMemoryHandle takes the source in its argument and leaves the new handle there, so a second
  // variable is needed to keep a.
  MemoryHandle copy = a;
  EXPECT_EQ(CopyMemoryHandle(copy), 0);
  ASSERT_NE(copy, a);
  // 30 bytes less the 10-byte trailer gives 20, and the copy doesn't carry the resource mark.
  EXPECT_EQ(GetHandleLogicalSize(copy), 20);  // the logical size, as a plain handle
  EXPECT_TRUE(Holds(copy, 20, 4));
  ClearHandleResourceFlag(a);

  MemoryHandle big = NewMemoryHandle(10000);
  Fill(big, 10000, 8);
  LockMemoryHandle(big);
  // The handles keep their identity while block, size, node and lock state change places.
  // Afterwards a stands for the locked 10,000 bytes and big for the 30.
  ExchangeMemoryHandles(a, big);
  EXPECT_EQ(GetHandleLogicalSize(a), 10000);
  EXPECT_TRUE(InLargeBlockNode(a));
  EXPECT_TRUE(GetMemoryHandleState(a));
  EXPECT_TRUE(Holds(a, 10000, 8));
  EXPECT_EQ(GetHandleLogicalSize(big), 30);
  EXPECT_FALSE(GetMemoryHandleState(big));
  EXPECT_TRUE(Holds(big, 30, 4));
  // The lists are sound after the exchange: purging and disposing both work.
  MakeHandlePurgeable(big);
  PurgeAllHeapNodes();
  EXPECT_EQ(big->data, nullptr);
  EXPECT_TRUE(Holds(a, 10000, 8));
  for (MemoryHandle h : {a, big, copy}) DisposeMemoryHandle(h);
}

TEST(MemoryHandle, Win32sLimits) {
  SetMemoryManagerOnWin32s(true);
  // A new handle at the limit is refused with error 0, whereas a resize beyond it sets
  // kMemFullErr. Callers therefore need to test the handle itself for null.
  EXPECT_EQ(NewMemoryHandle(kWin32sHandleLimit), nullptr);
  EXPECT_EQ(GetMemoryError(), 0);
  MemoryHandle h = NewMemoryHandle(10);
  SetMemoryHandleSize(h, kWin32sHandleLimit + 1);
  EXPECT_EQ(GetMemoryError(), kMemFullErr);
  EXPECT_EQ(GetHandleLogicalSize(h), 10);
  // The switch is global and has to go off again before other tests allocate.
  SetMemoryManagerOnWin32s(false);
  DisposeMemoryHandle(h);
}

TEST(MemoryBlock, SizeAlignmentAndZeroFill) {
  // Size 0 still gives a block with an address, unlike an empty handle. Zero filling is only
  // checked up to 8,188 bytes, by the last byte of each block.
  for (int32_t size : {0, 1, 100, 8188, 8189, 100000}) {
    auto* block = static_cast<uint8_t*>(NewMemoryBlock(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
    EXPECT_EQ(GetMemoryBlockSize(block), size);
    if (size > 0 && size <= 8188) {
      EXPECT_EQ(block[size - 1], 0);
    }
    // Writes the full requested size before disposal, so the block must really offer that many
    // bytes.
    if (size > 0) std::memset(block, 0xEE, size_t(size));
    DisposeMemoryBlock(block);
  }
  EXPECT_EQ(DisposeMemoryBlockIfAny(nullptr), nullptr);
}

TEST(MemoryBytes, OverlappingMovesInBothDirections) {
  uint8_t bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = uint8_t(i);
  // The source comes first in both calls, the reverse of memmove. Moving up by 4 would spoil bytes
  // 4 onward before they were read if the copy ran forward; the second call overlaps the other
  // way.
  MoveMemoryBytes(bytes, bytes + 4, 16);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(bytes[4 + i], i);
  for (int i = 0; i < 32; ++i) bytes[i] = uint8_t(i);
  CopyMemoryRange(bytes + 4, bytes, 16);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(bytes[i], i + 4);
}

TEST(MemoryErrors, FailOnMemoryErrorRaisesTheLastError) {
  // Disposing null leaves kNilHandleErr behind as the last error, which FailOnMemoryError then
  // raises.
  DisposeMemoryHandle(nullptr);
  EXPECT_FAILURE(kNilHandleErr, FailOnMemoryError());
  DisposeMemoryHandle(NewMemoryHandle(0));  // a call that succeeds clears the error
  EXPECT_FALSE(CatchAnyFailure([] { FailOnMemoryError(); }).raised);
}

}  // namespace
