// Fitting of cubic Bezier curves to a closed list of points within a
// tolerance: chord-length parameters, least-squares control points along
// fixed end tangents, Newton reparameterisation, and splitting at the worst
// point, at corners or smoothly.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pixels/CoreSuite.h"
#include "pixels/MathRoutines.h"
#include "pixels/PathSuite.h"
#include "pixels/PixelServices.h"
#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

constexpr int32_t kMostRangePoints = 16384;
// Compared with the cosine of the turn at a point, so a turn of 60 degrees or more counts as a
// corner.
constexpr Fract kCornerDot = 0x20000000;  // 0.5

struct FractVector {
  Fract v = 0;
  Fract h = 0;
  FractVector Negated() const { return {-v, -h}; }
};

// The end tangents and smoothness that a split hands to the ranges on its two sides.
struct Split {
  FractVector backward;  // ends the range before the point
  FractVector forward;   // starts the range after it
  // 1 when the two tangents are exact opposites on one line, 0 at a corner.
  uint8_t smooth;
};

struct Bernstein {
  Fract b0, b1, b2, b3;
};

Bernstein BernsteinOf(Fract u) {
  const Fract s = kFractOne - u;
  const Fract s2 = PixFractMultiply(s, s), u2 = PixFractMultiply(u, u);
  return {PixFractMultiply(s2, s), 3 * PixFractMultiply(s2, u), 3 * PixFractMultiply(u2, s),
          PixFractMultiply(u2, u)};
}

// The larger difference plus half the smaller, without a square root. It never falls below the
// true distance: 3 and 4 give 7 - 1 = 6 where the true value is 5.
int64_t OctagonalDistance(int64_t dv, int64_t dh) {
  dv = std::abs(dv);
  dh = std::abs(dh);
  return dv + dh - std::min(dv, dh) / 2;
}

// The clamp comes before the cast because converting an out-of-range double to an integer is
// undefined.
int32_t TruncateToLong(double value) {
  if (!std::isfinite(value)) return 0;
  return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

// A budgeted handle, locked for its life.
class WorkBuffer {
 public:
  explicit WorkBuffer(int32_t bytes) : handle_(NewBudgetedHandle(std::max(bytes, 1))) {
    LockMemoryHandle(handle_);
  }
  ~WorkBuffer() { DisposeBudgetedHandle(handle_); }
  // A copy would dispose the same handle a second time.
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  template <class T>
  T* As() const {
    return HandleData<T>(handle_);
  }

 private:
  MemoryHandle handle_;
};

// Fits the closed outline by recursive splitting: FitRange tries one curve over a range, and where
// the error is too large SplitAt supplies tangents for the two parts. The distance and parameter
// buffers are shared by every recursion level, so their contents hold only until the next FitRange
// call; each range refills them through Parameterise.
class CurveFitter {
 public:
  CurveFitter(const LongPoint* points, int32_t count, Fixed tolerance, FitEmitRoutine emit, void* user)
      : points_(points),
        count_(count),
        tolerance_(tolerance),
        emit_(emit),
        user_(user),
        capacity_(std::min(count, kMostRangePoints)),
        distances_(capacity_ * 4),
        parameters_(capacity_ * 4),
        corners_(count) {}

  void Run() {
    MarkCorners();
    // Index count_ wraps to point 0, so the range 0..count_ includes the closing segment. One
    // split at point 0 serves both ends, which lets the outline join smoothly where it closes.
    const Split start = SplitAt(0, -count_, count_);
    FitRange(0, count_, start.forward, start.backward, start.smooth, start.smooth);
  }

 private:
  LongPoint At(int64_t i) const {
    const int64_t n = count_;
    // The second modulo handles negative indexes: with n = 5, index -1 gives -1, then 4.
    return points_[((i % n) + n) % n];
  }
  bool IsCorner(int64_t i) const {
    const int64_t n = count_;
    return corners_.As<uint8_t>()[((i % n) + n) % n] != 0;
  }
  int32_t* Distances() const { return distances_.As<int32_t>(); }
  Fract* Parameters() const { return parameters_.As<Fract>(); }

  void MarkCorners() {
    uint8_t* flags = corners_.As<uint8_t>();
    for (int32_t i = 0; i < count_; ++i) {
      const LongPoint p = points_[i];
      // The first and last points are marked without a look at their neighbours, so the reads
      // below stay inside the list.
      bool corner = i == 0 || i == count_ - 1;
      if (!corner) {
        const LongPoint before = points_[i - 1], after = points_[i + 1];
        // A corner is the last point of a run with equal h or equal v: for h values 3, 3, 4 the
        // middle point is marked.
        corner = (p.h == before.h && p.h != after.h) || (p.v == before.v && p.v != after.v);
      }
      flags[i] = corner ? 1 : 0;
    }
  }

  // Least-squares direction of the points i..j as a unit vector.
  FractVector Direction(int64_t i, int64_t j) const {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int64_t k = i; k <= j; ++k) {
      const LongPoint p = At(k);
      const double x = p.h, y = p.v;
      sx += x;
      sy += y;
      sxx += x * x;
      syy += y * y;
      sxy += x * y;
    }
    const double k = double(j - i + 1);
    // These are the variances and the covariance scaled by k squared. For (0,0), (1,1), (2,2) cx =
    // 3 x 5 - 9 = 6 and cxy = 6, so the slope is 1.
    const double cx = k * sxx - sx * sx, cy = k * syy - sy * sy, cxy = k * sxy - sx * sy;
    // The regression along the axis the points spread over more: along the
    // other one, points around an extremum (cxy = 0) would turn the direction
    // across the curve.
    double x, y;
    if (cx != 0 && std::abs(cx) >= std::abs(cy)) {
      x = 1;
      y = cxy / cx;
    } else if (cy != 0) {
      x = cxy / cy;
      y = 1;
    } else if (i < j) {
      // Neither axis shows any spread here, so the chord stands in for the regression; when the
      // ends coincide, as on a closed range, the second point is tried.
      LongPoint from = At(i), to = At(j);
      if (from == to) to = At(i + 1);
      x = double(to.h) - from.h;
      y = double(to.v) - from.v;
    } else {
      x = 1;
      y = 0;
    }
    const double length = std::hypot(x, y);
    // Points that all coincide have no direction; the unit vector along h keeps later arithmetic
    // finite.
    if (!(length > 0) || !std::isfinite(length)) return {0, kFractOne};
    return {DoubleToFract(y / length), DoubleToFract(x / length)};
  }

  // The direction turned so that it points along `toward`.
  static FractVector Oriented(FractVector t, LongPoint toward) {
    // A regression line has no sense of travel, so the sign is taken from a neighbouring point; a
    // zero product leaves the vector as it is.
    const double dot = FractToDouble(t.v) * toward.v + FractToDouble(t.h) * toward.h;
    return dot < 0 ? t.Negated() : t;
  }

  Split SplitAt(int64_t s, int64_t a, int64_t c) const {
    // At most 10 steps to each side enter a tangent, cut off at the range ends a and c.
    const int64_t w = std::min<int64_t>(count_, 11) - 1;
    auto window = [&](int64_t from, int64_t to) {
      // At an end of the range the window is a single point, which has no direction, so the whole
      // range is used.
      return from == to ? Direction(a, c) : Direction(from, to);
    };
    const LongPoint here = At(s);
    const FractVector backward = Oriented(window(std::max(s - w, a), s), Minus(At(s - 1), here));
    const FractVector forward = Oriented(window(s, std::min(s + w, c)), Minus(At(s + 1), here));
    // Cosine of the change of direction: 1 is straight on. Arriving along +h and leaving along +v
    // gives backward (0, -1) and forward (1, 0) as (v, h), hence 0 and a corner.
    const Fract turn = PixFractMultiply(backward.v, -forward.v) + PixFractMultiply(backward.h, -forward.h);
    if (turn <= kCornerDot) return {backward, forward, 0};
    // The window for a smooth point is symmetric, so the nearer range end limits both sides, to 10
    // steps at most.
    const int64_t half = std::min({(std::min<int64_t>(count_, 21) - 1) / 2, s - a, c - s});
    const FractVector tangent = Oriented(half == 0 ? Direction(a, c) : Direction(s - half, s + half),
                                         Minus(At(s + 1), At(s - 1)));
    return {tangent.Negated(), tangent, 1};
  }

  static LongPoint Minus(LongPoint a, LongPoint b) { return {a.v - b.v, a.h - b.h}; }

  void Emit(int64_t a, uint8_t smoothStart, uint8_t smoothEnd, LongPoint c1, LongPoint c2,
            LongPoint end) const {
    const ErrorCode code =
        emit_(int32_t(a), smoothStart, smoothEnd, &c1, &c2, &end, user_);
    // A nonzero answer from the callback abandons the whole fit; FitBezierCurves hands the code to
    // its caller.
    if (code != 0) RaiseFailure(code, 0);
  }

  void EmitStraight(int64_t a, int64_t b) const {
    const LongPoint pa = At(a), pb = At(b);
    // The rounding terms differ for the two control points: from 0 to 10 they give 11 / 3 = 3 and
    // 22 / 3 = 7.
    auto third = [](int64_t x, int64_t y, int64_t round) { return int32_t((2 * x + y + round) / 3); };
    Emit(a, 0, 0, {third(pa.v, pb.v, 1), third(pa.h, pb.h, 1)},
         {third(pb.v, pa.v, 2), third(pb.h, pa.h, 2)}, pb);
  }

  // Chord-length parameters of the range; false when the running sum overflows.
  bool Parameterise(int64_t a, int64_t b) const {
    int32_t* distance = Distances();
    Fract* u = Parameters();
    int64_t sum = 0;
    distance[0] = 0;
    for (int64_t i = a + 1; i <= b; ++i) {
      const LongPoint p = At(i), q = At(i - 1);
      sum += OctagonalDistance(int64_t(p.v) - q.v, int64_t(p.h) - q.h);
      // Distances are stored as 32-bit values; FitRange answers the overflow by halving the range.
      if (sum > INT32_MAX) return false;
      distance[i - a] = int32_t(sum);
    }
    // A zero sum means that all points coincide, and the test avoids dividing by it. Distances 0,
    // 6, 12 give 0, 0.5 and 1.
    for (int64_t i = a; i < b; ++i) u[i - a] = sum == 0 ? 0 : PixFractDivide(distance[i - a], int32_t(sum));
    u[b - a] = kFractOne;
    return true;
  }

  // Control points along t1 and t2 that fit the range best in the least-squares sense.
  void FitControls(int64_t a, int64_t b, FractVector t1, FractVector t2, LongPoint& c1,
                   LongPoint& c2) const {
    const LongPoint pa = At(a), pb = At(b);
    const Fract* u = Parameters();
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (int64_t i = a; i <= b; ++i) {
      const Bernstein w = BernsteinOf(u[i - a]);
      const double a1v = FractToDouble(PixFractMultiply(w.b1, t1.v));
      const double a1h = FractToDouble(PixFractMultiply(w.b1, t1.h));
      const double a2v = FractToDouble(PixFractMultiply(w.b2, t2.v));
      const double a2h = FractToDouble(PixFractMultiply(w.b2, t2.h));
      c00 += a1v * a1v + a1h * a1h;
      c01 += a1v * a2v + a1h * a2h;
      c11 += a2v * a2v + a2h * a2h;
      const LongPoint p = At(i);
      // The first control point is pa plus a multiple of t1, so pa carries the weights b0 and b1,
      // and pb likewise b2 and b3. What remains of the point is what the two multiples have to
      // explain.
      const double tv = double(p.v) - PixFractMultiply(w.b0 + w.b1, pa.v) - PixFractMultiply(w.b2 + w.b3, pb.v);
      const double th = double(p.h) - PixFractMultiply(w.b0 + w.b1, pa.h) - PixFractMultiply(w.b2 + w.b3, pb.h);
      x0 += a1v * tv + a1h * th;
      x1 += a2v * tv + a2h * th;
    }
    double det = c00 * c11 - c01 * c01;
    // Dependent equations get a tiny determinant in place of zero. If that is zero too, the
    // quotients are not finite and alpha turns them into 0.
    if (det == 0) det = c00 * c11 * 1e-11;
    // A negative length would put the control point behind its end tangent, so it becomes 0 and
    // the control point falls on the end point.
    auto alpha = [](double value) { return std::isfinite(value) && value > 0 ? value : 0.0; };
    const double alpha1 = alpha((c11 * x0 - c01 * x1) / det);
    const double alpha2 = alpha((c00 * x1 - c01 * x0) / det);
    c1 = {TruncateToLong(pa.v + alpha1 * FractToDouble(t1.v)), TruncateToLong(pa.h + alpha1 * FractToDouble(t1.h))};
    c2 = {TruncateToLong(pb.v + alpha2 * FractToDouble(t2.v)), TruncateToLong(pb.h + alpha2 * FractToDouble(t2.h))};
  }

  static LongPoint PointOn(const LongPoint (&q)[4], Fract u) {
    const Bernstein w = BernsteinOf(u);
    auto coordinate = [&](int32_t LongPoint::*axis) {
      // The first term is widened so that the sum of the four is formed in 64 bits.
      return int32_t(int64_t(PixFractMultiply(w.b0, q[0].*axis)) + PixFractMultiply(w.b1, q[1].*axis) +
                     PixFractMultiply(w.b2, q[2].*axis) + PixFractMultiply(w.b3, q[3].*axis));
    };
    return {coordinate(&LongPoint::v), coordinate(&LongPoint::h)};
  }

  // The largest distance of the inner points from the curve: first over the
  // corner points, and over the others when the corners lie within the
  // tolerance. `worst` is the point that gave it, the middle when none was measured.
  int64_t MeasureError(int64_t a, int64_t b, const LongPoint (&q)[4], int64_t& worst) const {
    const Fract* u = Parameters();
    int64_t error = 0;
    // The result lies strictly between a and b whenever b - a is at least 2, so a split there
    // makes both sides shorter and the fitting ends.
    worst = a + (b - a) / 2;
    for (int pass = 0; pass < 2; ++pass) {
      const bool corners = pass == 0;
      bool measured = false;
      int64_t largest = 0, at = worst;
      for (int64_t i = a + 1; i < b; ++i) {
        if (IsCorner(i) != corners) continue;
        const LongPoint on = PointOn(q, u[i - a]), p = At(i);
        const int64_t d = OctagonalDistance(int64_t(on.v) - p.v, int64_t(on.h) - p.h);
        // Among equal distances the later point wins.
        if (!measured || d >= largest) {
          largest = d;
          at = i;
        }
        measured = true;
      }
      if (measured) {
        error = std::max(error, largest);
        worst = at;
      }
      // Corners beyond the tolerance end the search, so the split lands on a corner even if
      // another point lies further off.
      if (!BelowTolerance(error)) break;
    }
    return error;
  }

  // The error is in whole units and the tolerance is 16.16 fixed point. At a tolerance of 2.5 an
  // error of 2 passes and 3 does not; at zero nothing passes, and the outline ends up as straight
  // steps.
  bool BelowTolerance(int64_t error) const { return error * 65536 < int64_t(tolerance_); }
  // Limits the Newton rounds to near misses: a tolerance of 4 admits errors from 4 to 15, while
  // one of 1 or less admits none.
  bool BelowToleranceSquared(int64_t error) const {
    const double t = FixedToDouble(tolerance_);
    return double(error) < t * t;
  }

  // One round of Newton steps toward the parameters of the nearest curve points.
  void Reparameterise(int64_t a, int64_t b, const LongPoint (&q)[4]) const {
    Fract* u = Parameters();
    for (int64_t i = a + 1; i < b; ++i) {
      const double t = FractToDouble(u[i - a]), s = 1 - t;
      const LongPoint p = At(i);
      auto component = [&](int32_t LongPoint::*axis, double& value, double& first, double& second) {
        const double p0 = q[0].*axis, p1 = q[1].*axis, p2 = q[2].*axis, p3 = q[3].*axis;
        value = s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
        first = 3 * (s * s * (p1 - p0) + 2 * s * t * (p2 - p1) + t * t * (p3 - p2));
        second = 6 * (s * (p2 - 2 * p1 + p0) + t * (p3 - 2 * p2 + p1));
      };
      double qv, dv, ddv, qh, dh, ddh;
      component(&LongPoint::v, qv, dv, ddv);
      component(&LongPoint::h, qh, dh, ddh);
      const double ev = qv - p.v, eh = qh - p.h;
      // At the nearest curve point the offset is perpendicular to the curve, so f is zero there;
      // slope is the derivative of f by the parameter.
      const double f = ev * dv + eh * dh;
      const double slope = dv * dv + dh * dh + ev * ddv + eh * ddh;
      if (slope == 0 || !std::isfinite(slope)) continue;
      // The clamp keeps a wild step on the curve; the end parameters stay 0 and 1 because the loop
      // skips them.
      u[i - a] = DoubleToFract(std::clamp(t - f / slope, 0.0, 1.0));
    }
  }

  void Poll() const {
    const auto& poll = PixelServices().pollEventsAndCheckCancel;
    if (poll) poll(true);
  }

  // Recurses into one part and loops on the other, so curves are not emitted in path order; the
  // start index passed to the callback tells where each belongs. The tangents t1 and t2 point into
  // the range from its ends.
  void FitRange(int64_t a, int64_t b, FractVector t1, FractVector t2, uint8_t smoothA, uint8_t smoothB) {
    // Cuts at the middle, the upper half first, while the range is too long.
    auto halve = [&] {
      // The full outline spans count_ + 1 points and capacity_ is at most count_, so with two or
      // more points it is cut here at least once.
      const int64_t m = a + (b - a) / 2;
      const Split split = SplitAt(m, a, b);
      FitRange(m, b, split.forward, t2, split.smooth, smoothB);
      b = m;
      t2 = split.backward;
      smoothB = split.smooth;
    };
    while (b - a + 1 > capacity_ && b - a >= 2) halve();
    for (;;) {
      Poll();
      // Must come before the other steps: a single segment has no inner point to measure or to
      // split at.
      if (b == a + 1) {
        EmitStraight(a, b);
        return;
      }
      if (!Parameterise(a, b)) {
        halve();
        continue;
      }
      LongPoint q[4] = {At(a), {}, {}, At(b)};
      FitControls(a, b, t1, t2, q[1], q[2]);
      int64_t worst;
      int64_t error = MeasureError(a, b, q, worst);
      if (!BelowTolerance(error) && BelowToleranceSquared(error)) {
        // New parameters call for new control points, and those for a new error and worst point;
        // the tangents stay fixed.
        for (int round = 0; round < 2 && !BelowTolerance(error); ++round) {
          Reparameterise(a, b, q);
          FitControls(a, b, t1, t2, q[1], q[2]);
          error = MeasureError(a, b, q, worst);
        }
      }
      if (BelowTolerance(error)) {
        Emit(a, smoothA, smoothB, q[1], q[2], q[3]);
        return;
      }
      // The shorter side first; the longer one goes round again.
      const Split split = SplitAt(worst, a, b);
      // Recursing into the shorter side keeps the depth logarithmic: with 0..100 and worst = 30,
      // 0..30 is fitted by the call and 30..100 by the next turn. That turn computes its
      // parameters afresh, since the call overwrote the buffers.
      if (worst - a <= b - worst) {
        FitRange(a, worst, t1, split.backward, smoothA, split.smooth);
        a = worst;
        t1 = split.forward;
        smoothA = split.smooth;
      } else {
        FitRange(worst, b, split.forward, t2, split.smooth, smoothB);
        b = worst;
        t2 = split.backward;
        smoothB = split.smooth;
      }
    }
  }

  const LongPoint* points_;
  int32_t count_;
  Fixed tolerance_;
  FitEmitRoutine emit_;
  void* user_;
  // Declared before the buffers because their sizes are computed from it, and members are
  // initialised in declaration order.
  int32_t capacity_;
  WorkBuffer distances_;
  WorkBuffer parameters_;
  WorkBuffer corners_;
};

ErrorCode FitBezierCurves(const LongPoint* points, int32_t count, Fixed tolerance, FitEmitRoutine emit,
                          void* user) {
  RoutineEntry();
  // An empty list succeeds without calling emit, and the index modulo in the fitter relies on a
  // positive count.
  if (count <= 0) return 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        CurveFitter fitter(points, count, tolerance, emit, user);
        fitter.Run();
      })) {
    const ErrorCode error = frame.Error();
    frame.Catch();
    frame.Pop();
    // A failure without a code is reported as a cancel, since 0 would read as success. Curves
    // emitted before the failure have already reached the caller.
    return error == 0 ? kUserCancelled : error;
  }
  frame.Pop();
  return 0;
}

}  // namespace

void InstallBezierFittingRoutines() { path::FitBezierCurves::Install(&FitBezierCurves); }
