// Cubic Bezier curves flattened into points, stroked into mask buffers and
// added to edge tables.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "pixels/CoreSuite.h"
#include "pixels/PathSuite.h"
#include "toolbox/GeometryBezier.h"

namespace {

// A stretch of curve waiting to be flattened. depth counts down the halvings still allowed, and
// inside records that the clip test has passed, so that both halves skip it.
struct Piece {
  std::array<LongPoint, 4> p;
  int depth;
  bool inside;
};

// The products are taken in 64 bits, since two 32-bit differences can multiply past int32_t.
int64_t Cross(LongPoint a, LongPoint k) { return int64_t(a.v) * k.h - int64_t(a.h) * k.v; }
// Drops the 1/32 fraction, rounding down below zero too: 63 gives 1, and -1 gives -1.
LongPoint PixelOf(LongPoint p) { return {p.v >> 5, p.h >> 5}; }
LongPoint Minus(LongPoint a, LongPoint b) { return {a.v - b.v, a.h - b.h}; }

// (a + b + 1) / 2 and its kin, per coordinate, truncating toward zero.
LongPoint Mix2(LongPoint a, LongPoint b) {
  return {int32_t((int64_t(a.v) + b.v + 1) / 2), int32_t((int64_t(a.h) + b.h + 1) / 2)};
}
LongPoint Mix4(LongPoint a, LongPoint b, LongPoint c) {
  return {int32_t((int64_t(a.v) + 2 * int64_t(b.v) + c.v + 2) / 4),
          int32_t((int64_t(a.h) + 2 * int64_t(b.h) + c.h + 2) / 4)};
}
LongPoint Mix8(const std::array<LongPoint, 4>& p) {
  return {int32_t((int64_t(p[0].v) + 3 * int64_t(p[1].v) + 3 * int64_t(p[2].v) + p[3].v + 4) / 8),
          int32_t((int64_t(p[0].h) + 3 * int64_t(p[1].h) + 3 * int64_t(p[2].h) + p[3].h + 4) / 8)};
}

// Writes the points that follow the curve's start, which the caller must have stored already, and
// leaves the cursor past the last one.
void FlattenBezier(const LongPoint* control, const LongRect* clip, LongPoint** cursor) {
  RoutineEntry();
  // At most 7 slots fill: a split replaces one piece by two, and a chain from depth 7 splits six
  // times.
  std::array<Piece, 8> stack;
  int depth = 0;
  stack[depth++] = {{control[0], control[1], control[2], control[3]}, 7, false};
  LongPoint*& out = *cursor;
  while (depth > 0) {
    Piece piece = stack[--depth];
    const auto& p = piece.p;
    if (!piece.inside) {
      const int32_t top = std::min(p[0].v, p[3].v), bottom = std::max(p[0].v, p[3].v);
      const int32_t left = std::min(p[0].h, p[3].h), right = std::max(p[0].h, p[3].h);
      // Only the end points are tested, which bounds the piece when it runs one way in each
      // coordinate. A piece outside the clip still gives its end point, so the outline stays
      // connected.
      if (bottom < clip->top || top >= clip->bottom || right < clip->left || left >= clip->right) {
        *out++ = p[3];
        continue;
      }
      piece.inside = top >= clip->top && bottom < clip->bottom && left >= clip->left &&
                     right < clip->right;
    }
    const LongPoint q0 = PixelOf(p[0]), q1 = PixelOf(p[1]), q2 = PixelOf(p[2]), q3 = PixelOf(p[3]);
    if (q0 == q1 && q2 == q3) {
      *out++ = p[3];
      continue;
    }
    const LongPoint k = Minus(q3, q0);
    const int64_t kv = std::abs(int64_t(k.v)), kh = std::abs(int64_t(k.h));
    const int64_t length = std::max(kv, kh) + std::min(kv, kh) / 2;
    // The cross product over the chord length is a control point's distance from the chord, so the
    // test allows about one pixel. The length is an estimate: (4, 3) gives 4 + 3 / 2 = 5.
    if (length == 0 || (std::abs(Cross(Minus(q1, q0), k)) <= length &&
                        std::abs(Cross(Minus(q2, q3), k)) <= length)) {
      *out++ = p[3];
      continue;
    }
    const LongPoint middle = Mix8(p);
    if (--piece.depth == 0) {
      *out++ = middle;
      *out++ = p[3];
      continue;
    }
    // The second half goes in first, so that the first half is popped next and points come out in
    // curve order.
    stack[depth++] = {{middle, Mix4(p[1], p[2], p[3]), Mix2(p[2], p[3]), p[3]}, piece.depth, piece.inside};
    stack[depth++] = {{p[0], Mix2(p[0], p[1]), Mix4(p[0], p[1], p[2]), middle}, piece.depth, piece.inside};
  }
}

// Scales the control points in place unless the factors are (1, 1), then
// hands each monotone piece of the curve, flattened against the clip (1/32),
// to `take` as a point list.
template <class Take>
void ForEachFlatPiece(LongPoint* control, ZoomPair factors, const LongRect& clip, Take take) {
  if (factors.v != 1 || factors.h != 1)
    for (int i = 0; i < 4; ++i) control[i].ScaleByZoomXY(factors);
  std::vector<LongPoint> alongV, pieces;
  const int countV = SplitBezierAtExtremaA(std::span<const LongPoint>(control, 4), 1, alongV);
  const int count = SplitBezierAtExtremaB(alongV, countV, pieces);
  // The start point plus 128: six levels of splits give up to 64 pieces, each writing two points
  // when its depth runs out.
  std::array<LongPoint, 129> points;
  for (int i = 0; i < count; ++i) {
    points[0] = pieces[size_t(3 * i)];
    LongPoint* cursor = points.data() + 1;
    path::FlattenBezier::Call(&pieces[size_t(3 * i)], &clip, &cursor);
    take(points.data(), int32_t(cursor - points.data()));
  }
}

LongRect ToSubpixels(const LongRect& r) {
  return {int32_t(uint32_t(r.top) << 5), int32_t(uint32_t(r.left) << 5),
          int32_t(uint32_t(r.bottom) << 5), int32_t(uint32_t(r.right) << 5)};
}

void StrokeBezier(MaskBuffer* mask, const LongRect* clip, LongPoint* control) {
  RoutineEntry();
  LongRect bounds;
  path::GetMaskBounds::Call(mask, &bounds);
  if (!bounds.IntersectChecked(*clip, bounds)) return;
  // The flattening is clipped to the mask's own bounds within the clip, while the stroke call
  // still gets the full clip.
  ForEachFlatPiece(control, mask->scale, ToSubpixels(bounds), [&](const LongPoint* points, int32_t n) {
    path::StrokePolyline::Call(mask, clip, points, n, false);
  });
}

void AddBezierEdges(EdgeTable* table, LongPoint* control) {
  RoutineEntry();
  const ZoomPair factors{table->verticalSubsamples, table->horizontalSubsamples};
  const LongRect clip = ToSubpixels({table->top, table->left, table->bottom, table->right});
  ForEachFlatPiece(control, factors, clip, [&](const LongPoint* points, int32_t n) {
    path::AddPolygonEdges::Call(table, points, n, false);
  });
}

}  // namespace

void InstallBezierFlatteningRoutines() {
  // ForEachFlatPiece reaches FlattenBezier through this cell, so another routine installed here
  // serves both curve routines.
  path::FlattenBezier::Install(&FlattenBezier);
  path::StrokeBezier::Install(&StrokeBezier);
  path::AddBezierEdges::Install(&AddBezierEdges);
}
