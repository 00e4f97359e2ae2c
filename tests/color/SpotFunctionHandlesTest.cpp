// The shared list of custom spot-function handles: equality of handles,
// disposal at menu set-up of the handles no holder reports, and no disposal
// while a print set-up holds the list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "color/SpotFunctionHandles.h"
#include "framework/application/Application.h"

namespace {

// The terminating zero is not stored, so "" gives a handle of size 0. The caller owns the result
// unless it passes it to the handle list.
MemoryHandle HandleOf(const char* text) {
  const int32_t size = int32_t(std::strlen(text));
  MemoryHandle handle = NewMemoryHandle(size);
  if (size > 0) std::memcpy(HandleData(handle), text, size_t(size));
  return handle;
}

TEST(SpotFunctionHandlesTest, EqualHandles) {
  MemoryHandle empty = HandleOf("");
  MemoryHandle round = HandleOf("{ dup mul exch dup mul add 1 exch sub }");
  MemoryHandle same = HandleOf("{ dup mul exch dup mul add 1 exch sub }");
  // As long as round and different only in the last word, so comparing sizes or the first bytes is
  // not enough.
  MemoryHandle other = HandleOf("{ dup mul exch dup mul add 1 exch add }");
  MemoryHandle shorter = HandleOf("{ dup mul }");
  struct Case {
    MemoryHandle a, b;
    bool equal;
  };
  // Null and a handle of size 0 count as equal, while null and a filled handle do not.
  const Case cases[] = {{nullptr, nullptr, true}, {nullptr, empty, true}, {round, same, true},
                        {round, other, false},    {round, shorter, false}, {nullptr, round, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(EqualHandles(c.a, c.b), c.equal);
    // Asked the other way round as well, since the answer must not depend on the order.
    EXPECT_EQ(EqualHandles(c.b, c.a), c.equal);
  }
  for (MemoryHandle h : {empty, round, same, other, shorter}) DisposeMemoryHandle(h);
}

// Each test builds its own application and installs the behaviour that is then found under 'bigs'.
// SetUpMenus calls that handler directly, which runs the disposal pass without any real menu.
class SpotHandleListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new TApplication;
    app->Init(FourCC("VXUT"));
    InstallBigHandleBehaviour();
    behaviour = app->FindAttachedHandler(FourCC("bigs"));
  }
  void TearDown() override { app->Free(); }
  void SetUpMenus() { behaviour->HandleSetupMenus(); }

  TApplication* app = nullptr;
  TAttachedHandler* behaviour = nullptr;
};

TEST_F(SpotHandleListTest, AHandleSharedByTwoDocumentsStaysUntilBothDropIt) {
  ASSERT_NE(behaviour, nullptr);
  MemoryHandle shared = HandleOf("{ abs exch abs add 1 sub }");
  // From here the list disposes of the handle, so the test does not do so itself.
  AddToHandleList(shared);
  AddToHandleList(nullptr);
  EXPECT_EQ(CountListedSpotHandles(), 1) << "null is not listed";
  // The callback is how a holder reports the handle it still uses. While either holder lives,
  // shared counts as in use.
  auto first = std::make_unique<TSpotHandleHolder>([&] { NoteHandleListRemoval(shared); });
  auto second = std::make_unique<TSpotHandleHolder>([&] { NoteHandleListRemoval(shared); });
  EXPECT_TRUE(IsHandleInUse(shared));

  first.reset();
  // The second holder still reports the handle, so this pass must keep it.
  SetUpMenus();
  EXPECT_EQ(CountListedSpotHandles(), 1);

  // A print set-up in progress stops all disposal, and the pass runs at the
  // first set-up after it ends.
  {
    // Holds the list until the end of the block; the handle has no holder after the reset, yet it
    // has to stay.
    TSpotHandleHold hold;
    second.reset();
    SetUpMenus();
    EXPECT_EQ(CountListedSpotHandles(), 1);
  }
  SetUpMenus();
  EXPECT_EQ(CountListedSpotHandles(), 0);
  EXPECT_FALSE(IsHandleInUse(shared));
}

TEST_F(SpotHandleListTest, OnlyAChangedListIsSearched) {
  // No holder reports this one, so only the missing change mark keeps it through the first pass.
  MemoryHandle loose = HandleOf("{ pop }");
  AddToHandleList(loose);
  SetUpMenus();
  EXPECT_EQ(CountListedSpotHandles(), 1) << "nothing marked the list changed";
  MarkHandleListChanged();
  SetUpMenus();
  EXPECT_EQ(CountListedSpotHandles(), 0);
}

}  // namespace
