/*
 * Checks that shared objects are freed exactly when their last reference goes, also when a failure
 * leaves the block that holds it. Plane counts its destructions in a global counter, which the
 * counting tests reset first. A last test checks that the row buffer's lock is given back on a
 * failure.
 */
#include <gtest/gtest.h>

#include "framework/objects/RefCounted.h"
#include "framework/objects/RowBuffer.h"
#include "tests/support/FailureTesting.h"

namespace {

int gFreed = 0;
struct Plane : TRefCounted {
  ~Plane() override { ++gFreed; }
};

TEST(RefCountedTest, SelfAssignKeepsTheCount) {
  gFreed = 0;
  RefCountedRef ref(new Plane);
  EXPECT_EQ(ref->RefCount(), 1);
  // Letting go of the old object before holding the new one would free it here, since both are the
  // same.
  ref.Assign(ref);
  ref = ref;
  EXPECT_EQ(ref->RefCount(), 1);
  EXPECT_EQ(gFreed, 0);
  RefCountedRef copy(ref);
  EXPECT_EQ(ref->RefCount(), 2);
  ref.Clear();
  EXPECT_EQ(gFreed, 0);
  copy.Release();
  EXPECT_EQ(gFreed, 1);
}

TEST(RefCountedTest, FailureFreesAnObjectHeldOnlyByAReference) {
  gFreed = 0;
  CaughtFailure caught = CatchAnyFailure([] {
    RefCountedRef only(new Plane);
    RaiseFailure(-108, 0);
  });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(gFreed, 1);
}

TEST(RefCountedTest, OutsideReferenceKeepsTheObjectThroughAFailure) {
  gFreed = 0;
  RefCountedRef outer(new Plane);
  CatchAnyFailure([&] {
    RefCountedRef inner(outer);
    RaiseFailure(-108, 0);
  });
  EXPECT_EQ(gFreed, 0);
  EXPECT_EQ(outer->RefCount(), 1);
}

TEST(RefCountedTest, CloneIsRefused) {
  RefCountedRef ref(new Plane);
  EXPECT_FAILURE(kMemFullErr, ref->Clone());
}

TEST(RowBufferTest, LockReleasesOnAFailure) {
  // Static, because the registered buffer is not withdrawn when the test ends.
  static uint8_t storage[64];
  SetRowBuffer(storage, sizeof storage);
  CatchAnyFailure([] {
    TRowBufferLock lock;
    EXPECT_EQ(lock.Buffer(), storage);
    EXPECT_TRUE(IsRowBufferBusy());
    RaiseFailure(-1, 0);
  });
  EXPECT_FALSE(IsRowBufferBusy());
}

}  // namespace
