/*
 * Tests the pool that serves small objects from size classes cut out of large chunks, and the
 * fallback to the memory manager for larger ones. The fixture registers a page store that only
 * adds up reserve changes, starts the pool and installs it as the object allocator. Tests then go
 * through the normal object memory calls and read block headers, free counts and the reserve to
 * see where a block came from and where it went back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/objects/RootObject.h"
#include "framework/objects/SmallBlockPool.h"
#include "platform/kernel/Heap.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/PageStoreInterface.h"

namespace {

class ReserveCounter final : public PageStoreInterface {
 public:
  int32_t AdjustReserve(int32_t delta) override {
    // Refuses only increases, so a reserve already taken can still be given back.
    if (refuse && delta > 0) RaiseFailure(kMemFullErr, 0);
    reserve += delta;
    return delta;
  }
  void ReleaseOneBuffer() override { RaiseFailure(kMemFullErr, 0); }
  int64_t reserve = 0;
  bool refuse = false;
};

class SmallBlockPool : public testing::Test {
 protected:
  void SetUp() override {
    // The store must be registered before the pool starts, so that the reserve for the first chunk
    // is counted here. That sum is then kept as the base for later comparisons.
    previous_ = RegisterPageStore(&store_);
    ASSERT_EQ(InitSmallBlockPool(), 0);
    InstallObjectAllocator(SmallBlockPoolAllocate, SmallBlockPoolRelease, 0);
    chunkReserve_ = store_.reserve;
  }
  void TearDown() override {
    // Puts direct allocation back before the store is unregistered, so later tests do not use this
    // pool.
    InstallObjectAllocator(nullptr, nullptr, 0);
    SetAllocationFailureFilter(nullptr);
    RegisterPageStore(previous_);
  }
  ReserveCounter store_;
  int64_t chunkReserve_ = 0;

 private:
  PageStoreInterface* previous_ = nullptr;
};

TEST(SmallBlockClasses, SizesOfTheClasses) {
  struct Case {
    int32_t bytes;
    int sizeClass;
    int32_t classSize;
  };
  // Up to 256 bytes the classes are 4 bytes apart, above that 64. So 257 falls into class 65 with
  // 320 bytes, and 1024 into 64 + 768 / 64 = 76.
  const Case cases[] = {{1, 1, 4},     {4, 1, 4},       {5, 2, 8},       {256, 64, 256},
                        {257, 65, 320}, {264, 65, 320}, {320, 65, 320}, {321, 66, 384},
                        {1024, 76, 1024}};
  for (const Case& c : cases) {
    EXPECT_EQ(SmallBlockClassFor(c.bytes), c.sizeClass) << c.bytes;
    EXPECT_EQ(SmallBlockClassSize(c.sizeClass), c.classSize) << c.bytes;
  }
}

TEST_F(SmallBlockPool, A257ByteObjectTakesA320ByteBlockAndGivesItBackToItsClass) {
  int before = SmallBlockFreeCount(65);
  void* object = NewObjectMemory(257);
  EXPECT_EQ(ObjectHeaderOf(object).size, 257);
  // The pool word holds the unused part of the block: 257 bytes and a 4-byte header make 261,
  // rounded up to 264, and 320 - 264 = 56.
  EXPECT_EQ(ObjectHeaderOf(object).poolWord, 56);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u);
  FreeObjectMemory(object);
  EXPECT_EQ(SmallBlockFreeCount(65), before + 1);
  // The same block serves the next request of that class.
  EXPECT_EQ(NewObjectMemory(300), object);
  FreeObjectMemory(object);
}

TEST_F(SmallBlockPool, PoolObjectsStartZeroFilledEvenInAReusedBlock) {
  auto* first = static_cast<uint8_t*>(NewObjectMemory(40));
  // Dirties the block before it is freed, so zeros on its reuse can only come from clearing.
  std::memset(first, 0xFF, 40);
  FreeObjectMemory(first);
  auto* again = static_cast<uint8_t*>(NewObjectMemory(40));
  ASSERT_EQ(again, first);
  EXPECT_TRUE(std::all_of(again, again + 40, [](uint8_t b) { return b == 0; }));
  FreeObjectMemory(again);
}

TEST_F(SmallBlockPool, ObjectsOver1020BytesComeFromTheMemoryManagerWithTheReserveCharged) {
  // With the 4-byte header, 1020 bytes just fill the largest block of 1,024; one byte more goes
  // past the pool.
  void* pooled = NewObjectMemory(1020);
  EXPECT_EQ(store_.reserve, chunkReserve_);
  void* large = NewObjectMemory(1021);
  EXPECT_EQ(ObjectHeaderOf(large).size, 1021);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u);
  EXPECT_GT(store_.reserve, chunkReserve_ + 1021);
  FreeObjectMemory(large);
  EXPECT_EQ(store_.reserve, chunkReserve_);
  FreeObjectMemory(pooled);
}

TEST_F(SmallBlockPool, ManyObjectsAcrossChunksDoNotOverlap) {
  std::vector<uint8_t*> objects;
  for (int i = 0; i < 3000; ++i) {
    int32_t size = 8 + (i * 37) % 700;
    auto* object = static_cast<uint8_t*>(NewObjectMemory(size_t(size)));
    // Fills each object with its own byte value. An overlap with a later object would change the
    // first or last byte checked below, unless the two fill values happen to agree.
    std::memset(object, uint8_t(i), size_t(size));
    objects.push_back(object);
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    int32_t size = 8 + (int32_t(i) * 37) % 700;
    ASSERT_EQ(objects[i][0], uint8_t(i));
    ASSERT_EQ(objects[i][size - 1], uint8_t(i));
  }
  for (uint8_t* object : objects) FreeObjectMemory(object);
  // Freeing takes each block's unused part off the total again, so nothing may remain.
  EXPECT_EQ(SmallBlockSlack(), 0);
}

TEST_F(SmallBlockPool, ALargerFreeBlockStandsInAndTheChunkRestIsSharedOutBeforeANewChunk) {
  // The first chunk holds 109 blocks of 1,024 bytes, leaving 1,012; a
  // 960-byte block leaves 52.
  std::vector<void*> full;
  for (int i = 0; i < 109; ++i) full.push_back(NewObjectMemory(1020));
  void* mid = NewObjectMemory(956);
  EXPECT_EQ(ObjectHeaderOf(mid).poolWord, 0);
  void* freed = full.back();
  full.pop_back();
  FreeObjectMemory(freed);

  // A 640-byte block: the chunk is too short, so the free 1,024-byte block
  // serves, with 384 bytes of slack; it goes back to its own class.
  void* stand = NewObjectMemory(636);
  EXPECT_EQ(stand, freed);
  EXPECT_EQ(ObjectHeaderOf(stand).poolWord, 384);
  FreeObjectMemory(stand);
  EXPECT_EQ(SmallBlockFreeCount(76), 1);
  // Uses up the one free block of 1,024 bytes. Otherwise it would serve the next request as well
  // and no new chunk would be needed.
  full.push_back(NewObjectMemory(1020));

  // Nothing larger is free: the 52 bytes left become a 48-byte block and a
  // new chunk serves the request.
  int before = SmallBlockFreeCount(12);
  void* fresh = NewObjectMemory(636);
  EXPECT_EQ(ObjectHeaderOf(fresh).poolWord, 0);
  EXPECT_EQ(SmallBlockFreeCount(12), before + 1);
  FreeObjectMemory(fresh);
  FreeObjectMemory(mid);
  for (void* object : full) FreeObjectMemory(object);
}

TEST_F(SmallBlockPool, ChunkAllocNeverLeavesTheReserveRaised) {
  int64_t before = store_.reserve;
  // Makes the allocation itself fail, so a reserve taken for it has to be given back.
  SetAllocationFailureFilter([](SIZE_T) { return true; });
  ChunkAllocation chunk = ChunkAlloc(65536, 98304);
  EXPECT_EQ(chunk.block, nullptr);
  EXPECT_EQ(store_.reserve, before);
  SetAllocationFailureFilter(nullptr);

  store_.refuse = true;
  // Here the reserve is refused. ChunkAlloc turns that failure into a null block and does not pass
  // it on.
  chunk = ChunkAlloc(65536, 98304);
  EXPECT_EQ(chunk.block, nullptr);
  EXPECT_EQ(store_.reserve, before);
  // 2000 bytes are too many for the pool, so this request needs reserve of its own; here the
  // refusal does reach the caller as a failure.
  EXPECT_FAILURE(kMemFullErr, NewObjectMemory(2000));
  EXPECT_EQ(store_.reserve, before);
}

}  // namespace
