// The projective mapping of a rectangle onto a convex quadrilateral: a pass
// along the source's lines into an intermediate plane, then a pass along the
// intermediate's columns into the destination, each resampling every line
// at positions given by a rational function of the pixel.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "imagedata/BandIterator.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/PixelMap.h"
#include "operations/BandAllocation.h"
#include "operations/GeometricTransforms.h"
#include "operations/ResampleKernel.h"
#include "operations/ResampleMap.h"
#include "pixels/ResampleSuite.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int32_t kMargin = 4;

LongRect Swapped(const LongRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The line record's two linear functions of the destination pixel x: the
// numerator n(x) = ns x + nc and the denominator q(x) = qs x + qc, whose
// ratio is the source position in source lines of length L.
struct LineFunctions {
  double ns = 0, nc = 0, qs = 0, qc = 0;
};

PerspectiveWide Wide(double value) {
  const int64_t v = int64_t(value);
  return {int32_t(uint64_t(v) >> 32), uint32_t(uint64_t(v))};
}

// The record of one line: the position L n / q - 1/2 in 1/32 pixel is the
// stored numerator over bits 16..47 of the stored denominator. Both are
// scaled by one factor as large as 64 bits allow; the bounds stay below
// 2^62 and 2^46, so that neither the numerator nor the divisor's 32 bits
// can overflow.
}  // namespace

PerspectiveRow ProjectiveLineRecord(double lineNs, double lineNc, double lineQs, double lineQc, int32_t length,
                                    int32_t pixels) {
  double ns = (length * lineNs - lineQs / 2) / 2048, nc = (length * lineNc - lineQc / 2) / 2048;
  double qs = lineQs, qc = lineQc;
  if (pixels == 1) ns = qs = 0;
  const double last = pixels - 1;
  const double nBound = std::max(std::abs(nc), std::abs(nc + ns * last));
  const double qBound = std::max(std::abs(qc), std::abs(qc + qs * last));
  double scale = 1;
  if (nBound > 65536.0 * qBound)
    scale = 4611686018427387904.0 / nBound;  // 2^62
  else if (qBound != 0)
    scale = 70368744177664.0 / qBound;  // 2^46
  return {Wide(ns * scale), Wide(nc * scale), Wide(qs * scale), Wide(qc * scale)};
}

namespace {

PixelBuffer BufferOver(const PixelMapRef& map, uint8_t* base, const LongRect& bounds) {
  PixelBuffer buffer;
  buffer.bounds = bounds;
  buffer.base = base;
  buffer.rowBytes = map->RowBytes();
  buffer.depth = 8;
  return buffer;
}

// One projective pass. The rectangles are in the pass's orientation (lines
// as rows); the planes are read and written transposed as asked. Line i of
// the source feeds line i of the destination.
template <class Line>
void ProjectivePass(const PlaneRef& source, const LongRect& sourceRect, bool readTransposed,
                    const PlaneRef& destination, const LongRect& destinationRect, bool writeTransposed, int16_t mode,
                    int16_t outsideMode, Line&& lineAt) {
  const LongRect& from = sourceRect;
  const LongRect& to = destinationRect;
  const int32_t lines = to.bottom - to.top;
  const int32_t length = from.right - from.left, pixels = to.right - to.left;
  if (lines <= 0 || length <= 0 || pixels <= 0) return;
  AcquireInterpolationKernel(mode);
  struct Release {
    int16_t mode;
    ~Release() { ReleaseInterpolationKernel(mode); }
  } release{mode};
  const int32_t sourceBytes = (length + 2 * kMargin + 3) & ~3;
  const int32_t destinationBytes = (pixels + 3) & ~3;
  const int32_t tileLines = writeTransposed ? destination->TileWidth() : destination->TileHeight();
  const int32_t fit = VMAvailableBytes() / (sourceBytes + destinationBytes + 32);
  PixelMapRef in, out;
  std::vector<PerspectiveRow> records;
  const int32_t bandLines = AllocateBandLines(std::min({lines, tileLines, fit}), [&](int32_t n) {
    in.Clear();
    out.Clear();
    NewPixelMap(in, {0, from.left - kMargin, n, from.right + kMargin}, sourceBytes, 8);
    NewPixelMap(out, {0, to.left, n, to.right}, destinationBytes, 8);
    records.assign(size_t(n), PerspectiveRow{});
  });
  uint8_t* const inBase = in->Lock();
  uint8_t* const outBase = out->Lock();
  struct Unlock {
    PixelMapRef& in;
    PixelMapRef& out;
    ~Unlock() {
      in->Unlock();
      out->Unlock();
    }
  } unlock{in, out};
  const LongRect real = writeTransposed ? Swapped(to) : to;
  TBandIterator rowBands;
  TColumnBandIterator columnBands;
  if (writeTransposed)
    columnBands.InitOnPlane(destination.Get(), real, int16_t(bandLines));
  else
    rowBands.InitOnPlane(destination.Get(), real, int16_t(bandLines));
  const int32_t shift = from.top - to.top;
  TilePiece band;
  while (writeTransposed ? columnBands.Next(band) : rowBands.Next(band)) {
    PollEventsAndCheckCancel(true);
    const LongRect target = writeTransposed ? Swapped(band.rect) : band.rect;
    const int32_t count = target.bottom - target.top;
    CopyPlaneToBuffer(*source,
                      BufferOver(in, inBase, {target.top + shift, from.left - kMargin, target.bottom + shift, from.right + kMargin}),
                      1, outsideMode, readTransposed, false);
    for (int32_t k = 0; k < count; ++k)
      {
      const LineFunctions line = lineAt(target.top - to.top + k);
      records[size_t(k)] = ProjectiveLineRecord(line.ns, line.nc, line.qs, line.qc, length, pixels);
    }
    rsmp::ResampleRowsPerspective::Call(inBase + kMargin, outBase, int16_t(count), int16_t(length), int16_t(pixels),
                                        records.data(), int16_t(sourceBytes), int16_t(destinationBytes),
                                        mode == kInterpolateNearest ? 1 : 0);
    CopyBufferToPlane(BufferOver(out, outBase, {target.top, to.left, target.bottom, to.right}), *destination, 1,
                      writeTransposed, false);
  }
}

double Length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// How well an arrangement keeps the picture: the intermediate's area times
// the worst ratio, over the four edges, of what the first pass keeps of an
// edge to what the destination needs.
double Score(const std::array<double, 4>& x, const std::array<double, 4>& y, double height, double width) {
  const std::array<double, 4> ix{x[0], x[1], x[2], x[3]}, iy{0, 0, height, height};
  double area = 0;
  for (int i = 0; i < 4; ++i) area += ix[size_t(i)] * iy[size_t((i + 1) % 4)] - ix[size_t((i + 1) % 4)] * iy[size_t(i)];
  area = std::abs(area) / 2;
  const double sourceEdge[4] = {width, height, width, height};
  double worst = 1e300;
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    const double destinationEdge = Length(x[j] - x[i], y[j] - y[i]);
    const double kept = std::min(sourceEdge[i], Length(ix[j] - ix[i], iy[j] - iy[i]));
    worst = std::min(worst, destinationEdge == 0 ? 1.0 : kept / destinationEdge);
  }
  return area * worst;
}

int16_t DistortCell(const PlaneRef* source, const PlaneRef* destination, const LongPoint* corners, int16_t mode,
                    int16_t outsideMode) {
  return ErrorCodeOf([&] {
    DistortImageGeneral(*source, *destination, {corners[0], corners[1], corners[2], corners[3]}, mode, outsideMode);
  });
}

const bool gCellInstalled = (hilv::Distort::Install(&DistortCell), true);

}  // namespace

RealPoint ProjectiveMap::At(double u, double v) const {
  const double w = g * u + h * v + 1;
  RealPoint p;
  p.Set((a * u + b * v + c) / w, (d * u + e * v + f) / w);
  return p;
}

ProjectiveMap ProjectiveMapOnto(const std::array<double, 4>& x, const std::array<double, 4>& y) {
  ProjectiveMap m;
  const double sx = x[0] - x[1] + x[2] - x[3], sy = y[0] - y[1] + y[2] - y[3];
  if (sx == 0 && sy == 0) {
    m.a = x[1] - x[0];
    m.b = x[2] - x[1];
    m.c = x[0];
    m.d = y[1] - y[0];
    m.e = y[2] - y[1];
    m.f = y[0];
    return m;
  }
  const double dx1 = x[1] - x[2], dx2 = x[3] - x[2], dy1 = y[1] - y[2], dy2 = y[3] - y[2];
  const double den = dx1 * dy2 - dy1 * dx2;
  if (den == 0) RaiseFailure(kDegenerateQuadError);
  m.g = (sx * dy2 - sy * dx2) / den;
  m.h = (dx1 * sy - dy1 * sx) / den;
  m.a = x[1] - x[0] + m.g * x[1];
  m.b = x[3] - x[0] + m.h * x[3];
  m.c = x[0];
  m.d = y[1] - y[0] + m.g * y[1];
  m.e = y[3] - y[0] + m.h * y[3];
  m.f = y[0];
  return m;
}

void DistortImageGeneral(const PlaneRef& source, const PlaneRef& destination, const std::array<LongPoint, 4>& corners,
                         int16_t mode, int16_t outsideMode) {
  if (source->Depth() != 8 || destination->Depth() != 8) RaiseFailure(kParamErr);
  const LongRect& sourceBounds = source->Bounds();
  const LongRect& destinationBounds = destination->Bounds();
  // The four arrangements: as given; the source transposed (its corners
  // then in the order 0, 3, 2, 1); the destination transposed; both.
  struct Arrangement {
    bool sourceTransposed, destinationTransposed;
    std::array<double, 4> x, y;
  };
  std::array<Arrangement, 4> arrangements{};
  double best = -1;
  size_t chosen = 0;
  for (size_t n = 0; n < 4; ++n) {
    Arrangement& arrangement = arrangements[n];
    arrangement.sourceTransposed = n == 1 || n == 3;
    arrangement.destinationTransposed = n >= 2;
    static constexpr int kOrder[2][4] = {{0, 1, 2, 3}, {0, 3, 2, 1}};
    for (size_t i = 0; i < 4; ++i) {
      const LongPoint p = corners[size_t(kOrder[arrangement.sourceTransposed][i])];
      arrangement.x[i] = arrangement.destinationTransposed ? p.v : p.h;
      arrangement.y[i] = arrangement.destinationTransposed ? p.h : p.v;
    }
    const LongRect s = arrangement.sourceTransposed ? Swapped(sourceBounds) : sourceBounds;
    const double score = Score(arrangement.x, arrangement.y, s.bottom - s.top, s.right - s.left);
    if (score > best) {
      best = score;
      chosen = n;
    }
  }
  Arrangement& use = arrangements[chosen];
  const LongRect s = use.sourceTransposed ? Swapped(sourceBounds) : sourceBounds;
  const LongRect d = use.destinationTransposed ? Swapped(destinationBounds) : destinationBounds;
  for (size_t i = 0; i < 4; ++i) {
    use.x[i] -= d.left;
    use.y[i] -= d.top;
  }
  const ProjectiveMap m = ProjectiveMapOnto(use.x, use.y);
  const LongRect middle{s.top, d.left, s.bottom, d.right};
  PlaneRef intermediate = NewTiledPlane(middle, 8);
  const double height = s.bottom - s.top;
  {
    const TProgressRange half(0.5);
    // Source line r at v = (r + 0.5) / H: destination column x takes u =
    // (b v + c - (x + 0.5)(h v + 1)) / (g (x + 0.5) - a).
    ProjectivePass(source, s, use.sourceTransposed, intermediate, middle, false, mode, outsideMode, [&](int32_t r) {
      const double v = (r + 0.5) / height;
      const double slope = -(m.h * v + 1);
      return LineFunctions{slope, m.b * v + m.c + 0.5 * slope, m.g, 0.5 * m.g - m.a};
    });
  }
  // Intermediate column x (centre x') and destination row y take v = (E (y
  // + 0.5) + D x' + F) / (H (y + 0.5) + G x' + I) of the inverse map.
  const double E = m.a - m.c * m.g, D = m.f * m.g - m.d, F = m.c * m.d - m.a * m.f;
  const double H = m.b * m.g - m.a * m.h, G = m.d * m.h - m.e * m.g, I = m.a * m.e - m.b * m.d;
  ProjectivePass(intermediate, Swapped(middle), true, destination, Swapped(d), !use.destinationTransposed, mode,
                 outsideMode, [&](int32_t x) {
                   const double centre = x + 0.5;
                   return LineFunctions{E, 0.5 * E + D * centre + F, H, 0.5 * H + G * centre + I};
                 });
}

void DistortImage(const PlaneRef& source, const PlaneRef& destination, const std::array<LongPoint, 4>& corners,
                  bool nearest, int16_t outsideMode) {
  const int16_t mode = nearest ? int16_t(kInterpolateNearest) : InterpolationPreference();
  if (source->Depth() == 8 && destination->Depth() == 8) {
    FailIfErrorCode(hilv::Distort::Call(&source, &destination, corners.data(), mode, outsideMode));
    return;
  }
  DistortImageGeneral(source, destination, corners, mode, outsideMode);
}
