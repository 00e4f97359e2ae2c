// The busy-cursor source and its ring, and the shared default operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/application/Application.h"
#include "framework/application/BusyCursorSource.h"
#include "framework/objects/RootObject.h"
#include "framework/objects/SharedDefaultOperations.h"
#include "framework/views/WindowServices.h"
#include "platform/kernel/Resource.h"
#include "platform/user/Cursor.h"
#include "toolbox/CursorState.h"
#include "toolbox/Failure.h"

namespace {

// Builds a ring by hand: the count in bytes 0 to 1, the current entry in bytes 2 to 3 and the
// record handles from byte 8. Three entries with 8-byte handles take 8 + 3 * 8 = 32 bytes. Each
// record holds just a 2-byte id, enough for IdOf but not a full cursor. The caller releases the
// result with FreeRing.
MemoryHandle RingOf(const std::vector<int16_t>& ids, int16_t current) {
  MemoryHandle ring = NewMemoryHandle(int32_t(8 + ids.size() * sizeof(MemoryHandle)));
  const int16_t count = int16_t(ids.size());
  std::memcpy(HandleData(ring), &count, 2);
  std::memcpy(HandleData(ring) + 2, &current, 2);
  for (size_t i = 0; i < ids.size(); ++i) {
    MemoryHandle record = NewMemoryHandle(2);
    std::memcpy(HandleData(record), &ids[i], 2);
    std::memcpy(HandleData(ring) + 8 + i * sizeof(MemoryHandle), &record, sizeof record);
  }
  return ring;
}

// The records go first, because their handles are read out of the ring.
void FreeRing(MemoryHandle ring) {
  for (int16_t i = 0; i < CursorRingCount(ring); ++i) DisposeMemoryHandle(CursorRingEntry(ring, i));
  DisposeMemoryHandle(ring);
}

int16_t IdOf(MemoryHandle record) {
  int16_t id = 0;
  std::memcpy(&id, HandleData(record), 2);
  return id;
}

TEST(BusyCursorSourceTest, MakesTheWatchRingAndShowsItsCurrentCursor) {
  TBusyCursorSource* source = MakeBusyCursorSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(MakeBusyCursorSource(), source);  // one for the run
  EXPECT_EQ(GetBusyCursorSource(), source);
  source->ShowCurrentCursor();  // no ring yet: nothing
  MemoryHandle ring = source->MakeCursorRing();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(CursorRingCount(ring), 1);
  EXPECT_EQ(CursorRingCurrent(ring), 0);
  MemoryHandle watch = CursorRingEntry(ring, 0);
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(IdOf(watch), kWatchCursorId);
  EXPECT_EQ(RingBufferNextSlot(ring), watch);  // one entry: always the same
  EXPECT_EQ(CursorRingCurrent(ring), 0);
  // Setting the arrow first makes the next check mean something: the watch can then only have come
  // from ShowCurrentCursor.
  SetCursorFromRecord(kArrowCursorRecord);
  source->ShowCurrentCursor();
  EXPECT_EQ(LastCursorId(), kWatchCursorId);
  // 32514 is the number of the system's IDC_WAIT cursor.
  EXPECT_EQ(CurrentCursorHandle(), LoadCursor(nullptr, MAKEINTRESOURCE(32514)));
  SetCursorFromRecord(kArrowCursorRecord);
  // Free also clears the shared pointer, so the local source must not be used after this.
  source->Free();
  EXPECT_EQ(GetBusyCursorSource(), nullptr);
}

TEST(BusyCursorSourceTest, TheApplicationMakesItAtStartUp) {
  // Removes a source an earlier test may have left, so that a source found after Init was made by
  // Init. Deleting null is harmless.
  delete GetBusyCursorSource();
  {
    TApplication application;
    application.Init(kNoFourCC);
    EXPECT_NE(GetBusyCursorSource(), nullptr);
  }
  delete GetBusyCursorSource();
}

TEST(BusyCursorSourceTest, RingTurnsRoundAndAnEmptyRingGivesNothing) {
  MemoryHandle ring = RingOf({357, 1053, 1027}, 0);
  std::vector<int16_t> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(IdOf(RingBufferNextSlot(ring)));
  // The ring moves on before it answers: from entry 0 it gives entries 1 and 2, wraps to 0, then
  // gives 1 again.
  EXPECT_EQ(seen, (std::vector<int16_t>{1053, 1027, 357, 1053}));
  FreeRing(ring);
  MemoryHandle bad = RingOf({357, 1053}, -7);  // a current entry out of range still lands in it
  EXPECT_EQ(IdOf(RingBufferNextSlot(bad)), 357);
  FreeRing(bad);
  MemoryHandle empty = RingOf({}, 0);
  EXPECT_EQ(RingBufferNextSlot(empty), nullptr);
  FreeRing(empty);
  EXPECT_EQ(RingBufferNextSlot(nullptr), nullptr);
}

// Counts its own deletion through a reference, so the counter must outlive the object.
struct TCountedObject : TBaseObject {
  explicit TCountedObject(int& deleted) : deleted_(deleted) {}
  ~TCountedObject() override { ++deleted_; }
  int& deleted_;
};
struct TCountedStackObject : TStackObject {
  explicit TCountedStackObject(int& deleted) : deleted_(deleted) {}
  ~TCountedStackObject() override { ++deleted_; }
  int& deleted_;
};

TEST(SharedDefaultOperationsTest, DeleteWhenThereIsAnObjectAndShowHelpAnswerOne) {
  int deleted = 0;
  EXPECT_EQ(DeleteAndAnswerOne(new TCountedObject(deleted)), 1);
  EXPECT_EQ(DeleteAndAnswerOne(nullptr), 1);
  EXPECT_EQ(DeleteVirtualAndAnswerOne(new TCountedStackObject(deleted)), 1);
  EXPECT_EQ(DeleteVirtualAndAnswerOne(nullptr), 1);
  // Four calls but two deletions: a null pointer still answers 1 and deletes nothing.
  EXPECT_EQ(deleted, 2);

  WindowServices& services = GetWindowServices();
  // The table is shared and this test has no fixture, so the entry is kept here and put back
  // below, before the lambda's captured list goes away.
  const auto saved = services.showHelpContext;
  std::vector<int32_t> topics;
  services.showHelpContext = [&](int32_t topic) { topics.push_back(topic); };
  EXPECT_EQ(ShowHelpTopicAndAnswerOne(nullptr, 1220), 1);
  services.showHelpContext = nullptr;
  EXPECT_EQ(ShowHelpTopicAndAnswerOne(nullptr, 5), 1);  // no help: still handled
  services.showHelpContext = saved;
  EXPECT_EQ(topics, (std::vector<int32_t>{1220}));
}

}  // namespace
