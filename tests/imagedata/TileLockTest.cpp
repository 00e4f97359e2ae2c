// Tile locks: their states, the batch that loads every pending lock with one
// sorted run of scratch reads, and uniform tiles that are never locked.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchFileBatch.h"
#include "platform/kernel/FileFaultInjection.h"
#include "tests/imagedata/PlaneTestSupport.h"

namespace {

// Counts read batches and records the disk pages each one reads, in order.
struct ReadLog {
  // One shared instance, because the routines installed by the fixture are lambdas without
  // captures and can reach the log only through something static.
  static ReadLog& Get() {
    static ReadLog log;
    return log;
  }
  int batches = 0;
  std::vector<int32_t> batchSizes;
  std::vector<int32_t> pages;
  // The routines that were in place before the test: the replacements call them to do the real
  // reading, and tear-down puts them back.
  vm::RunReadBatch::Routine runBatch = nullptr;
  vm::ReadPageNow::Routine readPage = nullptr;
};

class TileLockTest : public PlaneTest {
 protected:
  void SetUp() override {
    PlaneTest::SetUp();
    ReadLog& log = ReadLog::Get();
    // The log is reset first, since a later reset would wipe the saved routines. Both are saved
    // before anything is installed; otherwise each replacement would find itself as the saved
    // routine and call itself without end.
    log = ReadLog{};
    log.runBatch = vm::RunReadBatch::Current();
    log.readPage = vm::ReadPageNow::Current();
    vm::RunReadBatch::Install([] {
      ReadLog& l = ReadLog::Get();
      ++l.batches;
      l.batchSizes.push_back(BatchCount());
      l.runBatch();
    });
    vm::ReadPageNow::Install([](ScratchBatchEntry* entry) {
      ReadLog::Get().pages.push_back(entry->diskPage);
      ReadLog::Get().readPage(entry);
    });
  }
  void TearDown() override {
    // The saved routines go back before the base tear-down, so the shut-down of the memory no
    // longer passes through the log.
    vm::RunReadBatch::Install(ReadLog::Get().runBatch);
    vm::ReadPageNow::Install(ReadLog::Get().readPage);
    PlaneTest::TearDown();
  }
  // Looks only at the block's record and takes no lock, so asking does not itself ask for the
  // tile's pixels.
  static bool PagedOut(const TTiledPlane& plane, int32_t v, int32_t h) {
    const VMBlockRecord& block = plane.Tiles().Block(plane.TileIndexAt(v, h));
    return block.state == BlockState::kOnDisk;
  }
};

TEST_F(TileLockTest, PendingLocksArriveInOneSortedBatch) {
  // Twice the budget of noise: the first tiles end up on scratch.
  PlaneRef plane = Plane({0, 0, 2048, 1024});
  Samples rows;
  ASSERT_FALSE(CatchAnyFailure([&] { rows = FillNoise(*plane, 11); }).raised);
  ASSERT_TRUE(PagedOut(*plane, 0, 256));
  ASSERT_TRUE(PagedOut(*plane, 0, 768));

  ReadLog& log = ReadLog::Get();
  // The fields are cleared one by one because assigning a fresh ReadLog would also drop the saved
  // routines. Filling the plane may already have logged reads of its own.
  log.batches = 0;
  log.batchSizes.clear();
  log.pages.clear();
  const long reads = FileCallCount(false);
  ASSERT_FALSE(CatchAnyFailure([&] {
    TTileReadLock low(plane, 0, 256);   // made first, lower page
    TTileReadLock high(plane, 0, 768);  // newest, first on the list
    EXPECT_EQ(low.State(), BlockAccessState::kPending);
    EXPECT_EQ(high.State(), BlockAccessState::kPending);
    EXPECT_EQ(LiveTileLockCount(), 2);
    EXPECT_EQ(FileCallCount(false), reads) << "making a lock reads nothing";

    // Asking one pending lock for its pixels loads every pending lock, so this call accounts for
    // both tiles: one batch of two entries and two file reads.
    EXPECT_EQ(*high.Pixels(), rows[768]);
    EXPECT_EQ(log.batches, 1);
    EXPECT_EQ(log.batchSizes, (std::vector<int32_t>{2}));
    ASSERT_EQ(log.pages.size(), 2u);
    // The list starts with the newer lock, which has the higher page, so ascending order here
    // shows that the batch was sorted before reading.
    EXPECT_LT(log.pages[0], log.pages[1]);
    EXPECT_EQ(FileCallCount(false), reads + 2);

    EXPECT_EQ(*low.Pixels(), rows[256]);
    EXPECT_EQ(log.batches, 1);
    EXPECT_EQ(FileCallCount(false), reads + 2) << "the first lock was loaded with the second";
    // The samples are stored 1024 to a plane row, so 1024 + 256 is row 1, column 256: one stride
    // below the lock's first pixel.
    EXPECT_EQ(low.Pixels()[low.RowStride()], rows[1024 + 256]);
  }).raised);
  EXPECT_EQ(LiveTileLockCount(), 0);
  EXPECT_EQ(RecentBlockCount(), 0);
  ExpectConsistent();
}

TEST_F(TileLockTest, LocksOnResidentAndUniformTiles) {
  PlaneRef plane = Plane({0, 0, 300, 400});
  ASSERT_FALSE(CatchAnyFailure([&] {
    plane->FillAll(99);  // uniform tiles without memory
    SetRows(*plane, {0, 0, 120, 136}, Samples(120 * 136, 1));  // tile 0 in memory
    const long reads = FileCallCount(false);
    TTileReadLock resident(plane, 0, 0);
    EXPECT_EQ(resident.State(), BlockAccessState::kInMemory);
    TTileReadLock uniform(plane, 0, 140);
    EXPECT_EQ(uniform.State(), BlockAccessState::kPending);
    // A uniform tile has no page to load, so its memory is filled with 99 when the pixels are
    // first asked for. That moves the lock from pending to locked without a file read.
    EXPECT_EQ(uniform.Pixels()[uniform.RowStride() * 5], 99);
    EXPECT_EQ(uniform.State(), BlockAccessState::kLocked);
    EXPECT_EQ(FileCallCount(false), reads);
    TTileReadLock none(static_cast<const TTiledPlane*>(nullptr), 0, 0);
    EXPECT_EQ(none.Pixels(), nullptr);
  }).raised);
  ExpectConsistent();
}

TEST_F(TileLockTest, UniformTilesAreNeverLockedOrPaged) {
  PlaneRef plane = Plane({0, 0, 300, 400}), other = Plane({0, 0, 300, 400});
  ASSERT_FALSE(CatchAnyFailure([&] {
    plane->FillAll(5);
    other->FillAll(200);
    { TTileWriteLock(plane, 130, 140).Pixels()[0] = 6; }  // tile 4 has data
    const VMBlockId data = plane->Tiles().Id(4);
    // Push everything out of memory.
    PlaneRef filler = Plane({0, 0, 2048, 1024});
    FillNoise(*filler, 13);
    filler.Clear();
    // Filling the other plane left its own accesses and reads in both logs; from here on they hold
    // only what the operations below cause.
    Accessed().clear();
    ReadLog::Get().pages.clear();

    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
    LongRect content = plane->Bounds();
    plane->TrimToContent(content, 5);
    EXPECT_EQ(content, (LongRect{130, 140, 131, 141}));
    EXPECT_FALSE(other->IsClearInRect(other->Bounds()));
    EXPECT_EQ(plane->DataBytes(), 120 * 136);
    other->ApplyTableToRect(other->Bounds(), table);  // 55
    other->InvertRect({0, 0, 240, 272});              // 200 in four tiles
    other->FillRect({0, 0, 240, 400}, 9);             // 9 in the first two tile rows
    PlaneRef copy;
    other->Duplicate(copy, true);  // 246 and 200
    other->CopyTo(plane, {0, 0, 120, 136}, false);
    // Before the swap, other holds 9 in its first two tile rows and 55 in the last, and copy holds
    // the inverses, 246 and 200. Afterwards the pairs have changed places, and the table and the
    // inversion that follow cancel out on other: 246 becomes 9, then 246 again.
    other->SwapRect(copy, other->Bounds());
    other->ApplyTable(table);
    other->Invert();

    // Only the one tile with data was brought in, and only it was read.
    for (VMBlockId id : Accessed()) EXPECT_EQ(id, data);
    // An upper limit rather than an exact count, so the test also passes if the data tile was
    // still in memory.
    EXPECT_LE(ReadLog::Get().pages.size(), 1u);
    EXPECT_TRUE(plane->TileIsUniformWith(0, 0, 9));
    EXPECT_TRUE(other->TileIsUniformWith(0, 0, 246));
    EXPECT_TRUE(other->TileIsUniformWith(250, 390, 200));
    EXPECT_TRUE(copy->TileIsUniformWith(0, 0, 9));
    EXPECT_TRUE(copy->TileIsUniformWith(250, 390, 55));
  }).raised);
  ExpectConsistent();
}

}  // namespace
