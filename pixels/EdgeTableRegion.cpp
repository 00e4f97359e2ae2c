// A region from a resolved edge table. The region is written as the drawing
// layer's region data: for every row where the inside changes, the row and
// the x positions where it changes, limited to 32,766 bytes.
#include <algorithm>
#include <climits>
#include <iterator>
#include <new>
#include <vector>

#include "pixels/CoreSuite.h"
#include "pixels/PathSuite.h"
#include "platform/gdi/Region.h"
#include "toolbox/PortRegion.h"

namespace {

// Five header words, then at most this many: 32,766 bytes in all.
constexpr int32_t kMostRegionWords = 16378;

// One row record of the region data: the row and where the inside changes.
struct RegionRow {
  int16_t v;
  std::vector<int16_t> changes;
};

struct RowList {
  const uint16_t* x = nullptr;
  int32_t count = 0;
};

RowList RowOf(const EdgeTable& table, int64_t row, const LongRect& box) {
  if (row < box.top || row >= box.bottom) return {};
  const int16_t* record = EdgeTableRecord(&table, int32_t(row - table.top));
  return {reinterpret_cast<const uint16_t*>(record + 1), record[0]};
}

// Spans of the region from its row records: each record toggles the inside
// at its x positions from its row down to the next record.
RegionData RegionFromRows(const std::vector<RegionRow>& rows) {
  RegionData data;
  std::vector<int32_t> inside, next;
  std::vector<RegionData::Span> spans;
  for (size_t r = 0; r + 1 < rows.size(); ++r) {
    std::vector<int32_t> changes(rows[r].changes.begin(), rows[r].changes.end());
    std::sort(changes.begin(), changes.end());
    next.clear();
    std::set_symmetric_difference(inside.begin(), inside.end(), changes.begin(), changes.end(),
                                  std::back_inserter(next));
    // A position listed twice toggles twice.
    inside.clear();
    for (size_t i = 0; i < next.size();) {
      size_t j = i;
      while (j < next.size() && next[j] == next[i]) ++j;
      if ((j - i) & 1) inside.push_back(next[i]);
      i = j;
    }
    spans.clear();
    for (size_t i = 0; i + 1 < inside.size(); i += 2) spans.push_back({inside[i], inside[i + 1]});
    if (!spans.empty()) data.AppendBand(rows[r].v, rows[r + 1].v, spans.data(), spans.size());
  }
  return data;
}

ErrorCode EdgeTableToRegion(const EdgeTable* table, PortRegion* region) {
  RoutineEntry();
  const int32_t rows = table->bottom - table->top;
  // The table's bounding box.
  int32_t firstRow = -1, lastRow = -1;
  int32_t minX = INT32_MAX, maxX = INT32_MIN;
  for (int32_t row = 0; row < rows; ++row) {
    const int16_t* record = EdgeTableRecord(table, row);
    if (record[0] <= 0) continue;
    const auto* x = reinterpret_cast<const uint16_t*>(record + 1);
    if (firstRow < 0) firstRow = row;
    lastRow = row;
    minX = std::min<int32_t>(minX, x[0]);
    maxX = std::max<int32_t>(maxX, x[record[0] - 1]);
  }
  LongRect box;
  if (firstRow < 0 ||
      !LongRect{table->top + firstRow, table->left + minX, table->top + lastRow + 1,
                table->left + maxX}
           .IntersectChecked(LongRect::FromShortRect(region->box), box)) {
    ClearPortRegion(region);
    return 0;
  }

  std::vector<RegionRow> written;
  int32_t words = 1;  // the closing end mark
  try {
    written.reserve(size_t(lastRow - firstRow) + 2);
    std::vector<int16_t> changes;
    for (int64_t row = table->top; row <= table->bottom; ++row) {
      const RowList above = RowOf(*table, row - 1, box), here = RowOf(*table, row, box);
      changes.clear();
      auto write = [&](uint16_t x) {
        changes.push_back(int16_t(std::clamp<int64_t>(table->left + int64_t(x), box.left, box.right)));
      };
      int32_t i = 0, j = 0;
      while (i < above.count || j < here.count) {
        if (j == here.count || (i < above.count && above.x[i] < here.x[j])) {
          write(above.x[i++]);
        } else if (i == above.count || here.x[j] < above.x[i]) {
          write(here.x[j++]);
        } else {
          ++i;
          ++j;
        }
      }
      if (changes.empty()) continue;
      words += int32_t(changes.size()) + 2;
      if (words > kMostRegionWords) {
        ClearPortRegion(region);
        return kShapeTooComplexErr;
      }
      written.push_back({int16_t(row), changes});
    }
    RegionData* data = RegionFromHandle(region->region);
    if (data == nullptr) return kMemFullErr;
    *data = RegionFromRows(written);
  } catch (const std::bad_alloc&) {
    return kMemFullErr;
  }
  RefreshPortRegion(region);
  return 0;
}

}  // namespace

void InstallEdgeTableRegionRoutines() { path::EdgeTableToRegion::Install(&EdgeTableToRegion); }
