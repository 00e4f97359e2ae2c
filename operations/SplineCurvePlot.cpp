/*
 * Turns a short list of control points into a 256-entry table through a cubic spline, and lets the
 * user edit those points with the mouse in a plot. Points become knots, ComputeSlopes gives each
 * knot a slope, and Evaluate reads the curve, so the slopes must be computed after the last knot
 * is added. During a drag TrackStep edits working_ and RebuildPoints copies the result to points_,
 * which drawing and hit testing use. Both depend on the origin that ComputeGeometry derives from
 * the view's extent.
 */
#include "operations/SplineCurvePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "framework/views/ClassRegistry.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/ShapeDrawing.h"

namespace {

constexpr int64_t kOne = 65536;
// A press within this many pixels of a point grabs it.
constexpr int32_t kGrabDistance = 8;
// Neighbouring points stay this many pixels apart.
constexpr int16_t kPointGap = 4;
// An inner point dragged further than this beyond its area is removed.
constexpr int32_t kRemoveMargin = 2;

int32_t Saturate(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// 16.16 multiply and divide, truncating toward zero and saturating.
int32_t FixMul(int64_t a, int64_t b) { return Saturate(a * b / kOne); }
// Division by zero gives the largest value of the numerator's sign, and 0 / 0 the positive one.
int32_t FixDiv(int64_t a, int64_t b) { return b == 0 ? Saturate(a < 0 ? INT64_MIN : INT64_MAX) : Saturate(a * kOne / b); }

int32_t RoundFixed(double value) {
  const double scaled = value * double(kOne);
  return Saturate(int64_t(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5)));
}

}  // namespace

// A full list is left unchanged and answers false.
bool CurvePoints::Add(CurvePoint point) {
  if (count >= kMostCurvePoints) return false;
  points[size_t(count++)] = point;
  return true;
}

bool SplineKnots::Add(int16_t input, int16_t output) {
  if (count >= kMostCurvePoints) return false;
  x[size_t(count)] = input;
  y[size_t(count)] = output;
  ++count;
  return true;
}

// Finds the slope at each knot, in 16.16, that makes the curve's bend continuous across the knots.
// The knots must be in ascending input order.
void SplineKnots::ComputeSlopes() {
  const int n = count;
  if (n < 2) {
    if (n == 1) m[0] = 0;
    return;
  }
  double h[kMostCurvePoints] = {}, s[kMostCurvePoints] = {};
  for (int i = 0; i + 1 < n; ++i) {
    h[i] = double(x[size_t(i + 1)] - x[size_t(i)]);
    // Two knots at the same input have no secant; 0 stands in for the division.
    s[i] = h[i] != 0 ? double(y[size_t(i + 1)] - y[size_t(i)]) / h[i] : 0.0;
  }
  if (n == 2) {
    // Two knots make a straight line: (0, 0) to (255, 255) gives 65536, a slope of 1, at both.
    m[0] = m[1] = RoundFixed(s[0]);
    return;
  }
  // Provisional slopes: weighted secants inside, extrapolated at the ends.
  double q[kMostCurvePoints] = {};
  // Each secant is weighted by the other interval's length, so the nearer neighbour counts more:
  // with lengths 64 and 191 the short side's secant gets 191 / 255, about 0.75.
  for (int i = 1; i + 1 < n; ++i) q[i] = (h[i - 1] * s[i] + h[i] * s[i - 1]) / (h[i - 1] + h[i]);
  // Chosen so that the two slopes of an end interval average to its secant. It needs the inner
  // slopes, hence its place after the loop.
  q[n - 1] = 2 * s[n - 2] - q[n - 2];
  q[0] = 2 * s[0] - q[1];
  // The natural spline's tridiagonal system: below, diagonal (1), above, right.
  double below[kMostCurvePoints] = {}, above[kMostCurvePoints] = {}, right[kMostCurvePoints] = {};
  // Since q[0] + q[1] is twice the first secant, this row says 2 m0 + m1 = 3 s0, the condition for
  // no curvature at the end.
  above[0] = 0.5;
  right[0] = 0.75 * (q[0] + q[1]);
  for (int i = 1; i + 1 < n; ++i) {
    // The span is twice the distance between the outer neighbours, so below and above add up to
    // 0.5; evenly spaced knots give 0.25 each.
    const double span = 2.0 * double(x[size_t(i + 1)] - x[size_t(i - 1)]);
    below[i] = h[i] / span;
    above[i] = h[i - 1] / span;
    right[i] = 1.5 * q[i];
  }
  below[n - 1] = 0.5;
  right[n - 1] = 0.75 * (q[n - 2] + q[n - 1]);
  // Forward elimination, back substitution.
  double diagonal[kMostCurvePoints] = {};
  diagonal[0] = 1.0;
  // The diagonal of 1 outweighs the other entries of its row, so elimination needs no row
  // exchanges.
  for (int i = 1; i < n; ++i) {
    const double factor = below[i] / diagonal[i - 1];
    diagonal[i] = 1.0 - factor * above[i - 1];
    right[i] -= factor * right[i - 1];
  }
  double slope[kMostCurvePoints] = {};
  slope[n - 1] = right[n - 1] / diagonal[n - 1];
  for (int i = n - 2; i >= 0; --i) slope[i] = (right[i] - above[i] * slope[i + 1]) / diagonal[i];
  for (int i = 0; i < n; ++i) m[size_t(i)] = RoundFixed(slope[i]);
}

// Outside the knots the curve is flat: with a first knot at (20, 10), level 5 gives 10. Without
// knots the level comes back unchanged.
int32_t SplineKnots::Evaluate(int32_t level) const {
  if (count <= 0) return level;
  if (level <= x[0]) return y[0];
  const int last = count - 1;
  if (level >= x[size_t(last)]) return y[size_t(last)];
  int i = 1;
  while (i < last && level > x[size_t(i)]) ++i;
  const int64_t h = x[size_t(i)] - x[size_t(i - 1)];
  // The position in the interval, from the left knot as t and from the right as u. Each is
  // truncated by itself, so they can fall just short of 1 together: thirds give 21845 + 43690 =
  // 65535.
  const int32_t t = FixDiv(int64_t(level - x[size_t(i - 1)]) * kOne, h * kOne);
  const int32_t u = FixDiv(int64_t(x[size_t(i)] - level) * kOne, h * kOne);
  const int64_t y1 = int64_t(y[size_t(i)]) * kOne, y0 = int64_t(y[size_t(i - 1)]) * kOne;
  // t^2 ((3 - 2t) y1 - h m1 u) + u^2 ((3 - 2u) y0 + h m0 t): the cubic Hermite form.
  const int32_t first =
      Saturate(int64_t(FixMul(3 * kOne - 2 * int64_t(t), y1)) - FixMul(Saturate(h * m[size_t(i)]), u));
  const int32_t second =
      Saturate(int64_t(FixMul(3 * kOne - 2 * int64_t(u), y0)) + FixMul(Saturate(h * m[size_t(i - 1)]), t));
  const int32_t value = Saturate(int64_t(FixMul(FixMul(t, t), first)) + FixMul(FixMul(u, u), second));
  // Positive values round to the nearest level; negative ones round down, so even a tiny negative
  // gives -1.
  if (value >= 0) return int32_t((int64_t(value) + kOne / 2) >> 16);
  return -int32_t((-int64_t(value) + kOne - 1) >> 16);
}

void BuildCurveTable(const CurvePoints& curve, uint8_t table[256]) {
  SplineKnots knots;
  for (int16_t i = 0; i < curve.count && i < kMostCurvePoints; ++i)
    knots.Add(curve.points[size_t(i)].input, curve.points[size_t(i)].output);
  knots.ComputeSlopes();
  // The curve can swing past its points, and without the clamp a value such as 260 would wrap to 4
  // in a byte.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::clamp(knots.Evaluate(i), 0, 255));
}

// ---- The plot ----

TSplineCurvePlot::TSplineCurvePlot() {
  // The two corners give a straight diagonal, which leaves each level as it is.
  points_.Add({0, 0});
  points_.Add({255, 255});
}

void TSplineCurvePlot::FinishBuild(TBaseDocument* document) {
  TBufferedView::FinishBuild(document);
  AttachBuffer();
  ComputeGeometry();
}

void TSplineCurvePlot::SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) {
  TBufferedView::SuperviewFrameChanged(oldFrame, newFrame, redraw);
  // The plot area depends on the extent, so it is worked out again after the base class has dealt
  // with the new frame; otherwise points would be drawn and grabbed at old places.
  ComputeGeometry();
}

void TSplineCurvePlot::ComputeGeometry() {
  const LongRect extent = GetExtent();
  // One pixel is left for the frame and one more inside it. A 260 by 260 extent gives a plot from
  // 1 to 259 and the origin at column 2, row 257, leaving offsets 0 to 255 each way.
  plot_ = {int16_t(extent.top + 1), int16_t(extent.left + 1), int16_t(extent.bottom - 1), int16_t(extent.right - 1)};
  originH_ = int16_t(plot_.left + 1);
  originV_ = int16_t(plot_.bottom - 2);
}

void TSplineCurvePlot::SetPoints(const CurvePoints& points, bool redraw) {
  points_ = points;
  // The other methods index the array up to count, so a count out of range is cut here.
  points_.count = std::clamp<int16_t>(points_.count, 0, kMostCurvePoints);
  if (redraw) ForceRedraw();
}

LongPoint TSplineCurvePlot::PointPosition(const CurvePoint& point) const {
  // Rows grow downward, so the output is subtracted from the origin while the input is added.
  return {int32_t(originV_ - LevelToOffset(point.output)), int32_t(originH_ + LevelToOffset(point.input))};
}

void TSplineCurvePlot::DrawGrid() {
  PenState saved;
  SavePortPenState(saved);
  ResetPortPen();
  SetPortPenPattern(kGreyPattern);
  const auto to = [&](int32_t v, int32_t h) { return LocalToWindowPoint({v, h}); };
  for (int i = 1; i <= 9; ++i) {
    // Tenths of the 255 range rounded to the nearest pixel: the first line is at 26 and the fifth
    // at 128.
    const int16_t a = int16_t((255 * i + 5) / 10);
    ShortPoint p = to(originV_ - a, plot_.left);
    MovePenTo(p.h, p.v);
    DrawLineBy(256, 0);
    p = to(plot_.top, originH_ + a);
    MovePenTo(p.h, p.v);
    DrawLineBy(0, 256);
  }
  RestorePortPenState(saved);
}

void TSplineCurvePlot::Draw(const LongRect&) {
  uint8_t table[256];
  GetTable(table);
  FrameShortRect(GetExtentInWindow());
  DrawGrid();
  PenState saved;
  SavePortPenState(saved);
  ResetPortPen();
  const int16_t width = int16_t(plot_.right - plot_.left);
  // One dot per column, width - 3 being the last offset (255 in a plot 258 wide). Each column is
  // turned back into a level to look up its height.
  for (int16_t b = 0; b <= width - 3; ++b) {
    const int16_t level = std::clamp<int16_t>(OffsetToLevel(b), 0, 255);
    const ShortPoint p = LocalToWindowPoint({originV_ - LevelToOffset(table[level]), originH_ + b});
    MovePenTo(p.h, p.v);
    DrawLineBy(0, 0);
  }
  SetPortPenSize(3, 3);
  for (int16_t i = 0; i < points_.count; ++i) {
    const LongPoint at = PointPosition(points_.points[size_t(i)]);
    // Starting one pixel up and left centres the 3 by 3 dot on the point.
    const ShortPoint p = LocalToWindowPoint({at.v - 1, at.h - 1});
    MovePenTo(p.h, p.v);
    DrawLineBy(0, 0);
  }
  RestorePortPenState(saved);
}

// Looks only at the horizontal distance, so a press far above or below a point still grabs it.
// Returns -1 when a new point may be made instead.
int16_t TSplineCurvePlot::FindPoint(int32_t h) const {
  if (points_.count == 0) return -1;
  const int32_t offset = h - originH_;
  // The plot direction of increasing input.
  const bool rising = LevelToOffset(255) > LevelToOffset(0);
  int16_t best = -1;
  int32_t bestDistance = std::numeric_limits<int32_t>::max();
  for (int16_t i = 0; i < points_.count; ++i) {
    const int32_t at = LevelToOffset(points_.points[size_t(i)].input);
    int32_t distance = std::abs(offset - at);
    // Beyond an end point the end point is met at once.
    const bool beyondFirst = i == 0 && (rising ? offset <= at : offset >= at);
    const bool beyondLast = i == points_.count - 1 && (rising ? offset >= at : offset <= at);
    if (beyondFirst || beyondLast) distance = 0;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  // With the list full no point can be added, so the nearest one is taken however far away it is.
  if (bestDistance <= kGrabDistance || points_.count >= kMostCurvePoints) return best;
  return -1;
}

// Keeps the dragged point between its neighbours so that the inputs stay in order: with neighbours
// at columns 100 and 140 it may move from 104 to 136. Sides are judged by column, so this also
// works when levels run right to left.
void TSplineCurvePlot::AllowedColumns(int16_t& first, int16_t& last) const {
  first = 0;
  last = int16_t(plot_.right - plot_.left - 3);
  const int16_t at = LevelToOffset(working_.points[size_t(dragged_)].input);
  for (int16_t n : {int16_t(dragged_ - 1), int16_t(dragged_ + 1)}) {
    if (n < 0 || n >= working_.count) continue;
    const int16_t other = LevelToOffset(working_.points[size_t(n)].input);
    if (other < at)
      first = std::max<int16_t>(first, int16_t(other + kPointGap));
    else
      last = std::min<int16_t>(last, int16_t(other - kPointGap));
  }
}

// A removed point is left out of points_ but stays in working_, so dragging it back brings it in
// again.
void TSplineCurvePlot::RebuildPoints() {
  CurvePoints rebuilt;
  for (int16_t i = 0; i < working_.count; ++i)
    if (!(removed_ && i == dragged_)) rebuilt.Add(working_.points[size_t(i)]);
  points_ = rebuilt;
}

// Runs one step of a mouse drag: phase 0 is the press, which picks or makes a point, and phase 2
// ends the drag.
void TSplineCurvePlot::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  const int16_t lastColumn = int16_t(plot_.right - plot_.left - 3);
  const int16_t lastRow = int16_t(plot_.bottom - plot_.top - 3);
  if (phase == 0) {
    working_ = points_;
    removed_ = false;
    dragged_ = FindPoint(current.h);
    if (dragged_ < 0 && working_.count < kMostCurvePoints) {
      // A new point at the press, in input order.
      const int16_t column = int16_t(std::clamp<int32_t>(current.h - originH_, 0, lastColumn));
      const int16_t row = int16_t(std::clamp<int32_t>(originV_ - current.v, 0, lastRow));
      // The output comes first in a curve point, so the row is given before the column.
      const CurvePoint point{std::clamp<int16_t>(OffsetToLevel(row), 0, 255),
                             std::clamp<int16_t>(OffsetToLevel(column), 0, 255)};
      int16_t at = 0;
      while (at < working_.count && working_.points[size_t(at)].input < point.input) ++at;
      // Shifts from the back so that no point is overwritten before it has been moved.
      for (int16_t i = working_.count; i > at; --i) working_.points[size_t(i)] = working_.points[size_t(i - 1)];
      working_.points[size_t(at)] = point;
      ++working_.count;
      dragged_ = at;
      RebuildPoints();
      ForceRedraw();
      CurveChanged();
    }
    lastMouse_ = current;
  }
  if (dragged_ < 0) return;
  // The press counts as a change, so a grabbed point jumps to the mouse at once, within its
  // allowed columns.
  const bool changed = phase == 0 || current.h != lastMouse_.h || current.v != lastMouse_.v;
  lastMouse_ = current;
  if (changed) {
    int16_t first = 0, last = 0;
    AllowedColumns(first, last);
    const int32_t column = current.h - originH_, row = originV_ - current.v;
    // End points are never removed; they stop at the edge of their range. An inner point allowed
    // columns 104 to 136 survives from 102 to 138 and is dropped beyond that.
    const bool end = dragged_ == 0 || dragged_ == working_.count - 1;
    const bool near = column >= first - kRemoveMargin && column <= last + kRemoveMargin &&
                      row >= -kRemoveMargin && row <= lastRow + kRemoveMargin;
    if (end || near) {
      removed_ = false;
      CurvePoint& point = working_.points[size_t(dragged_)];
      // When the neighbours are too close together, first can exceed last, and std::clamp needs
      // its bounds in order; the point then goes to first.
      point.input = std::clamp<int16_t>(OffsetToLevel(int16_t(std::clamp<int32_t>(column, first, std::max(first, last)))),
                                        0, 255);
      point.output = std::clamp<int16_t>(OffsetToLevel(int16_t(std::clamp<int32_t>(row, 0, lastRow))), 0, 255);
    } else {
      removed_ = true;
    }
    // Compares the published points, so a movement that changes no level, or one of an already
    // removed point, reports tracking without a redraw.
    const CurvePoints before = points_;
    RebuildPoints();
    if (before.count != points_.count ||
        !std::equal(before.points.begin(), before.points.begin() + before.count, points_.points.begin())) {
      ForceRedraw();
      CurveChanged();
    } else {
      CurveTracked();
    }
  } else {
    CurveTracked();
  }
  // Cleared last, since the final step still moves or removes the point.
  if (phase == 2) dragged_ = -1;
}

void RegisterSplineCurvePlot() { RegisterObjectClass<TSplineCurvePlot>("TSplineCurvePlot"); }
