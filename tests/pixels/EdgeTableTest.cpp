// Edge tables: crossings, the two fill rules, coverage by subsampling checked
// against brute-force supersampling, and regions built from tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "pixels/PathSuite.h"
#include "tests/pixels/PathTestSupport.h"
#include "tests/pixels/PixelTestSupport.h"
#include "toolbox/PortRegion.h"

namespace {

class EdgeTables : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
  ScopedRunBuffer runs_{1 << 14};
};

class TestTable {
 public:
  TestTable(const LongRect& rect, int32_t crossings, ZoomPair subsamples = {})
      : bytes_(size_t(path::EdgeTableSize::Call(rect.bottom - rect.top, crossings, subsamples))) {
    path::InitEdgeTable::Call(get(), &rect, crossings, subsamples);
  }
  EdgeTable* get() { return reinterpret_cast<EdgeTable*>(bytes_.data()); }
  EdgeTable* operator->() { return get(); }

  void Add(const std::vector<LongPoint>& points, bool scale = false) {
    path::AddPolygonEdges::Call(get(), points.data(), int32_t(points.size()), scale);
  }
  // The resolved values of one sub-row record (relative to the table's top).
  std::vector<int> Row(int32_t subRow) {
    const int16_t* record = EdgeTableRecord(get(), subRow);
    return std::vector<int>(record + 1, record + 1 + record[0]);
  }
  void SetRow(int32_t subRow, const std::vector<int>& values) {
    int16_t* record = EdgeTableRecord(get(), subRow);
    record[0] = int16_t(values.size());
    for (size_t i = 0; i < values.size(); ++i) record[1 + i] = int16_t(values[i]);
  }

 private:
  std::vector<uint8_t> bytes_;
};

// A closed rectangle outline through pixel corners, clockwise or not.
std::vector<LongPoint> Square(int32_t top, int32_t left, int32_t bottom, int32_t right, bool clockwise = true) {
  std::vector<LongPoint> p = {{32 * top, 32 * left},
                              {32 * top, 32 * right},
                              {32 * bottom, 32 * right},
                              {32 * bottom, 32 * left}};
  if (!clockwise) std::swap(p[1], p[3]);
  p.push_back(p[0]);
  return p;
}

TEST_F(EdgeTables, SizeAndInitialisation) {
  EXPECT_EQ(path::EdgeTableSize::Call(4, 3, {5, 2}), 4 * 5 * 4 * 2 + 22);
  TestTable table({1, 2, 5, 10}, 3, {5, 2});
  EXPECT_EQ(table->top, 5);
  EXPECT_EQ(table->left, 4);
  EXPECT_EQ(table->bottom, 25);
  EXPECT_EQ(table->right, 20);
  EXPECT_EQ(table->stride, 4);
  EXPECT_EQ(table->verticalSubsamples, 5);
  EXPECT_EQ(table->horizontalSubsamples, 2);
  for (int32_t row = 0; row < 20; ++row) EXPECT_TRUE(table.Row(row).empty());
}

TEST_F(EdgeTables, FillRules) {
  const std::vector<int> span{2, 7};
  for (bool winding : {true, false}) {
    for (bool clockwise : {true, false}) {
      TestTable table({0, 0, 10, 10}, 4);
      table.Add(Square(2, 2, 7, 7, clockwise));
      path::ResolveCrossings::Call(table.get(), winding);
      for (int32_t row = 0; row < 10; ++row)
        EXPECT_EQ(table.Row(row), row >= 2 && row < 7 ? span : std::vector<int>{})
            << "row " << row << (winding ? " winding" : " even-odd") << (clockwise ? " cw" : " ccw");
    }
    // Two overlapping squares of one orientation: the overlap is filled only
    // under the winding rule.
    TestTable overlap({0, 0, 10, 10}, 4);
    overlap.Add(Square(1, 1, 6, 6));
    overlap.Add(Square(3, 3, 9, 9));
    path::ResolveCrossings::Call(overlap.get(), winding);
    EXPECT_EQ(overlap.Row(4), winding ? (std::vector<int>{1, 9}) : (std::vector<int>{1, 3, 6, 9}));
    EXPECT_EQ(overlap.Row(7), (std::vector<int>{3, 9}));
  }
}

TEST_F(EdgeTables, OutlinePartsBesideTheTableCrossAtItsBorders) {
  // The square's left edge lies left of the table, its right edge inside.
  TestTable table({0, 10, 10, 20}, 4);
  table.Add(Square(2, 2, 7, 15));
  path::ResolveCrossings::Call(table.get(), true);
  for (int32_t row = 0; row < 10; ++row)
    EXPECT_EQ(table.Row(row), row >= 2 && row < 7 ? (std::vector<int>{0, 5}) : std::vector<int>{});

  // A square wider than the table on both sides and taller than it.
  TestTable inside({3, 3, 5, 5}, 4);
  inside.Add(Square(0, 0, 9, 9));
  path::ResolveCrossings::Call(inside.get(), false);
  EXPECT_EQ(inside.Row(0), (std::vector<int>{0, 2}));
  EXPECT_EQ(inside.Row(1), (std::vector<int>{0, 2}));
}

TEST_F(EdgeTables, CoverageCountsSubsamples) {
  TestTable table({0, 0, 1, 2}, 2, {5, 5});
  table.SetRow(0, {3, 8});
  uint8_t samples[2] = {0, 0};
  const LongRect tile{0, 0, 1, 2};
  path::AccumulateCoverage::Call(table.get(), samples, &tile, 2);
  EXPECT_EQ(samples[0], 2);
  EXPECT_EQ(samples[1], 3);

  // A fully covered pixel counts every one of its 25 subsamples.
  TestTable full({0, 0, 3, 3}, 2, {5, 5});
  full.Add(Square(1, 1, 2, 2), true);
  path::ResolveCrossings::Call(full.get(), true);
  uint8_t pixels[9] = {};
  const LongRect all{0, 0, 3, 3};
  path::AccumulateCoverage::Call(full.get(), pixels, &all, 3);
  EXPECT_EQ((std::vector<int>(pixels, pixels + 9)), (std::vector<int>{0, 0, 0, 0, 25, 0, 0, 0, 0}));
}

TEST_F(EdgeTables, CrossingsBeyondARecordsCapacityRaise) {
  TestTable table({0, 0, 10, 10}, 1);
  EXPECT_FAILURE(kShapeTooComplexErr, table.Add(Square(2, 2, 7, 7)));
}

// The sub-sample counts of random polygons equal brute-force supersampling:
// a sample lies at the centre of its sub-pixel, and each edge, in sub-pixel
// units and moved by half a sub-pixel like the tracer moves it, crosses the
// sample row where it changes the winding of the samples right of it.
class Supersampler {
 public:
  Supersampler(const LongRect& table, ZoomPair factors) : table_(table), factors_(factors) {}

  // Winding numbers of the table's samples; false when an edge passes exactly
  // through a sample point, where the tracer's tie rule decides.
  bool Sample(const std::vector<LongPoint>& polygon, std::vector<int>& winding) const {
    const int64_t rows = int64_t(table_.bottom - table_.top) * factors_.v;
    const int64_t columns = int64_t(table_.right - table_.left) * factors_.h;
    winding.assign(size_t(rows * columns), 0);
    for (size_t i = 0; i + 1 < polygon.size(); ++i) {
      LongPoint a = polygon[i], b = polygon[i + 1];
      a.ScaleByZoomXY(factors_);
      b.ScaleByZoomXY(factors_);
      if (a == b) continue;
      a = {(a.v + 16) | 1, (a.h + 16) | 1};
      b = {(b.v + 16) | 1, (b.h + 16) | 1};
      if (a.h < b.h) a.h &= ~1;
      if (b.h < a.h) b.h &= ~1;
      if (a.v == b.v) continue;
      const int direction = b.v > a.v ? 1 : -1;
      const int64_t dv = int64_t(b.v) - a.v;
      for (int64_t r = 0; r < rows; ++r) {
        const int64_t y = 32 * (r + int64_t(table_.top) * factors_.v + 1);
        if (y <= std::min(a.v, b.v) || y >= std::max(a.v, b.v)) continue;
        // h = a.h + (y - a.v) dh / dv; its pixel is floor(h / 32).
        int64_t numerator = int64_t(a.h) * dv + (y - a.v) * (int64_t(b.h) - a.h);
        int64_t denominator = 32 * dv;
        if (denominator < 0) numerator = -numerator, denominator = -denominator;
        if (numerator % denominator == 0) return false;
        int64_t x = numerator / denominator - (numerator < 0 ? 1 : 0);
        x -= int64_t(table_.left) * factors_.h;
        for (int64_t c = std::max<int64_t>(x, 0); c < columns; ++c)
          winding[size_t(r * columns + c)] += direction;
      }
    }
    return true;
  }

 private:
  LongRect table_;
  ZoomPair factors_;
};

TEST_F(EdgeTables, RandomPolygonsMatchBruteForceSupersampling) {
  std::mt19937 random(42);
  const LongRect rect{2, 3, 14, 19};
  const int32_t width = rect.right - rect.left;
  int compared = 0;
  for (int attempt = 0; compared < 300 && attempt < 3000; ++attempt) {
    const ZoomPair factors{int16_t(1 + random() % 5), int16_t(1 + random() % 5)};
    const int vertices = 3 + int(random() % 10);
    std::vector<LongPoint> polygon;
    for (int i = 0; i < vertices; ++i)
      polygon.push_back({int32_t(random() % (32 * 24)) - 32 * 4, int32_t(random() % (32 * 30)) - 32 * 4});
    polygon.push_back(polygon.front());
    std::vector<int> winding;
    const Supersampler reference(rect, factors);
    if (!reference.Sample(polygon, winding)) continue;
    ++compared;
    const int64_t columns = int64_t(width) * factors.h;
    for (bool nonZero : {true, false}) {
      TestTable table(rect, vertices, factors);
      table.Add(polygon, true);
      path::ResolveCrossings::Call(table.get(), nonZero);
      // The tile reaches beyond the table on every side: samples there stay 0.
      const LongRect tile{rect.top - 1, rect.left - 2, rect.bottom + 2, rect.right + 1};
      const int32_t stride = tile.right - tile.left;
      std::vector<uint8_t> coverage(size_t(stride * (tile.bottom - tile.top)), 0);
      path::AccumulateCoverage::Call(table.get(), coverage.data(), &tile, stride);
      for (int32_t v = tile.top; v < tile.bottom; ++v) {
        for (int32_t h = tile.left; h < tile.right; ++h) {
          int expected = 0;
          if (rect.ContainsPoint({v, h})) {
            for (int sv = 0; sv < factors.v; ++sv)
              for (int sh = 0; sh < factors.h; ++sh) {
                const int64_t r = int64_t(v - rect.top) * factors.v + sv;
                const int64_t c = int64_t(h - rect.left) * factors.h + sh;
                const int w = winding[size_t(r * columns + c)];
                expected += nonZero ? w != 0 : (std::abs(w) & 1);
              }
          }
          ASSERT_EQ(coverage[size_t((v - tile.top) * stride + (h - tile.left))], expected)
              << "polygon " << attempt << " pixel (" << v << ", " << h << ")"
              << (nonZero ? " non-zero" : " even-odd") << " factors " << factors.v << " x " << factors.h;
        }
      }
    }
  }
  EXPECT_GE(compared, 300);
}

TEST_F(EdgeTables, RegionFromTable) {
  // A square with a square hole (even-odd), as a region.
  TestTable table({0, 0, 20, 20}, 8);
  table.Add(Square(2, 3, 15, 17));
  table.Add(Square(5, 6, 9, 10));
  path::ResolveCrossings::Call(table.get(), false);
  PortRegion* region = NewPortRegionOrFail();
  SetPortRegionToRect(region, {-100, -100, 100, 100});
  EXPECT_EQ(path::EdgeTableToRegion::Call(table.get(), region), 0);
  EXPECT_EQ(region->box, (ShortRect{2, 3, 15, 17}));
  for (int16_t v = 0; v < 20; ++v)
    for (int16_t h = 0; h < 20; ++h) {
      const bool inSquare = v >= 2 && v < 15 && h >= 3 && h < 17;
      const bool inHole = v >= 5 && v < 9 && h >= 6 && h < 10;
      EXPECT_EQ(IsPointInPortRegion(ShortPoint{v, h}.Packed(), region), inSquare && !inHole)
          << v << ", " << h;
    }

  // The region's box clips what the table gives it.
  SetPortRegionToRect(region, {0, 0, 10, 8});
  EXPECT_EQ(path::EdgeTableToRegion::Call(table.get(), region), 0);
  EXPECT_EQ(region->box, (ShortRect{2, 3, 10, 8}));
  EXPECT_FALSE(IsPointInPortRegion(ShortPoint{6, 7}.Packed(), region));
  EXPECT_TRUE(IsPointInPortRegion(ShortPoint{9, 7}.Packed(), region));

  // An empty table, or one outside the region's box, gives the empty region.
  SetPortRegionToRect(region, {40, 40, 50, 50});
  EXPECT_EQ(path::EdgeTableToRegion::Call(table.get(), region), 0);
  EXPECT_TRUE(IsPortRegionEmpty(region));
  DisposePortRegion(region);
}

TEST_F(EdgeTables, RegionsOver32766BytesAreRefused) {
  // Rows whose spans all move by one column each row: every row record lists
  // the x positions of both rows.
  const int32_t rows = 100, spans = 50;
  TestTable table({0, 0, rows, 4 * spans + 2}, 2 * spans);
  for (int32_t row = 0; row < rows; ++row) {
    std::vector<int> x;
    for (int32_t s = 0; s < spans; ++s) {
      x.push_back(4 * s + (row & 1));
      x.push_back(4 * s + 2 + (row & 1));
    }
    table.SetRow(row, x);
  }
  PortRegion* region = NewPortRegionOrFail();
  SetPortRegionToRect(region, {0, 0, 1000, 1000});
  EXPECT_EQ(path::EdgeTableToRegion::Call(table.get(), region), kShapeTooComplexErr);
  EXPECT_TRUE(IsPortRegionEmpty(region));

  // Fewer rows fit: 2 + 4 x 50 words a row.
  TestTable smaller({0, 0, 60, 4 * spans + 2}, 2 * spans);
  for (int32_t row = 0; row < 60; ++row) {
    std::vector<int> x;
    for (int32_t s = 0; s < spans; ++s) {
      x.push_back(4 * s + (row & 1));
      x.push_back(4 * s + 2 + (row & 1));
    }
    smaller.SetRow(row, x);
  }
  SetPortRegionToRect(region, {0, 0, 1000, 1000});
  EXPECT_EQ(path::EdgeTableToRegion::Call(smaller.get(), region), 0);
  EXPECT_TRUE(IsPointInPortRegion(ShortPoint{1, 1}.Packed(), region));
  EXPECT_FALSE(IsPointInPortRegion(ShortPoint{1, 0}.Packed(), region));
  DisposePortRegion(region);
}

}  // namespace
