/*
 * Builds, combines and queries pixel regions stored as bands of rows with sorted spans. The shape
 * builders and Combine work out spans from top to bottom and pass them to AppendBand, which joins
 * a band to the one above when the two touch and hold the same spans. The queries rely on the
 * order and the merging this leaves: Contains searches the bands by bottom edge, Box reads the
 * first and last band, and equality compares the lists as they stand. AppendBand does not check
 * the order, so its callers must append bands by increasing y.
 */
#include "platform/gdi/Region.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Combines two sorted span lists of one row by a boolean rule.
template <class Op>
void CombineSpans(const RegionData::Span* a, size_t na, const RegionData::Span* b, size_t nb,
                  Op op, std::vector<RegionData::Span>& out) {
  out.clear();
  size_t ia = 0, ib = 0;
  bool inA = false, inB = false;
  int32_t start = 0;
  bool inside = false;
  // Both lists are read as one merged sequence of edges: index 2k is the x1 of span k, 2k + 1 its
  // x2. For [0, 10) and [5, 15), AND opens at 5 and closes at 10, while OR opens at 0 and closes
  // at 15. The rule must answer false for (false, false), or the last span would stay open and be
  // lost.
  while (ia < na * 2 || ib < nb * 2) {
    const int32_t xa = ia < na * 2 ? (ia % 2 ? a[ia / 2].x2 : a[ia / 2].x1)
                                   : std::numeric_limits<int32_t>::max();
    const int32_t xb = ib < nb * 2 ? (ib % 2 ? b[ib / 2].x2 : b[ib / 2].x1)
                                   : std::numeric_limits<int32_t>::max();
    const int32_t x = std::min(xa, xb);
    // Edges of both lists at the same x flip together before the rule is asked. XOR of [0, 5) and
    // [5, 9) thus stays inside at 5 and gives the single span [0, 9).
    if (xa == x) {
      inA = !inA;
      ++ia;
    }
    if (xb == x) {
      inB = !inB;
      ++ib;
    }
    const bool now = op(inA, inB);
    if (now && !inside) {
      start = x;
      inside = true;
    } else if (!now && inside) {
      // Touching spans within one input close and reopen at the same x; extending the last span
      // keeps the output free of touching neighbours.
      if (!out.empty() && out.back().x2 == start)
        out.back().x2 = x;
      else if (x > start)
        out.push_back({start, x});
      inside = false;
    }
  }
}

// Cuts the plane at every distinct band edge, so that within one strip neither region changes from
// row to row and one CombineSpans call settles it. Bands 0..10 and 5..20 give the strips 0..5,
// 5..10 and 10..20.
template <class Op>
RegionData CombineWith(const RegionData& a, const RegionData& b, Op op) {
  std::vector<int32_t> ys;
  ys.reserve((a.Bands().size() + b.Bands().size()) * 2);
  for (const auto& band : a.Bands()) ys.insert(ys.end(), {band.y1, band.y2});
  for (const auto& band : b.Bands()) ys.insert(ys.end(), {band.y1, band.y2});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  RegionData result;
  std::vector<RegionData::Span> row;
  size_t ia = 0, ib = 0;
  const auto& ba = a.Bands();
  const auto& bb = b.Bands();
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const int32_t y1 = ys[i], y2 = ys[i + 1];
    while (ia < ba.size() && ba[ia].y2 <= y1) ++ia;
    while (ib < bb.size() && bb[ib].y2 <= y1) ++ib;
    // A region with no band over this strip takes part as an empty span list, which is how OR and
    // DIFF keep the rows that only one side has.
    const bool hasA = ia < ba.size() && ba[ia].y1 <= y1;
    const bool hasB = ib < bb.size() && bb[ib].y1 <= y1;
    CombineSpans(hasA ? a.SpansOf(ba[ia]) : nullptr, hasA ? ba[ia].count : 0,
                 hasB ? b.SpansOf(bb[ib]) : nullptr, hasB ? bb[ib].count : 0, op, row);
    // Strips that come out equal are joined again by AppendBand, so the extra cuts leave no trace
    // in the result.
    if (!row.empty()) result.AppendBand(y1, y2, row.data(), row.size());
  }
  return result;
}

}  // namespace

RegionData::RegionData(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Corners may come in any order; a rectangle without width or height gives the empty region.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < right && top < bottom) {
    const Span span{left, right};
    AppendBand(top, bottom, &span, 1);
  }
}

void RegionData::AppendBand(int32_t y1, int32_t y2, const Span* spans, size_t count) {
  if (count == 0 || y1 >= y2) return;
  if (!bands_.empty()) {
    Band& last = bands_.back();
    // Only the last band can touch the new one. Extending it instead of adding a twin keeps the
    // form unique, which operator== and Complexity depend on.
    if (last.y2 == y1 && last.count == count &&
        std::equal(spans, spans + count, spans_.begin() + last.first)) {
      last.y2 = y2;
      return;
    }
  }
  // The band records the current end of the span list as its start, so it must be pushed before
  // the spans are inserted. The spans passed in must not point into this region's own list, which
  // the insert may move.
  bands_.push_back({y1, y2, uint32_t(spans_.size()), uint32_t(count)});
  spans_.insert(spans_.end(), spans, spans + count);
}

RECT RegionData::Box() const {
  if (bands_.empty()) return {0, 0, 0, 0};
  RECT box{std::numeric_limits<int32_t>::max(), bands_.front().y1,
           std::numeric_limits<int32_t>::min(), bands_.back().y2};
  // Spans are sorted within a band, so its first and last span give its horizontal extent; the
  // vertical extent comes from the outer bands.
  for (const Band& band : bands_) {
    box.left = std::min(box.left, LONG(SpansOf(band)[0].x1));
    box.right = std::max(box.right, LONG(SpansOf(band)[band.count - 1].x2));
  }
  return box;
}

int RegionData::Complexity() const {
  if (bands_.empty()) return NULLREGION;
  // Each band holds at least one span, so a single span means a single band and hence one
  // rectangle.
  return spans_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void RegionData::Offset(int32_t dx, int32_t dy) {
  for (Band& band : bands_) {
    band.y1 += dy;
    band.y2 += dy;
  }
  for (Span& span : spans_) {
    span.x1 += dx;
    span.x2 += dx;
  }
}

bool RegionData::Contains(int32_t x, int32_t y) const {
  // Finds the first band whose bottom lies below y. With bands 0..5 and 10..20, y = 5 lands on the
  // second, and the y1 test then reports the gap.
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                             [](int32_t v, const Band& band) { return v < band.y2; });
  if (it == bands_.end() || it->y1 > y) return false;
  const Span* s = SpansOf(*it);
  for (uint32_t i = 0; i < it->count; ++i)
    if (x >= s[i].x1 && x < s[i].x2) return true;
  return false;
}

bool RegionData::Meets(const RECT& r) const {
  bool met = false;
  ForEachRect(r, [&](int32_t, int32_t, int32_t, int32_t) { met = true; });
  return met;
}

bool RegionData::operator==(const RegionData& other) const {
  // The start indices need no comparison: they follow from the counts, since bands store their
  // spans one after another.
  if (bands_.size() != other.bands_.size() || spans_ != other.spans_) return false;
  for (size_t i = 0; i < bands_.size(); ++i)
    if (bands_[i].y1 != other.bands_[i].y1 || bands_[i].y2 != other.bands_[i].y2 ||
        bands_[i].count != other.bands_[i].count)
      return false;
  return true;
}

RegionData RegionData::Combine(const RegionData& a, const RegionData& b, int mode) {
  switch (mode) {
    case RGN_AND:
      return CombineWith(a, b, [](bool x, bool y) { return x && y; });
    case RGN_OR:
      return CombineWith(a, b, [](bool x, bool y) { return x || y; });
    case RGN_XOR:
      return CombineWith(a, b, [](bool x, bool y) { return x != y; });
    case RGN_DIFF:
      return CombineWith(a, b, [](bool x, bool y) { return x && !y; });
    default:
      // Other modes, RGN_COPY among them, give a copy of the first region.
      return a;
  }
}

RegionData RegionData::FromRows(std::vector<RowSpan> rows) {
  // Input rows may come in any order and may overlap; sorting by y and then x1 lets one pass merge
  // them. [0, 4), [4, 6) and [5, 9) on one row become [0, 9).
  std::sort(rows.begin(), rows.end(), [](const RowSpan& p, const RowSpan& q) {
    return p.y != q.y ? p.y < q.y : p.x1 < q.x1;
  });
  RegionData result;
  std::vector<Span> spans;
  for (size_t i = 0; i < rows.size();) {
    const int32_t y = rows[i].y;
    spans.clear();
    for (; i < rows.size() && rows[i].y == y; ++i) {
      if (rows[i].x1 >= rows[i].x2) continue;
      if (!spans.empty() && rows[i].x1 <= spans.back().x2)
        spans.back().x2 = std::max(spans.back().x2, rows[i].x2);
      else
        spans.push_back({rows[i].x1, rows[i].x2});
    }
    result.AppendBand(y, y + 1, spans.data(), spans.size());
  }
  return result;
}

RegionData RegionData::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  RegionData result;
  // Leaves at least one pixel each way, so the radii below are never zero when divided by.
  if (right - left < 1 || bottom - top < 1) return result;
  const double a = (right - left) / 2.0, b = (bottom - top) / 2.0;
  const double cx = left + a, cy = top + b;
  for (int32_t y = top; y < bottom; ++y) {
    // Rows and columns are tested at pixel centres. In a 4 x 4 box at the origin, row 0 has dy =
    // -0.75 and half about 1.32, so the centres from 0.68 to 3.32... give the span [1, 3).
    const double dy = (y + 0.5 - cy) / b;
    const double t = 1.0 - dy * dy;
    if (t <= 0) continue;
    const double half = a * std::sqrt(t);
    const Span span{int32_t(std::ceil(cx - half - 0.5)), int32_t(std::floor(cx + half - 0.5)) + 1};
    if (span.x1 < span.x2) result.AppendBand(y, y + 1, &span, 1);
  }
  return result;
}

RegionData RegionData::Polygon(const POINT* points, const int* counts, int polygons,
                               int fillMode) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  int32_t ymin = std::numeric_limits<int32_t>::max(), ymax = std::numeric_limits<int32_t>::min();
  const POINT* p = points;
  for (int k = 0; k < polygons; ++k) {
    const int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const POINT& u = p[i];
      const POINT& v = p[(i + 1) % n];
      ymin = std::min(ymin, int32_t(u.y));
      ymax = std::max(ymax, int32_t(u.y));
      // A horizontal edge never crosses a scan line through pixel centres; leaving it out also
      // keeps the slope division below from dividing by zero.
      if (u.y == v.y) continue;
      if (u.y < v.y)
        edges.push_back({double(u.x), double(u.y), double(v.x), double(v.y), 1});
      else
        edges.push_back({double(v.x), double(v.y), double(u.x), double(u.y), -1});
    }
    p += std::max(n, 0);
  }
  RegionData result;
  if (edges.empty()) return result;
  std::vector<std::pair<double, int>> crossings;
  std::vector<Span> spans;
  for (int32_t y = ymin; y < ymax; ++y) {
    // Vertices have whole coordinates and scan lines lie at .5, so no line passes through a vertex
    // and no crossing is counted twice there.
    const double yc = y + 0.5;
    crossings.clear();
    for (const Edge& e : edges)
      if (yc >= e.y0 && yc < e.y1)
        crossings.push_back({e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      // With two nested squares drawn in the same direction the winding runs 1, 2, 1 and fills
      // everything; the even-odd rule takes gaps 0 and 2 and leaves the inner square open.
      const bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      // A pixel belongs to the span when its centre is at or right of the first crossing and left
      // of the second. A crossing at 2.5 rounds to 2 on both sides, so shapes sharing that edge
      // neither overlap nor leave a gap.
      const int32_t x1 = int32_t(std::ceil(crossings[i].first - 0.5));
      const int32_t x2 = int32_t(std::ceil(crossings[i + 1].first - 0.5));
      if (x1 >= x2) continue;
      if (!spans.empty() && x1 <= spans.back().x2)
        spans.back().x2 = std::max(spans.back().x2, x2);
      else
        spans.push_back({x1, x2});
    }
    result.AppendBand(y, y + 1, spans.data(), spans.size());
  }
  return result;
}

RegionData RegionData::Eroded(int32_t dx, int32_t dy) const {
  RegionData narrowed;
  std::vector<Span> row;
  for (const Band& band : bands_) {
    row.clear();
    const Span* s = SpansOf(band);
    // A span must be wider than 2 * dx to survive: with dx = 2 a width of 5 leaves one pixel and a
    // width of 4 nothing.
    for (uint32_t i = 0; i < band.count; ++i)
      if (s[i].x2 - s[i].x1 > 2 * dx) row.push_back({s[i].x1 + dx, s[i].x2 - dx});
    narrowed.AppendBand(band.y1, band.y2, row.data(), row.size());
  }
  RegionData result = narrowed;
  // Intersecting with copies shifted by 1..dy keeps a row only where its neighbours are inside
  // too. The copies come from narrowed, not from the shrinking result, so each step removes one
  // more row: rows 0..10 with dy = 2 become 1..9 and then 2..8.
  for (int32_t k = 1; k <= dy; ++k) {
    RegionData up = narrowed, down = narrowed;
    up.Offset(0, -k);
    down.Offset(0, k);
    result = Combine(Combine(result, up, RGN_AND), down, RGN_AND);
  }
  return result;
}
