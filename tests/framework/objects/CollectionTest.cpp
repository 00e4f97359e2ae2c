/*
 * Exercises the 1-based growable arrays, object and value lists, their iterators and a pixel
 * packing helper. DequeFixture builds a list of numbered TNoted objects, a test changes it, often
 * in the middle of a walk, and the ids read back show the order that resulted. The fixture keeps
 * ownership of its objects, so a test may remove them from the list without freeing them. Some
 * tests store plain numbers cast to object pointers; those must leave the list before anything
 * could treat them as objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/objects/CollectionAdornerList.h"
#include "framework/objects/CollectionIterator.h"
#include "framework/objects/CollectionLongLists.h"
#include "framework/objects/ObjectDeque.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/PixelRecordPacking.h"

namespace {

// Objects that note their own end.
struct TNoted : TBaseObject {
  explicit TNoted(int id, std::vector<int>* freed = nullptr) : id(id), freed(freed) {}
  // Objects in a DequeFixture have no vector, so their end goes unrecorded. A vector that is
  // passed in belongs to the test and must outlive the object.
  ~TNoted() override {
    if (freed) freed->push_back(id);
  }
  int id;
  std::vector<int>* freed;
};

// The cast is unchecked: a null entry or a number cast to a pointer would be read as a TNoted, so
// use this only on lists that hold real ones.
int IdOf(TBaseObject* o) { return static_cast<TNoted*>(o)->id; }

// A deque of objects 1..n; the test owns the objects.
struct DequeFixture {
  TObjectDeque* deque = NewObjectDeque();
  std::vector<TNoted*> objects;
  explicit DequeFixture(int n) {
    for (int i = 1; i <= n; ++i) objects.push_back(new TNoted(i));
    for (TNoted* o : objects) deque->Append(o);
  }
  // The list is freed by itself and the objects one by one after it. A test whose list has already
  // gone must set deque to null, or it would be freed twice here.
  ~DequeFixture() {
    if (deque) deque->Free();
    for (TNoted* o : objects) o->Free();
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    deque->Each([&](TBaseObject* o) { ids.push_back(IdOf(o)); });
    return ids;
  }
};

TEST(ElementArrayTest, RoomGrowsAndShrinksByTheIncrement) {
  TLongArrayD* list = new TLongArrayD;
  list->InitLongArrayD();
  EXPECT_EQ(list->Capacity(), 6);
  // Entries are counted from 0, so growth[6] is the state after the seventh append, the first one
  // that no longer fits into 6 places and takes the room to 12.
  std::vector<std::pair<int, int>> growth;  // (count, room) after each append
  for (int i = 1; i <= 18; ++i) {
    list->Append(i);
    growth.emplace_back(list->GetSize(), list->Capacity());
  }
  EXPECT_EQ(growth[5], std::make_pair(6, 6));
  EXPECT_EQ(growth[6], std::make_pair(7, 12));
  EXPECT_EQ(growth[11], std::make_pair(12, 12));
  EXPECT_EQ(growth[12], std::make_pair(13, 18));
  // Removes 13 elements from position 6 on, leaving 1 to 5; the room falls from 18 back to 6, the
  // smallest multiple of 6 that holds them.
  list->DeleteElementsAt(6, 13);
  EXPECT_EQ(list->GetSize(), 5);
  EXPECT_EQ(list->Capacity(), 6);
  list->DeleteElementsAt(4, 100);  // past the end: up to the end
  EXPECT_EQ(list->GetSize(), 3);
  EXPECT_EQ(list->PopLast(), 3);
  list->Free();

  TElementArray* sixes = new TElementArray;
  // Room for 7 elements of 6 bytes: the room is rounded up to 12, the next multiple of 6, and each
  // element is padded to a stride of 8.
  sixes->InitElementArray(7, 6);
  EXPECT_EQ(sixes->Capacity(), 12);
  EXPECT_EQ(sixes->Stride(), 8);
  // The source uses the padded layout too: the second element starts at byte 8, so its sixth byte
  // is the 12.
  const uint8_t two[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12};
  sixes->InsertElementsBefore(1, two, 2);
  EXPECT_EQ(static_cast<uint8_t*>(sixes->ElementPtr(2)) - static_cast<uint8_t*>(sixes->ElementPtr(1)), 8);
  uint8_t second[6];
  sixes->GetElementsAt(2, second, 1);
  EXPECT_EQ(second[5], 12);
  // Positions start at 1, so 0 names no element and answers null.
  EXPECT_EQ(sixes->ElementPtr(0), nullptr);
  sixes->Free();
}

TEST(ElementArrayTest, InsertionIndexesAndOtherErrors) {
  DequeFixture f(3);
  TNoted extra(9);
  f.deque->InsertAt(4, &extra);  // count + 1 appends
  EXPECT_EQ(f.Ids(), (std::vector<int>{1, 2, 3, 9}));
  // With 4 elements the valid positions are 1 to 5, where 5 would append; 6 and 0 lie just outside
  // on either side.
  EXPECT_FAILURE(kUnimplemented, f.deque->InsertAt(6, &extra));
  EXPECT_FAILURE(kUnimplemented, f.deque->InsertAt(0, &extra));
  // Takes the stack object out again: IndexOf must answer 0 for it below, and it ends before the
  // fixture does.
  f.deque->DeleteAt(4);
  EXPECT_FAILURE(kUnimplemented, f.deque->Clone());
  // A search without a match raises a failure instead of answering null, so callers must be sure
  // of a match or be ready to catch.
  EXPECT_FAILURE(kUnimplemented, f.deque->FirstThat([](TBaseObject* o) { return IdOf(o) == 7; }));
  EXPECT_EQ(f.deque->FirstThat([](TBaseObject* o) { return IdOf(o) > 1; }), f.objects[1]);
  // The false turns the search round: objects 2 and 3 both match, and from the back 3 is met
  // first.
  EXPECT_EQ(f.deque->FirstThatValue([](TBaseObject* o) { return IdOf(o) > 1; }, false), f.objects[2]);
  EXPECT_EQ(f.deque->IndexOf(&extra), 0);
  EXPECT_EQ(f.deque->IndexOf(f.objects[2]), 3);

  TObjectDeque* empty = NewObjectDeque();
  EXPECT_FAILURE(kUnimplemented, empty->FirstThat([](TBaseObject*) { return true; }));
  EXPECT_EQ(empty->First(), nullptr);
  EXPECT_EQ(empty->PopLast(), nullptr);
  empty->Free();

  std::vector<int> visited;
  // The callback never accepts an index, so the walk covers the whole list and shows its backward
  // order.
  f.deque->FirstIndexThat([&](int32_t i) { visited.push_back(i); return false; }, false);
  EXPECT_EQ(visited, (std::vector<int>{3, 2, 1}));
}

TEST(CollectionIteratorTest, DeletingTheCurrentElementVisitsEveryOtherOnce) {
  DequeFixture f(6);
  std::vector<int> visited;
  TArrayIterator it(f.deque);
  for (TBaseObject* o = it.FirstObject(); it.More(); o = it.NextObject()) {
    visited.push_back(IdOf(o));
    // Deleting 2 at position 2 moves 3 into that position. The iterator has to allow for this, or
    // its next step would go to position 3 and skip object 3.
    if (IdOf(o) % 2 == 0) f.deque->Delete(o);
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.Ids(), (std::vector<int>{1, 3, 5}));
}

TEST(CollectionIteratorTest, InsertionsDuringAWalk) {
  DequeFixture f(3);
  TNoted before(10), after(20), atEnd(30);
  std::vector<int> visited;
  {
    TArrayIterator it(f.deque);
    for (TBaseObject* o = it.FirstObject(); it.More(); o = it.NextObject()) {
      visited.push_back(IdOf(o));
      if (IdOf(o) == 2) {
        f.deque->InsertFirst(&before);              // before the current: not visited
        // The index must be read after InsertFirst, which has moved the current object from 2 to
        // 3. Position 4 is then directly ahead of the walk.
        f.deque->InsertAt(it.CurrentIndex() + 1, &after);  // ahead: visited
        // The walk's end was the third position and has moved to the fifth with the two earlier
        // insertions. This object lands in the sixth and stays unvisited.
        f.deque->Append(&atEnd);                    // past the walk's last index
      }
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 20, 3}));
  EXPECT_EQ(f.Ids(), (std::vector<int>{10, 1, 2, 20, 3, 30}));
  // The three added objects live on the stack and end before the fixture, so the list must let go
  // of them first.
  f.deque->DeleteAll();
}

TEST(CollectionIteratorTest, BackwardWalksAndNestedIterators) {
  DequeFixture f(5);
  std::vector<int> visited;
  TArrayIterator outer(f.deque, false);
  for (TBaseObject* o = outer.FirstObject(); outer.More(); o = outer.NextObject()) {
    visited.push_back(IdOf(o));
    if (IdOf(o) == 4) {
      // Both iterators stand on the same list and must each follow the deletions. The inner one
      // removes 4, on which the outer one stands, and 5, which the outer one has passed; the outer
      // walk still goes on with 3.
      TArrayIterator inner(f.deque);
      for (TBaseObject* p = inner.FirstObject(); inner.More(); p = inner.NextObject())
        if (IdOf(p) >= 4) f.deque->Delete(p);  // the current one and one already passed
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(f.Ids(), (std::vector<int>{1, 2, 3}));
  // An iterator may be made without a list; it then acts like a walk over an empty one.
  TArrayIterator none(nullptr);
  EXPECT_FALSE(none.More());
  EXPECT_EQ(none.FirstObject(), nullptr);
}

TEST(CollectionIteratorTest, ListFreedInsideItsWalkStaysReadableUntilTheWalkEnds) {
  DequeFixture f(3);
  int visits = 0;
  {
    TArrayIterator it(f.deque);
    for (it.FirstObject(); it.More(); it.NextObject()) {
      ++visits;
      // While an iterator is on the list, Free only marks it and empties it. The size of 0 ends
      // the loop after this visit, and the memory stays valid for the two checks below.
      f.deque->Free();
      EXPECT_TRUE(f.deque->IsFreePending());
      EXPECT_EQ(f.deque->GetSize(), 0);
    }
  }
  EXPECT_EQ(visits, 1);
  // Without this the fixture's destructor would free the list a second time.
  f.deque = nullptr;  // freed by the iterator's end; ASan reports it otherwise
}

TEST(CollectionIteratorTest, DeletingARangeAroundTheCurrentElement) {
  // Walks over 1..8 that delete 3..6 while standing on 4: forward goes on
  // with 7, backward with 2, and neither leaves the list.
  for (bool forward : {true, false}) {
    DequeFixture f(8);
    std::vector<int> visited;
    TArrayIterator it(f.deque, forward);
    for (TBaseObject* o = it.FirstObject(); it.More(); o = it.NextObject()) {
      // Stops the test at once if the walk steps outside the list, before IdOf would follow a null
      // pointer.
      ASSERT_NE(o, nullptr);
      visited.push_back(IdOf(o));
      // The arguments are a start and a count: 4 elements from position 3. Going forward, 7 has
      // then moved to position 3, which lies before the position the walk stood on.
      if (IdOf(o) == 4) f.deque->DeleteElementsAt(3, 4);
    }
    EXPECT_EQ(visited, forward ? (std::vector<int>{1, 2, 3, 4, 7, 8})
                               : (std::vector<int>{8, 7, 6, 5, 4, 2, 1}));
  }
  // A backward walk whose first index lies in a deleted range.
  DequeFixture g(5);
  TArrayIterator it(g.deque, false);
  it.FirstObject();
  g.deque->DeleteElementsAt(1, 5);
  EXPECT_EQ(it.NextObject(), nullptr);
  EXPECT_FALSE(it.More());
}

TEST(CollectionIteratorTest, AFailureEndsTheIterator) {
  DequeFixture f(2);
  CaughtFailure caught = CatchAnyFailure([&] {
    TArrayIterator it(f.deque);
    it.FirstObject();
    RaiseFailure(kMemFullErr);
  });
  EXPECT_TRUE(caught.raised);
  // The iterator lived in the block that the failure left. If it were still registered, the list
  // would hold on to an iterator that no longer exists.
  EXPECT_FALSE(f.deque->HasIterators());
}

TEST(ObjectListTest, FreeAllObjectsFrontToBackEvenWhenObjectsLeave) {
  std::vector<int> freed;
  TObjectDeque* deque = NewObjectDeque();
  // An object that takes itself out of the list as it ends.
  struct TLeaving : TNoted {
    TLeaving(int id, std::vector<int>* freed, TObjectList* list) : TNoted(id, freed), list(list) {}
    // Changes the list while the list is freeing its objects. The base destructor runs after this
    // one, so the id is noted when the object has already left.
    ~TLeaving() override { list->Delete(this); }
    TObjectList* list;
  };
  deque->Append(new TLeaving(1, &freed, deque));
  deque->Append(nullptr);
  deque->Append(new TLeaving(2, &freed, deque));
  deque->Append(new TNoted(3, &freed));
  // Unlike Free on the list alone, this frees the objects as well, passing over the null entry. It
  // answers null so that the caller's pointer can be cleared in the same statement.
  deque = FreeCollection(deque);
  EXPECT_EQ(deque, nullptr);
  EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
}

TEST(ObjectListTest, OrderingAndDequeOperations) {
  DequeFixture f(3);
  TObjectDeque* d = f.deque;
  TBaseObject* a = f.objects[0];
  TBaseObject* b = f.objects[1];
  TBaseObject* c = f.objects[2];
  d->DeleteAll();
  // The order is that of the values as unsigned numbers: fixed values, not
  // heap addresses, so that the order does not depend on the allocator.
  auto value = [](uintptr_t v) { return reinterpret_cast<TBaseObject*>(v); };
  for (uintptr_t v : {0x300, 0x100, 0x200, 0x100}) d->InsertOrdered(value(v));
  std::vector<TBaseObject*> values;
  d->Each([&](TBaseObject* o) { values.push_back(o); });
  EXPECT_EQ(values, (std::vector<TBaseObject*>{value(0x100), value(0x100), value(0x200), value(0x300)}));
  d->DeleteAll();
  for (uintptr_t v : {0x300, 0x100, 0x200, 0x100}) d->Append(value(v));
  d->Sort();
  values.clear();
  d->Each([&](TBaseObject* o) { values.push_back(o); });
  EXPECT_EQ(values, (std::vector<TBaseObject*>{value(0x100), value(0x100), value(0x200), value(0x300)}));
  // The two equal values 0x100 take positions 1 and 2, so 0x200 is at 3; 0 means not found.
  EXPECT_EQ(d->IndexOfEqual(value(0x200)), 3);
  EXPECT_EQ(d->IndexOfEqual(value(0x400)), 0);
  d->DeleteAll();  // the values are not objects: nothing may free them
  d->Push(a);
  d->Push(b);
  d->InsertFirst(c);
  // AtPut replaces and does not shift: c, a, b becomes c, c, b. The fixture still owns a and frees
  // it.
  d->AtPut(2, c);
  EXPECT_EQ(f.Ids(), (std::vector<int>{3, 3, 2}));
  EXPECT_EQ(d->PopLast(), b);  // stack order
  EXPECT_EQ(d->Last(), c);
  d->DeleteAll();
}

TEST(ValueListTest, LongListsAndAdorners) {
  TLongArrayD* d = new TLongArrayD;
  d->InitLongArrayD();
  // The values end up as 1, 3, 3, 5. InsertFirst and AppendThroughInsert then place 9 and 0 at the
  // ends without regard to that order.
  for (int32_t v : {5, 1, 3, 3}) d->Insert(v);  // before the first greater value
  d->InsertFirst(9);
  d->AppendThroughInsert(0);
  std::vector<int32_t> values;
  TArrayIterator it(d);
  for (int32_t v = it.FirstElement(); it.More(); v = it.NextElement()) values.push_back(v);
  EXPECT_EQ(values, (std::vector<int32_t>{9, 1, 3, 3, 5, 0}));
  int32_t index = 0;
  // The callback answers 0 for a match, and the first match is reported: the 3 at position 3.
  // Without a match the index is the count plus one, here 7.
  EXPECT_TRUE(d->LinearSearch([](int32_t v) { return v - 3; }, index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(d->LinearSearch([](int32_t v) { return v - 7; }, index));
  EXPECT_EQ(index, 7);
  // Removes just the first 3. The second one moves up from position 4 into its place, so IndexOf
  // still answers 3.
  d->DeleteValue(3);
  EXPECT_EQ(d->IndexOf(3), 3);
  EXPECT_EQ(d->IndexOf(42), 0);
  d->Free();

  TLongList* list = new TLongList;
  list->InitLongList();
  for (int32_t v : {4, 2, 8}) list->Insert(v);  // appends
  EXPECT_EQ(list->Last(), 8);
  list->DeleteValue(2);
  int32_t sum = 0;
  list->Each([&](int32_t v) { sum += v; });
  EXPECT_EQ(sum, 12);
  list->DeleteAllAndFree();

  TAdornerList* adorners = new TAdornerList;
  adorners->InitAdornerList();
  // These addresses are made up, so the list may store and compare them but must never follow
  // them.
  auto* first = reinterpret_cast<TAdorner*>(uintptr_t(0x100));
  auto* second = reinterpret_cast<TAdorner*>(uintptr_t(0x200));
  adorners->AddUnique(first, 50);
  adorners->AddUnique(second, -10);
  adorners->AddUnique(first, 50);  // already there
  // An entry counts as present only if adorner and priority both match, so the same adorner enters
  // again under 60. Lower priorities come first: -10, 50, 60.
  adorners->AddUnique(first, 60);
  ASSERT_EQ(adorners->GetSize(), 3);
  EXPECT_EQ(adorners->AdornerAt(1), second);
  EXPECT_EQ(adorners->PriorityAt(1), -10);
  EXPECT_EQ(adorners->PriorityAt(3), 60);
  adorners->Free();
}

TEST(ElementArrayTest, SortedSearchAnswersTheInsertionPosition) {
  TLongArrayD* d = new TLongArrayD;
  d->InitLongArrayD();
  for (int32_t v : {10, 20, 30}) d->Append(v);
  // Builds the comparison that Search expects: given a position, it answers below 0 if the key
  // belongs before that element, above 0 if after it, and 0 on a match.
  auto by = [d](int32_t key) { return [d, key](int32_t i) { return key < d->At(i) ? -1 : key > d->At(i) ? 1 : 0; }; };
  struct Case {
    int32_t key, index;
    bool found;
  } cases[] = {{5, 1, false}, {10, 1, true}, {25, 3, false}, {30, 3, true}, {35, 4, false}};
  for (const Case& c : cases) {
    // Starts from a value that is no position, so a search that leaves the index unset shows up.
    // For 25 the answer is 3, where it would go between 20 and 30.
    int32_t index = -1;
    EXPECT_EQ(d->Search(by(c.key), index), c.found) << c.key;
    EXPECT_EQ(index, c.index) << c.key;
  }
  d->DeleteAll();
  int32_t index = -1;
  EXPECT_FALSE(d->Search(by(1), index));
  EXPECT_EQ(index, 1);
  d->Free();
}

TEST(CollectionPackingTest, KeepsBytesThreeTwoOne) {
  const uint8_t source[8] = {0, 'r', 'g', 'b', 9, 1, 2, 3};
  uint8_t packed[6] = {};
  // Each group of 4 bytes loses its first byte and has the other three reversed: 9, 1, 2, 3
  // becomes 3, 2, 1.
  PackLongsTo24Reversed(source, packed, 2);
  EXPECT_EQ(std::vector<uint8_t>(packed, packed + 6), (std::vector<uint8_t>{'b', 'g', 'r', 3, 2, 1}));
}

}  // namespace
