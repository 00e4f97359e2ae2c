#pragma once
// Planes over a virtual memory with real scratch files (2 MiB, 16 KB
// pages): making planes, their samples as rows, and a hook that records
// every block brought into memory for its pixels.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "imagedata/BlockAccess.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TiledPlane.h"
#include "tests/imagedata/ScratchTestSupport.h"

using Samples = std::vector<uint8_t>;

class PlaneTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // Queued paging with no worker: a transfer waits, listed, until
    // something waits for it.
    if (ListedTransfers()) SetIniFlag(kIniFlagVMAsyncIO, 1);
    StartVM(Budget(), false);
    ASSERT_EQ(VMPageSize(), 16384);
    Accessed().clear();
    SetBlockAccessHook([](VMBlockId id, bool) { Accessed().insert(id); });
  }
  void TearDown() override {
    SetBlockAccessHook(nullptr);
    ScratchTest::TearDown();
  }

  // The VM's memory budget.
  virtual int64_t Budget() const { return kTwoMiB; }
  // Whether page transfers are queued (and stay listed) rather than done at once.
  virtual bool ListedTransfers() const { return false; }

  // Blocks brought into memory for their pixels since the last clear.
  static std::set<VMBlockId>& Accessed() {
    static std::set<VMBlockId> ids;
    return ids;
  }

  static PlaneRef Plane(const LongRect& bounds, int16_t depth = 8) {
    PlaneRef plane;
    auto caught = CatchAnyFailure([&] { plane = NewTiledPlane(bounds, depth); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return plane;
  }

  static int32_t RowBytes(const TTiledPlane& plane, const LongRect& rect) {
    return ((rect.right - rect.left) * plane.Depth() + 7) / 8;
  }
  // The samples of a rectangle as rows (see CopyPlaneRowsOut).
  static Samples Rows(const TTiledPlane& plane, const LongRect& rect) {
    Samples rows(size_t(RowBytes(plane, rect)) * size_t(rect.bottom - rect.top));
    EXPECT_FALSE(CatchAnyFailure([&] { CopyPlaneRowsOut(plane, rect, rows.data(), RowBytes(plane, rect)); }).raised);
    return rows;
  }
  static Samples Rows(const TTiledPlane& plane) { return Rows(plane, plane.Bounds()); }
  static void SetRows(TTiledPlane& plane, const LongRect& rect, const Samples& rows) {
    EXPECT_FALSE(CatchAnyFailure([&] { CopyPlaneRowsIn(plane, rect, rows.data(), RowBytes(plane, rect)); }).raised);
  }
  // Noise over the whole plane; answers what was written.
  static Samples FillNoise(TTiledPlane& plane, uint32_t seed) {
    std::mt19937 random(seed);
    Samples rows(size_t(RowBytes(plane, plane.Bounds())) * size_t(plane.Bounds().bottom - plane.Bounds().top));
    for (uint8_t& b : rows) b = uint8_t(random());
    SetRows(plane, plane.Bounds(), rows);
    return Rows(plane);  // at depth 1 the bits past the row are 0
  }
};
