/*
 * Tests object memory, the root object's Free, Clone and change messages, and the registry that
 * records which object depends on which. Memory is checked through the header in front of each
 * block and the count of live objects. Change messages and Free reach whichever registry is
 * installed globally, so tests that install one must also take it out before it ends. Some memory
 * tests apply only to builds with or without the memory checker and skip themselves in the other.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "framework/objects/DependencyRegistry.h"
#include "framework/objects/ObjectMemoryChecks.h"
#include "framework/objects/RootObject.h"
#include "tests/support/FailureTesting.h"

namespace {

// Adds one to a counter owned by the test when it ends. The payload gives Clone and the
// use-after-free test some contents to read.
class Counted : public TBaseObject {
 public:
  explicit Counted(int* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Counted() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }
  FourCharCode GetClassID() const override { return FourCC("cntd"); }
  int* destroyed_;
  int payload[10] = {};
};

// Replaces only the delivery of a message; the recording of dependencies stays that of the real
// table.
class NotifyCounter : public TDependencyTable {
 public:
  void Notify(TBaseObject*, int32_t changeCode, void*) override {
    ++notified;
    lastCode = changeCode;
  }
  int notified = 0;
  int32_t lastCode = 0;
};

class RegistryInstalled : public testing::Test {
 protected:
  void SetUp() override { SetDependencyRegistry(&registry_); }
  // The registry is a member of the fixture, so the global pointer must be cleared before the
  // fixture goes.
  void TearDown() override { SetDependencyRegistry(nullptr); }
  NotifyCounter registry_;
};

TEST(ObjectMemory, WithoutAPoolBlocksAreDirectAndZeroFilled) {
  auto* object = static_cast<uint8_t*>(NewObjectMemory(100));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u);
  // A negative size marks a block that was allocated directly and not taken from a pool.
  EXPECT_EQ(ObjectHeaderOf(object).size, -100);
  EXPECT_EQ(ObjectHeaderOf(object).poolWord, 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(object[i], 0) << i;
  // Read while the object is still live, so its release must lower the count by exactly one, and
  // freeing null must leave it there.
  int64_t live = GetObjectAllocatorStatistics().liveObjects;
  FreeObjectMemory(object);
  EXPECT_EQ(GetObjectAllocatorStatistics().liveObjects, live - 1);
  FreeObjectMemory(nullptr);
  EXPECT_EQ(GetObjectAllocatorStatistics().liveObjects, live - 1);
}

// The product build forgives a second free of an object; builds under the
// memory checker hand objects to it, so that a second free and a use after
// free are reported where they happen.
TEST(ObjectMemory, ASecondFreeDoesNothingInTheProductBuild) {
  if (kObjectsThroughMalloc) GTEST_SKIP() << "objects go to the memory checker in this build";
  void* object = NewObjectMemory(100);
  int64_t live = GetObjectAllocatorStatistics().liveObjects;
  FreeObjectMemory(object);
  FreeObjectMemory(object);
  EXPECT_EQ(GetObjectAllocatorStatistics().liveObjects, live - 1);
}

TEST(ObjectMemoryDeathTest, TheMemoryCheckerSeesASecondFreeAndAUseAfterFree) {
  if (!kObjectsThroughMalloc) GTEST_SKIP() << "the product build keeps its own object memory";
  // This style runs the test program anew for the dying part, which does not rely on forking a
  // process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* object = NewObjectMemory(100);
        FreeObjectMemory(object);
        FreeObjectMemory(object);
      },
      "heap-use-after-free|double-free");
  EXPECT_DEATH(
      {
        auto* object = new Counted;
        object->Free();
        object->Free();
      },
      "heap-use-after-free|double-free");
  EXPECT_DEATH(
      {
        auto* object = new Counted;
        object->Free();
        std::printf("%d\n", object->payload[3]);
      },
      "heap-use-after-free");
}

TEST(ObjectMemory, RequestsOverTheLimitRaiseMinus108) {
  void* largest = nullptr;
  // 32767 is the largest size allowed, and one byte more raises the failure.
  EXPECT_FALSE(CatchAnyFailure([&] { largest = NewObjectMemory(32767); }).raised);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(ObjectHeaderOf(largest).size, -32767);
  FreeObjectMemory(largest);
  EXPECT_FAILURE(kMemFullErr, NewObjectMemory(32768));
  EXPECT_GE(GetObjectAllocatorStatistics().largestRequest, 32767);
}

TEST_F(RegistryInstalled, ChangedNotifiesOnlyForAZeroStatus) {
  auto* object = new Counted;
  // A status other than 0 is handed back unchanged and keeps the message from being sent.
  EXPECT_EQ(object->Changed(5, object, nullptr, -43), -43);
  EXPECT_EQ(registry_.notified, 0);
  EXPECT_EQ(object->ChangedSimple(28, nullptr), 0);
  EXPECT_EQ(registry_.notified, 1);
  EXPECT_EQ(registry_.lastCode, 28);
  object->Free();
}

TEST_F(RegistryInstalled, FreeDropsTheDependenciesUnlessAskedOnceToKeepThem) {
  int destroyed = 0;
  auto* model = new Counted(&destroyed);
  auto* view = new Counted(&destroyed);
  auto* other = new Counted(&destroyed);
  model->AddDependency(view);
  other->AddDependency(model);
  EXPECT_EQ(registry_.ForwardList().size(), 2u);

  // Holds for a single Free. The entry linking model and view therefore outlives view, and both
  // entries are still there after it is gone.
  KeepDependenciesOnNextFree();
  view->Free();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(registry_.ForwardList().size(), 2u);
  model->Free();  // the flag was used up: both of model's entries go
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(registry_.ForwardList().empty());
  EXPECT_TRUE(registry_.BackwardList().empty());
  other->Free();
  EXPECT_EQ(destroyed, 3);
}

TEST(RootObject, CloneIsAShallowCopyOfTheSameClass) {
  auto* original = new Counted;
  original->payload[9] = 1234;
  TBaseObject* copy = original->Clone();
  ASSERT_NE(copy, original);
  EXPECT_EQ(copy->GetClassID(), FourCC("cntd"));
  EXPECT_EQ(static_cast<Counted*>(copy)->payload[9], 1234);
  // The copy's size comes from the original's block, so the fields of the derived class are copied
  // as well.
  EXPECT_EQ(ObjectHeaderOf(copy).size, ObjectHeaderOf(original).size);
  copy->Free();
  original->Free();
  // Lives on the stack and so must not be freed.
  TBaseObject plain;
  EXPECT_EQ(plain.GetClassID(), 0u);
  EXPECT_TRUE(IsNotNull(&plain));
  EXPECT_FALSE(IsNotNull(nullptr));
}

TEST(DependencyRegistry, TheBaseRegistryRecordsNothing) {
  TDependencyRegistry base;
  SetDependencyRegistry(&base);
  TBaseObject a, b;
  a.AddDependency(&b);
  EXPECT_EQ(a.ChangedSimple(1, nullptr), 0);
  SetDependencyRegistry(nullptr);
}

TEST(DependencyRegistry, EntriesAreKeptOnceInDescendingOrderWithTheirMirrors) {
  TDependencyTable table;
  TBaseObject objects[4];
  TBaseObject* a = &objects[0];
  TBaseObject* b = &objects[1];
  TBaseObject* c = &objects[2];
  TBaseObject* d = &objects[3];
  table.AddDependency(a, b, 1);
  table.AddDependency(c, a, 2);
  table.AddDependency(a, d, 3);
  // The pair alone decides whether an entry exists; the different third argument does not make a
  // new one.
  table.AddDependency(a, b, 9);  // already there
  // A reference to the table's own list, so the sizes read further down follow later changes.
  const auto& forward = table.ForwardList();
  ASSERT_EQ(forward.size(), 3u);
  for (size_t i = 1; i < forward.size(); ++i) {
    // The comparison is strict, so it also proves that no pair is stored twice. Array addresses
    // rise from a to d, which gives the order (c, a), (a, d), (a, b).
    EXPECT_TRUE(forward[i - 1].first > forward[i].first ||
                (forward[i - 1].first == forward[i].first &&
                 forward[i - 1].second > forward[i].second));
  }
  ASSERT_EQ(table.BackwardList().size(), 3u);

  // The entry was added with 3 and is found with 0, so the third argument plays no part in
  // removal. Its mirror must go with it.
  table.RemoveDependency(a, d, 0);
  EXPECT_EQ(forward.size(), 2u);
  EXPECT_EQ(table.BackwardList().size(), 2u);

  // Everything a depends on and everything that depends on a.
  table.AddDependency(b, c, 4);
  // Takes out (a, b), where a comes first, and (c, a), where it comes second. Only (b, c) does not
  // involve a.
  table.RemoveAllDependencies(a);
  ASSERT_EQ(forward.size(), 1u);
  EXPECT_EQ(forward[0].first, reinterpret_cast<uintptr_t>(b));
  EXPECT_EQ(forward[0].second, reinterpret_cast<uintptr_t>(c));
  ASSERT_EQ(table.BackwardList().size(), 1u);
  // The mirror list stores the pair the other way round, with c first.
  EXPECT_EQ(table.BackwardList()[0].first, reinterpret_cast<uintptr_t>(c));

  // A dependent of none matches any.
  table.RemoveDependency(b, nullptr, 0);
  EXPECT_TRUE(forward.empty());
  EXPECT_TRUE(table.BackwardList().empty());
}

TEST(DependencyRegistry, ARegistryThatGoesIsForgotten) {
  auto* table = new TDependencyTable;
  SetDependencyRegistry(table);
  table->Free();
  // The freed table must withdraw itself from the global pointer; otherwise the next change
  // message would go to freed memory.
  EXPECT_EQ(GetDependencyRegistry(), nullptr);
}

}  // namespace
