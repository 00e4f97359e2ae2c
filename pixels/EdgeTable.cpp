// Edge tables: the crossings of an outline with every sub-row of a band, the
// two fill rules, and anti-aliased coverage from the resulting spans.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "pixels/CoreSuite.h"
#include "pixels/MathRoutines.h"
#include "pixels/PathSuite.h"
#include "pixels/PathTracing.h"
#include "toolbox/Failure.h"

namespace {

// Collects the crossings of outlines with sub-rows, reduces them by a fill rule and adds the spans
// up as coverage. A table is sized by EdgeTableSize, emptied by InitEdgeTable, filled by one or
// more AddPolygonEdges calls, resolved once by ResolveCrossings and then read by
// AccumulateCoverage. Each sub-row has a record of 16-bit slots, a count followed by crossings.
// Until it is resolved a crossing is x times two plus a direction bit, afterwards x alone, so
// resolving twice or reading too early would misread it. FloorDivide rounds down, which puts
// sub-row -1 at four per pixel into pixel row -1.
int64_t FloorDivide(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Appends crossings to the records of one table, bound-checked: a record
// holds at most stride - 1 crossings and a row outside the table gets none.
class CrossingWriter {
 public:
  explicit CrossingWriter(EdgeTable* table)
      : table_(table),
        records_(EdgeTableRecord(table, 0)),
        stride_(table->stride),
        // Crossings are 16-bit: x keeps to 15 bits.
        width_(std::min<int64_t>(int64_t(table->right) - table->left, 0x7FFF)) {}

  void Add(int64_t subRow, int64_t x, bool down) {
    if (subRow < table_->top || subRow >= table_->bottom) return;
    int16_t* record = records_ + (subRow - table_->top) * stride_;
    // Checked before the write: a stride of 5 leaves room for four crossings after the count, and
    // a fifth raises the failure.
    if (record[0] >= stride_ - 1) RaiseFailure(kShapeTooComplexErr, 0);
    // A crossing beside the table moves to its border instead of being dropped, so the inside
    // state of the row stays right.
    x = std::clamp<int64_t>(x, 0, width_);
    // x 100 going down is stored as 201, going up as 200. The largest x gives 0xFFFF, which is why
    // readers take the slots as unsigned.
    record[1 + record[0]] = int16_t(uint16_t((x << 1) | (down ? 1 : 0)));
    ++record[0];
  }

  // Crossings on the table's left or right border for a piece of the outline
  // that lies beside the table, from (va, ha) to (vb, hb) in sub-pixels.
  void AddBorder(LongPoint a, LongPoint b) {
    // A level piece crosses no sub-row.
    if (a.v == b.v) return;
    const EdgeTable& t = *table_;
    const LongPoint& upper = a.v < b.v ? a : b;
    const LongPoint& lower = a.v < b.v ? b : a;
    if (upper.v >= t.bottom || lower.v <= t.top) return;
    bool left;
    // An end that lies within the table's rows settles the side by itself; only a piece that spans
    // all the rows needs the later tests.
    if (upper.v >= t.top) {
      left = upper.h <= t.left;
    } else if (lower.v <= t.bottom) {
      left = lower.h <= t.left;
    } else if (upper.h <= t.left && lower.h <= t.left) {
      left = true;
    } else if (upper.h >= t.right && lower.h >= t.right) {
      left = false;
    } else {
      // Where it crosses the top row: at or left of the table's right.
      left = CompareProducts(t.right - upper.h, lower.v - upper.v, t.top - upper.v,
                             lower.h - upper.h) >= 0;
    }
    const int64_t x = left ? 0 : int64_t(t.right) - t.left;
    const bool down = b.v > a.v;
    const int64_t from = std::max<int64_t>(upper.v, t.top);
    const int64_t to = std::min<int64_t>(lower.v, t.bottom);
    // The lower end is left out, so pieces that meet at a vertex do not both count its row: from 3
    // to 7 gives rows 3, 4, 5 and 6.
    for (int64_t row = from; row < to; ++row) Add(row, x, down);
  }

 private:
  EdgeTable* table_;
  int16_t* records_;
  // Counted in 16-bit slots, the count slot included.
  int64_t stride_;
  int64_t width_;
};

// The crossings of one chain once it has been traced.
void RecordChain(EdgeTable* table, SegmentChain& chain) {
  CrossingWriter writer(table);
  // A chain that never met the table is replaced by border crossings over its whole height.
  // Otherwise only the stretches before and after the traced part are, so that the outline leaves
  // no row out.
  if (!chain.met) {
    writer.AddBorder(chain.firstPixel, chain.lastPixel);
    return;
  }
  writer.AddBorder(chain.firstPixel, chain.firstStart);
  const LongPoint start = chain.firstStart, end = chain.lastEnd;
  if (start.v != end.v) {
    const bool down = start.v < end.v;
    const int16_t* runs = chain.runs;
    if (chain.hMajor) {
      // From the left end, the k-th crossing goes into the k-th row met.
      const int32_t rows = chain.Lines(std::abs(int64_t(end.v) - start.v) + 1) - 1;
      // The runs are in tracing order, so a chain traced leftwards is turned round in place before
      // its runs are summed from the left end.
      if (end.h < start.h) std::reverse(chain.runs, chain.runs + rows + 1);
      const LongPoint& leftEnd = end.h < start.h ? end : start;
      const LongPoint& rightEnd = end.h < start.h ? start : end;
      const bool leftUpper = leftEnd.v < rightEnd.v;
      int64_t x = int64_t(leftEnd.h) - table->left;
      for (int32_t k = 0; k < rows; ++k) {
        x += runs[k];
        // Going from v 7 to 10 fills rows 7, 8, 9 and going from 10 to 7 fills 9, 8, 7: the same
        // rows either way, hence the extra -1 upwards.
        const int64_t row = leftUpper ? int64_t(leftEnd.v) + k : int64_t(leftEnd.v) - 1 - k;
        writer.Add(row, x, down);
      }
    } else {
      // Each column's run gives that many crossings at its x, row after row.
      const int32_t columns = chain.Lines(std::abs(int64_t(end.h) - start.h) + 1) - 1;
      const int32_t columnStep = end.h >= start.h ? 1 : -1;
      // An upward chain starts one row above its start point, for the same reason as in the other
      // case. The row carries on from column to column.
      int64_t row = down ? start.v : int64_t(start.v) - 1;
      const int32_t rowStep = down ? 1 : -1;
      for (int32_t k = 0; k <= columns; ++k) {
        const int64_t x = int64_t(start.h) + int64_t(k) * columnStep - table->left;
        for (int32_t i = 0; i < runs[k]; ++i, row += rowStep) writer.Add(row, x, down);
      }
    }
  }
  writer.AddBorder(chain.lastEnd, chain.lastPixel);
}

// Sorts 16-bit values in place: insertion for short records, two byte-wise
// counting passes for longer ones.
void SortCrossings(uint16_t* values, int32_t count) {
  if (count < 48) {
    for (int32_t i = 1; i < count; ++i) {
      const uint16_t value = values[i];
      int32_t j = i;
      for (; j > 0 && values[j - 1] > value; --j) values[j] = values[j - 1];
      values[j] = value;
    }
    return;
  }
  // Kept between calls and only ever grown, so long records do not allocate each time.
  static std::vector<uint16_t> scratch;
  if (scratch.size() < size_t(count)) scratch.resize(size_t(count));
  uint16_t* from = values;
  uint16_t* to = scratch.data();
  // The low byte goes first, and each pass keeps the order of equal bytes, which the second relies
  // on. Two passes bring the result back into values, so no final copy is needed.
  for (int shift = 0; shift < 16; shift += 8) {
    int32_t start[257] = {};
    // Counting one place up makes start[b] the first slot for byte b once the sums are formed.
    for (int32_t i = 0; i < count; ++i) ++start[((from[i] >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
    for (int32_t i = 0; i < count; ++i) to[start[(from[i] >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
}

int32_t EdgeTableSize(int32_t rows, int32_t crossings, ZoomPair subsamples) {
  RoutineEntry();
  // For example, 10 rows at 4 vertical subsamples with 7 crossings take 8 * 4 * 10 * 2 = 640 bytes
  // plus the header.
  const int64_t bytes =
      (int64_t(crossings) + 1) * subsamples.v * rows * 2 + kEdgeTableHeaderBytes;
  return int32_t(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}

void InitEdgeTable(EdgeTable* table, const LongRect* rect, int32_t crossings, ZoomPair subsamples) {
  RoutineEntry();
  LongRect scaled = *rect;
  scaled.ScaleByZoomXY(subsamples);
  table->top = scaled.top;
  table->left = scaled.left;
  table->bottom = scaled.bottom;
  table->right = scaled.right;
  // Must rest on the same crossing count and subsamples as the size asked for, or the records
  // would not fit the buffer. The limit keeps the stride within 16 bits.
  table->stride = int16_t(std::clamp(crossings, 0, 32766) + 1);
  table->verticalSubsamples = subsamples.v;
  table->horizontalSubsamples = subsamples.h;
  for (int32_t row = 0; row < scaled.bottom - scaled.top; ++row) EdgeTableRecord(table, row)[0] = 0;
}

void AddPolygonEdges(EdgeTable* table, const LongPoint* points, int32_t count, bool scale) {
  const ZoomPair factors{table->verticalSubsamples, table->horizontalSubsamples};
  const LongRect clip{table->top, table->left, table->bottom, table->right};
  ChainWalker walker(clip, true);
  walker.Walk(
      count,
      [&](int32_t i) {
        LongPoint p = points[i];
        // Without scale the points must already be in sub-pixels, like the table's bounds.
        if (scale) p.ScaleByZoomXY(factors);
        return p;
      },
      [&](SegmentChain& chain) { RecordChain(table, chain); });
}

void ResolveCrossings(EdgeTable* table, bool winding) {
  RoutineEntry();
  const int32_t rows = table->bottom - table->top;
  for (int32_t row = 0; row < rows; ++row) {
    int16_t* record = EdgeTableRecord(table, row);
    auto* crossings = reinterpret_cast<uint16_t*>(record + 1);
    const int32_t count = record[0];
    // Ascending as 16-bit values: at equal x an up crossing comes first.
    SortCrossings(crossings, count);
    int32_t kept = 0;
    int32_t counter = 0;
    for (int32_t i = 0; i < count; ++i) {
      const uint16_t c = crossings[i];
      const uint16_t x = c >> 1;
      if (winding) {
        // Only crossings where the counter leaves or reaches 0 are kept. Down at 10 and 20, up at
        // 30 and 40 count 1, 2, 1, 0 and leave 10 and 40; the other rule keeps all four.
        const bool wasInside = counter != 0;
        counter += (c & 1) ? 1 : -1;
        if ((counter != 0) == wasInside) continue;
      }
      crossings[kept++] = x;
    }
    // Runs of equal values cancel in pairs.
    int32_t left = 0;
    for (int32_t i = 0; i < kept;) {
      int32_t j = i;
      while (j < kept && crossings[j] == crossings[i]) ++j;
      // 10, 20, 20, 30 becomes 10, 30, which joins two touching spans. Writing in place works
      // because left never passes i.
      if ((j - i) & 1) crossings[left++] = crossings[i];
      i = j;
    }
    record[0] = int16_t(left);
  }
}

void AccumulateCoverage(const EdgeTable* table, uint8_t* samples, const LongRect* tile,
                        int32_t stride) {
  RoutineEntry();
  const int32_t vf = std::max<int32_t>(table->verticalSubsamples, 1);
  const int32_t hf = std::max<int32_t>(table->horizontalSubsamples, 1);
  const int64_t first = std::max<int64_t>(int64_t(tile->top) * vf, table->top);
  const int64_t last = std::min<int64_t>(int64_t(tile->bottom) * vf, table->bottom);
  const int64_t tileLeft = int64_t(tile->left) * hf;
  const int64_t width = (int64_t(tile->right) - tile->left) * hf;
  if (width <= 0) return;
  for (int64_t subRow = first; subRow < last; ++subRow) {
    // Samples are added to, not set, so the caller clears them first. A full pixel sums to vf *
    // hf, which has to fit a byte.
    uint8_t* row = samples + (FloorDivide(subRow, vf) - tile->top) * stride;
    const int16_t* record = EdgeTableRecord(table, int32_t(subRow - table->top));
    const auto* x = reinterpret_cast<const uint16_t*>(record + 1);
    const int32_t spans = record[0] / 2;
    for (int32_t i = 0; i < spans; ++i) {
      // Both ends are clipped to the tile and measured from its left edge, so the plain divisions
      // below never see a negative value.
      const int64_t s = std::max<int64_t>(table->left + int64_t(x[2 * i]) - tileLeft, 0);
      const int64_t e = std::min<int64_t>(table->left + int64_t(x[2 * i + 1]) - tileLeft, width);
      if (s >= e) continue;
      const int64_t ps = s / hf, pe = e / hf;
      const int32_t sr = int32_t(s % hf), er = int32_t(e % hf);
      if (ps == pe) {
        row[ps] = uint8_t(row[ps] + (er - sr));
        continue;
      }
      // With hf 4, a span from 3 to 9 adds 1, 4 and 1 to three pixels.
      row[ps] = uint8_t(row[ps] + (hf - sr));
      for (int64_t p = ps + 1; p < pe; ++p) row[p] = uint8_t(row[p] + hf);
      // A span that ends on a pixel boundary adds nothing there, and at the tile's right edge that
      // pixel would lie past the row.
      if (er != 0) row[pe] = uint8_t(row[pe] + er);
    }
  }
}

}  // namespace

void InstallEdgeTableRoutines() {
  path::EdgeTableSize::Install(&EdgeTableSize);
  path::InitEdgeTable::Install(&InitEdgeTable);
  path::AddPolygonEdges::Install(&AddPolygonEdges);
  path::ResolveCrossings::Install(&ResolveCrossings);
  path::AccumulateCoverage::Install(&AccumulateCoverage);
}
