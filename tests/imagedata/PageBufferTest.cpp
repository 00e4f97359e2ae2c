// Page buffers through their states, and the pool's eviction.
#include "tests/imagedata/VMTestSupport.h"

namespace {

// Takes page buffers through their states one call at a time, then lets the pool choose which
// buffer to write or give up. A block's record says where its data is, whether in a buffer, on
// disk or as a single value, and the buffer's state says how that data relates to the disk page.
// Tests that evict directly make the scratch disk ready first, and most finish with
// ExpectConsistent, which checks records, buffers and counts together. The small pool covers
// running out of buffers.
class PageBufferTest : public VMTest {
 protected:
  void SetUp() override { StartVM(kEightMiB, 16384); }
  BufferState StateOf(VMBlockId id) { return Buffer(id).state; }
  void MakeScratchReady() { ASSERT_EQ(vm::MakeScratchReady::Call(), 0); }
};

TEST_F(PageBufferTest, EveryTransitionOfTheStateTable) {
  // Memory attached at set-up (10 -> 0) and released again (0 -> 10).
  const int32_t noMemory = Store().Count(BufferState::kNoMemory);
  Store().Grow(1);
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), noMemory - 1);
  Store().ReleaseOneBuffer();
  EXPECT_EQ(Store().Count(BufferState::kNoMemory), noMemory);

  const VMBlockId id = NewBlock();
  // The disk page is reserved at the start because the batch write further down passes over
  // buffers that have none.
  const int32_t page = Record(id).EnsureDiskPage(id, 0);
  VMLoadBlock(id);                                    // 0 -> 1
  EXPECT_EQ(StateOf(id), BufferState::kEmpty);
  Record(id).SetUniform(0x40);                        // -> 3
  EXPECT_EQ(StateOf(id), BufferState::kUniform);
  PrepareBlockMemory(id);                             // 3 -> 4
  EXPECT_EQ(StateOf(id), BufferState::kUniformFilled);
  // Checks the last byte of the page, so a fill that stopped short would be noticed.
  EXPECT_EQ(static_cast<uint8_t*>(Buffer(id).Address())[VMPageSize() - 1], 0x40);
  uint8_t* p = Acquire(id, true);
  // One byte now differs from 0x40. Without this Examine would find the block uniform again, and
  // the states from dirty onwards could not be reached.
  p[10] = 1;
  Release(id);                                  // 4 -> 6
  EXPECT_EQ(StateOf(id), BufferState::kChanged);
  Buffer(id).Examine();                               // 6 -> 7
  EXPECT_EQ(StateOf(id), BufferState::kDirty);

  vm::MarkWriting::Call(id, 5);                       // 7 -> 8
  EXPECT_EQ(StateOf(id), BufferState::kWriting);
  EXPECT_EQ(Buffer(id).value, 5);
  // A withdrawn write goes back to dirty, not clean, since the data never reached the disk. The
  // count of one page written below shows that it was not counted either.
  vm::MarkWriteWithdrawn::Call(id, page);             // 8 -> 7
  EXPECT_EQ(StateOf(id), BufferState::kDirty);
  Pool().WriteBatchAround(Buffer(id));                // 7 -> 8 -> 5
  EXPECT_EQ(StateOf(id), BufferState::kClean);
  EXPECT_EQ(ScratchMemoryStats().pagesWritten, 1);

  // A clean buffer can be let go without writing. The record remembers the page, which is now the
  // only place the data exists.
  Buffer(id).Detach();                                // 5 -> 0
  EXPECT_EQ(Record(id).state, BlockState::kOnDisk);
  EXPECT_EQ(Record(id).diskPage, page);
  // Loading attaches a buffer but reads nothing yet. The read waits until Acquire asks for the
  // bytes.
  VMLoadBlock(id);                                    // 0 -> 2
  EXPECT_EQ(StateOf(id), BufferState::kOnDisk);
  vm::MarkReading::Call(id, 3);                       // 2 -> 9
  EXPECT_EQ(StateOf(id), BufferState::kReading);
  vm::MarkReadWithdrawn::Call(id, page);              // 9 -> 2
  EXPECT_EQ(StateOf(id), BufferState::kOnDisk);
  p = Acquire(id);                                    // 2 -> 9 -> 5
  // The changed byte and its untouched neighbour both come back, so the whole page made the trip
  // to disk and not only the edit.
  EXPECT_EQ(p[10], 1);
  EXPECT_EQ(p[11], 0x40);
  Release(id);
  EXPECT_EQ(StateOf(id), BufferState::kClean);

  Record(id).Discard();                               // -> 1, the scratch copy dropped
  EXPECT_EQ(StateOf(id), BufferState::kEmpty);
  EXPECT_EQ(vm::GetPageStored::Call(page), 0);
  Record(id).SetUniform(0x22);
  // A uniform block needs no disk page: its value moves into the record and returns to the
  // buffer's value field at the next load.
  Buffer(id).Detach();                                // 3 -> 0: the block is uniform
  EXPECT_EQ(Record(id).state, BlockState::kUniform);
  VMLoadBlock(id);                                    // 0 -> 3
  EXPECT_EQ(StateOf(id), BufferState::kUniform);
  EXPECT_EQ(Buffer(id).value, 0x22);
  ExpectConsistent();
}

TEST_F(PageBufferTest, LoadingAResidentBlockMovesItsDataToTheNewBuffer) {
  const VMBlockId id = NewBlock();
  WritePattern(id, 9);
  Buffer(id).Examine();
  // Buffer(id) looks the buffer up through the record and will name the new one after the move, so
  // the old pointer has to be taken now.
  PageBuffer* old = &Buffer(id);
  PageBuffer* fresh = Pool().FirstFree();
  ASSERT_NE(fresh, nullptr);
  // The block is still resident, so its data moves over from the old buffer. The state stays
  // dirty, as the disk has not seen the data, and the old buffer is freed so that one block never
  // has two buffers.
  fresh->Load(id, true);
  EXPECT_EQ(&Buffer(id), fresh);
  EXPECT_EQ(fresh->state, BufferState::kDirty);
  EXPECT_EQ(old->state, BufferState::kFree);
  EXPECT_EQ(old->blockId, 0u);
  EXPECT_TRUE(HoldsPattern(id, 9));
  ExpectConsistent();
}

TEST_F(PageBufferTest, UniformPageIsExaminedAndNeverWritten) {
  const VMBlockId id = NewBlock(7);
  // Four rows of 100 used bytes, 128 bytes apart. The last 28 bytes of each row and everything
  // below row 3 are padding.
  owner_.shapes[7] = {4, 100, 128};
  MakeScratchReady();
  Record(id).EnsureDiskPage(id, 0);
  uint8_t* p = Acquire(id, true);
  std::memset(p, 0x13, size_t(VMPageSize()));  // padding and rows below differ
  for (int r = 0; r < 4; ++r) std::memset(p + r * 128, 0x80, 100);
  Release(id);
  // The block has a disk page and could be written, but eviction examines it first. Every used
  // byte is 0x80, so the value goes into the record and no write takes place.
  Pool().EvictLeastRecentlyUsed(1);
  EXPECT_EQ(Record(id).state, BlockState::kUniform);
  EXPECT_EQ(Record(id).value, 0x80);
  EXPECT_EQ(ScratchMemoryStats().pagesWritten, 0);
  // Loading it again fills the used rectangle only.
  p = Acquire(id);
  // The last used byte, at 3 * 128 + 99 = 483.
  EXPECT_EQ(p[3 * 128 + 99], 0x80);
  Release(id);
  ExpectConsistent();
}

TEST_F(PageBufferTest, PinnedChangedBufferSurvivesEviction) {
  MakeScratchReady();
  const VMBlockId pinned = NewBlock(0);
  const VMBlockId other = NewBlock(1);
  Record(pinned).EnsureDiskPage(pinned, 0);
  Record(other).EnsureDiskPage(other, 0);
  // Written first, so this buffer is the older of the two and would be the one to go if it were
  // not pinned.
  WritePattern(pinned, 1);
  WritePattern(other, 2);
  Buffer(pinned).Examine();
  Buffer(pinned).Pin();
  // The pinned buffer is the least recently used; it is skipped, not counted.
  Pool().EvictLeastRecentlyUsed(1);
  EXPECT_TRUE(Record(pinned).IsResident());
  EXPECT_EQ(StateOf(pinned), BufferState::kDirty);
  EXPECT_EQ(Record(other).state, BlockState::kOnDisk);
  Buffer(pinned).Unpin();
  EXPECT_TRUE(HoldsPattern(pinned, 1));
  EXPECT_TRUE(HoldsPattern(other, 2));
  ExpectConsistent();
}

// When the least recently used buffer holds changed data, a clean buffer
// nobody has used for an eighth as many touches as there are buffers is
// given up in its place (no write); one used more recently is not.
TEST_F(PageBufferTest, AnIdleCleanBufferGoesBeforeChangedData) {
  MakeScratchReady();
  const VMBlockId changed = NewBlock(0), clean = NewBlock(1), other = NewBlock(2);
  for (VMBlockId id : {changed, clean}) Record(id).EnsureDiskPage(id, 0);
  WritePattern(changed, 1);
  WritePattern(clean, 2);
  Buffer(changed).Examine();
  Buffer(clean).Examine();
  Buffer(changed).Pin();  // kept out of the batch: only `clean` is written
  Pool().WriteBatchAround(Buffer(clean));
  Buffer(changed).Unpin();
  ASSERT_EQ(StateOf(clean), BufferState::kClean);
  WritePattern(other, 4);  // changed, without a scratch page: never in a batch
  Buffer(other).Examine();
  // The three touches set the order of use: changed is oldest, then clean, then other.
  Buffer(changed).Touch();
  Buffer(clean).Touch();
  Buffer(other).Touch();
  const int32_t written = ScratchMemoryStats().pagesWritten;

  // Used a touch ago: the changed buffer is written and given up.
  Pool().EvictLeastRecentlyUsed(1);
  EXPECT_EQ(Record(changed).state, BlockState::kOnDisk);
  EXPECT_EQ(ScratchMemoryStats().pagesWritten, written + 1);
  EXPECT_EQ(StateOf(clean), BufferState::kClean);

  // Changed again and least recently used; the clean one idle since.
  WritePattern(changed, 3);
  Buffer(changed).Examine();
  Buffer(changed).Touch();
  Buffer(clean).Touch();
  // As many touches as there are buffers is eight times the idle limit. With 80 buffers, for
  // example, the limit would be 10 touches and the clean one has seen 80 go by.
  for (int32_t i = 0; i < Store().BuffersWithMemory(); ++i) Buffer(other).Touch();
  Pool().EvictLeastRecentlyUsed(1);
  EXPECT_EQ(Record(clean).state, BlockState::kOnDisk);
  EXPECT_EQ(StateOf(changed), BufferState::kDirty);
  // The count has not moved since the first eviction, which shows that giving up the clean buffer
  // cost no write.
  EXPECT_EQ(ScratchMemoryStats().pagesWritten, written + 1);
  EXPECT_TRUE(HoldsPattern(clean, 2));
  EXPECT_TRUE(HoldsPattern(changed, 3));
  EXPECT_TRUE(HoldsPattern(other, 4));
  ExpectConsistent();
}

TEST_F(PageBufferTest, EvictedDirtyBufferWithoutScratchPageKeepsItsData) {
  MakeScratchReady();
  const VMBlockId id = NewBlock();
  WritePattern(id, 3);
  // Page 0 means that no page has been assigned. Eviction has to find one before it may let go of
  // the only copy.
  ASSERT_EQ(Record(id).DiskPage(), 0);
  Pool().EvictLeastRecentlyUsed(1);
  EXPECT_EQ(Record(id).state, BlockState::kOnDisk);
  EXPECT_NE(Record(id).diskPage, 0);
  EXPECT_EQ(ScratchMemoryStats().pagesWritten, 1);
  EXPECT_TRUE(HoldsPattern(id, 3));
  ExpectConsistent();
}

TEST_F(PageBufferTest, EvictionThatCannotGetAScratchPageRaisesAndKeepsTheData) {
  MakeScratchReady();
  // The disk is ready but has no room, so the failure comes from asking for a page and not from
  // setting up the disk.
  SetScratchMemoryCapacity(0);
  const VMBlockId id = NewBlock();
  WritePattern(id, 4);
  EXPECT_FAILURE(ErrorCode(40526), Pool().EvictLeastRecentlyUsed(1));
  EXPECT_TRUE(Record(id).IsResident());
  // Eviction had already examined the changed buffer when the page request failed. It stops at
  // dirty with its data in place, so a later attempt can still save it.
  EXPECT_EQ(StateOf(id), BufferState::kDirty);
  EXPECT_TRUE(HoldsPattern(id, 4));
  ExpectConsistent();
}

TEST_F(PageBufferTest, DroppingAnEmptyBufferKeepsTheDiskPage) {
  MakeScratchReady();
  const VMBlockId id = NewBlock();
  const int32_t page = Record(id).EnsureDiskPage(id, 0);
  VMLoadBlock(id);
  // An empty buffer holds nothing worth saving, so it can be dropped without a write. The page
  // reserved for the block must stay in the record, or it would be lost to the scratch disk.
  Pool().DropCheapBuffers();
  EXPECT_EQ(Record(id).state, BlockState::kEmpty);
  EXPECT_EQ(Record(id).diskPage, page);
  ExpectConsistent();
}

TEST_F(PageBufferTest, WriteBatchAroundABufferWithoutPageWritesTheOthers) {
  MakeScratchReady();
  const VMBlockId lone = NewBlock(0);
  const VMBlockId a = NewBlock(1);
  const VMBlockId b = NewBlock(2);
  Record(a).EnsureDiskPage(a, 0);
  Record(b).EnsureDiskPage(b, 0);
  for (VMBlockId id : {lone, a, b}) WritePattern(id, uint8_t(id));
  Buffer(lone).Examine();
  // The buffer given is only the starting point. It has no page and stays dirty, while the other
  // two are examined and written although Examine was never called for them here.
  Pool().WriteBatchAround(Buffer(lone));
  EXPECT_EQ(ScratchMemoryStats().pagesWritten, 2);
  EXPECT_EQ(StateOf(lone), BufferState::kDirty);
  EXPECT_EQ(StateOf(a), BufferState::kClean);
  EXPECT_EQ(StateOf(b), BufferState::kClean);
  ExpectConsistent();
}

// One idle pass examines the changed buffers and writes every dirty one that
// has a scratch page, each once; a dirty buffer without a page waits for
// eviction, and idle does not spin on it.
TEST_F(PageBufferTest, IdleStepExaminesThenWritesEveryChangedPageOnce) {
  MakeScratchReady();
  std::vector<VMBlockId> ids;
  for (uint16_t i = 0; i < 5; ++i) {
    ids.push_back(NewBlock(i));
    Record(ids.back()).EnsureDiskPage(ids.back(), 0);
    WritePattern(ids.back(), uint8_t(5 + i));
  }
  const VMBlockId pageless = NewBlock(5);
  WritePattern(pageless, 11);
  // Counts the calls that found work. The limit of 20 only keeps a faulty loop from running for
  // ever; two calls with work are the most allowed.
  int passes = 0;
  while (Pool().IdleStep() && passes < 20) ++passes;
  EXPECT_LE(passes, 2);
  EXPECT_FALSE(Pool().IdleStep());
  for (VMBlockId id : ids) EXPECT_EQ(StateOf(id), BufferState::kClean) << id;
  // The pageless buffer is examined along with the rest but left dirty, and idle must report no
  // more work in spite of it.
  EXPECT_EQ(StateOf(pageless), BufferState::kDirty);
  EXPECT_EQ(ScratchMemoryStats().pagesWritten, 5);
  for (uint16_t i = 0; i < 5; ++i) EXPECT_TRUE(HoldsPattern(ids[i], uint8_t(5 + i))) << i;
  ExpectConsistent();
}

// A pool small enough to fill by hand. The tests below use 18 as the number of loads that takes
// every buffer, so a change to the memory size here has to be carried over to them.
class SmallPoolTest : public VMTest {
 protected:
  // 26 buffers estimated: at most 18, 16 at start.
  void SetUp() override { StartVM(196608 + 26 * 16448, 16384); }
};

TEST_F(SmallPoolTest, GetFreeBufferMakesTheScratchDiskReadyBeforeEvicting) {
  ASSERT_EQ(Store().Maximum(), 18);
  for (int i = 0; i < 18; ++i) VMLoadBlock(NewBlock(uint16_t(i)));
  EXPECT_EQ(Store().BuffersWithMemory(), 18);
  // Filling the pool needs no disk, so the scratch disk is still not ready. It is set up only when
  // a buffer must be given up.
  EXPECT_FALSE(vm::IsScratchReady::Call());
  PageBuffer* buffer = nullptr;
  auto caught = CatchAnyFailure([&] { buffer = GetFreeBuffer(); });
  EXPECT_FALSE(caught.raised);
  EXPECT_NE(buffer, nullptr);
  EXPECT_TRUE(vm::IsScratchReady::Call());
  // The loaded blocks were all empty, so the buffer that was given up had nothing to write.
  EXPECT_EQ(ScratchMemoryStats().pagesWritten, 0);
  ExpectConsistent();
}

TEST_F(SmallPoolTest, LoadingWithEveryBufferPinnedRaisesOutOfMemory) {
  std::vector<VMBlockId> held;
  for (int i = 0; i < 18; ++i) {
    held.push_back(NewBlock(uint16_t(i)));
    VMLoadBlock(held.back());
    Buffer(held.back()).Pin();
  }
  const VMBlockId extra = NewBlock(18);
  // Pinned buffers cannot be evicted and the pool is at its maximum, so the load must raise. The
  // extra block stays non-resident, with no buffer half attached.
  EXPECT_FAILURE(kMemFullErr, VMLoadBlock(extra));
  EXPECT_FALSE(Record(extra).IsResident());
  // The pins are released again so that none remain when consistency is checked.
  for (VMBlockId id : held) Buffer(id).Unpin();
  ExpectConsistent();
}

TEST_F(SmallPoolTest, ScratchDiskThatCannotBeMadeReadyRaisesItsError) {
  // The error is set before any block is loaded, yet the first 18 loads do not meet it because
  // they never need the disk. The 19th has to evict, and the disk's own code, -34, reaches the
  // caller instead of an out-of-memory error.
  SetScratchMemoryReadyError(-34);
  for (int i = 0; i < 18; ++i) VMLoadBlock(NewBlock(uint16_t(i)));
  EXPECT_FAILURE(-34, VMLoadBlock(NewBlock(18)));
  ExpectConsistent();
}

}  // namespace
