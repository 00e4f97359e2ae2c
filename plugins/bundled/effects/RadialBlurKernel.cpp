#include "plugins/bundled/effects/RadialBlurKernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "plugins/bundled/effects/RadialBlurRows.h"

namespace effects {

namespace {

constexpr int kMostPasses = 13;
constexpr int kBlockRows = 32, kBlockColumns = 256;

// A rectangle of pixels: columns [left, right), rows [top, bottom).
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  Box Joined(const Box& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  Box Within(const Box& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
};

// The samples of a pass over a box of the area, one plane a channel: each
// channel times 255, colours times their transparency when the picture has
// one (so that means weigh them by it). Each row has one sample more than
// the box is wide (see RadialBlurRows.h).
struct Planes {
  int count = 0;
  Box box;
  size_t stride = 0;
  std::vector<uint16_t> samples;
  Planes(int c, const Box& b)
      : count(c), box(b), stride(size_t(b.Width()) + 1), samples(size_t(c) * stride * size_t(b.Height())) {}
  // Row y of the area.
  uint16_t* Row(int k, int y) {
    return samples.data() + (size_t(k) * size_t(box.Height()) + size_t(y - box.top)) * stride;
  }
};

// x' = xx x + xy y + x0, y' = yx x + yy y + y0 (pixel index coordinates).
struct Affine {
  double xx = 1, xy = 0, x0 = 0, yx = 0, yy = 1, y0 = 0;
  RowLine Row(int y) const { return {float(xy * y + x0), float(xx), float(yy * y + y0), float(yx)}; }
  // The pixels that reading `box` through the transform touches
  // (bilinear neighbours included), within `area`.
  Box Reach(const Box& box, const Box& area) const {
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    for (int x : {box.left, box.right - 1})
      for (int y : {box.top, box.bottom - 1}) {
        const double p[2] = {xx * x + xy * y + x0, yx * x + yy * y + y0};
        for (int i = 0; i < 2; ++i) {
          low[i] = std::min(low[i], p[i]);
          high[i] = std::max(high[i], p[i]);
        }
      }
    auto bound = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    return Box{bound(std::floor(low[0])) - 1, bound(std::floor(low[1])) - 1, bound(std::ceil(high[0])) + 2,
               bound(std::ceil(high[1])) + 2}
        .Within(area);
  }
};

Affine TapTransform(const RadialBlurSettings& settings, double parameter, double cx, double cy) {
  Affine t;
  if (settings.method == RadialBlurMethod::kSpin) {
    const double c = std::cos(parameter), s = std::sin(parameter);
    t = {c, -s, 0, s, c, 0};
  } else {
    const double s = std::exp(parameter);
    t = {s, 0, 0, 0, s, 0};
  }
  t.x0 = cx - t.xx * cx - t.xy * cy;
  t.y0 = cy - t.yx * cx - t.yy * cy;
  return t;
}

}  // namespace

int RadialBlurTaps(const RadialBlurSettings& settings, int width, int height) {
  const double cx = settings.centreX * width, cy = settings.centreY * height;
  double longest = 0;
  for (double x : {0.0, double(width)})
    for (double y : {0.0, double(height)}) longest = std::max(longest, std::hypot(x - cx, y - cy));
  const int amount = std::clamp(settings.amount, RadialBlurSettings::kLeast, RadialBlurSettings::kMost);
  double path;
  if (settings.method == RadialBlurMethod::kSpin) {
    path = longest * amount * std::numbers::pi / 180.0;
  } else {
    const double z = std::sqrt(1.0 + amount / 100.0);
    path = longest * (z - 1.0 / z);
  }
  const double spacing = settings.quality == RadialBlurQuality::kDraft  ? 2.0
                         : settings.quality == RadialBlurQuality::kGood ? 1.0
                                                                        : 0.5;
  const double wanted = path / spacing + 1.0;
  int taps = 2;
  while (taps < wanted && taps < (1 << kMostPasses)) taps *= 2;
  return taps;
}

double RadialBlurTapParameter(const RadialBlurSettings& settings, int j, int taps) {
  const int amount = std::clamp(settings.amount, RadialBlurSettings::kLeast, RadialBlurSettings::kMost);
  const double range = settings.method == RadialBlurMethod::kSpin ? amount * std::numbers::pi / 180.0
                                                                   : std::log(1.0 + amount / 100.0);
  return range * (double(j) / (taps - 1) - 0.5);
}

bool RunRadialBlur(const RadialBlurSettings& settings, const ConstRaster& source, const Raster& dest,
                   const ProgressCallback& progress) {
  const int w = source.width, h = source.height, c = source.channels;
  const Box area{0, 0, w, h};
  const Box wanted = Box{dest.left, dest.top, dest.left + dest.width, dest.top + dest.height}.Within(area);
  if (wanted.Empty()) return true;
  const int taps = RadialBlurTaps(settings, w, h);
  const int passes = std::countr_zero(unsigned(taps));
  const bool nearest = settings.quality == RadialBlurQuality::kDraft;
  const double cx = settings.centreX * w - 0.5, cy = settings.centreY * h - 0.5;
  const double firstTap = RadialBlurTapParameter(settings, 0, taps);
  const double step = RadialBlurTapParameter(settings, 1, taps) - firstTap;
  // Pass p averages the picture so far at `here[p]` (for the first pass,
  // the first tap; later ones, unmoved) and at `there[p]`: the first pass
  // the first two taps, each later one the picture so far moved by the span
  // it already covers.
  std::vector<Affine> here(static_cast<size_t>(passes)), there(static_cast<size_t>(passes));
  for (int p = 0; p < passes; ++p) {
    there[size_t(p)] = TapTransform(settings, step * double(1 << p) + (p == 0 ? firstTap : 0.0), cx, cy);
    if (p == 0) here[0] = TapTransform(settings, firstTap, cx, cy);
  }
  // What each pass must make, from the last back: the result wants its
  // box; a pass wants of the pass before what its reading touches.
  std::vector<Box> made(static_cast<size_t>(passes) + 1);
  made[size_t(passes)] = wanted;
  for (int p = passes - 1; p >= 0; --p) {
    const Box& out = made[size_t(p) + 1];
    made[size_t(p)] = there[size_t(p)].Reach(out, area).Joined(p == 0 ? here[0].Reach(out, area) : out);
  }
  Box span;
  for (const Box& b : made) span = span.Joined(b);

  Planes a(c, span), b(c, span);
  const int alpha = source.alpha ? c - 1 : -1;
  for (int y = made[0].top; y < made[0].bottom; ++y) {
    const uint8_t* in = source.Row(y);
    for (int k = 0; k < c; ++k) {
      uint16_t* out = a.Row(k, y);
      for (int x = made[0].left; x < made[0].right; ++x)
        out[x - span.left] = uint16_t(in[x * c + k] * (alpha < 0 || k == alpha ? 255 : in[x * c + alpha]));
    }
  }

  int64_t total = 0, done = 0;
  for (int p = 1; p <= passes; ++p) total += made[size_t(p)].Height();
  const size_t planes = static_cast<size_t>(c);
  std::vector<uint16_t> firstRows(planes * size_t(span.Width()));
  std::vector<const uint16_t*> inRows(planes), firsts(planes);
  std::vector<uint16_t*> outRows(planes), firstOut(planes);
  for (size_t k = 0; k < planes; ++k) firstOut[k] = firstRows.data() + k * size_t(span.Width());
  for (int pass = 0; pass < passes; ++pass) {
    const Box& out = made[size_t(pass) + 1];
    for (int k = 0; k < c; ++k) inRows[size_t(k)] = a.Row(k, span.top);
    const PlaneRows in{inRows.data(), c, span.left, span.top, span.Width(), span.Height(), a.stride, w, h};
    // Blocks of rows and columns, so that what a block reads (the block
    // turned or scaled a little) stays in the processor's cache.
    for (int top = out.top; top < out.bottom; top += kBlockRows) {
      if (!ReportProgress(progress, done, total)) return false;
      const int bottom = std::min(out.bottom, top + kBlockRows);
      for (int left = out.left; left < out.right; left += kBlockColumns) {
        const int right = std::min(out.right, left + kBlockColumns);
        for (int y = top; y < bottom; ++y) {
          for (int k = 0; k < c; ++k) {
            outRows[size_t(k)] = b.Row(k, y);
            firsts[size_t(k)] = pass == 0 ? firstOut[size_t(k)] : a.Row(k, y);
          }
          if (pass == 0) SampleAverageRow(in, here[0].Row(y), nearest, nullptr, firstOut.data(), left, right);
          SampleAverageRow(in, there[size_t(pass)].Row(y), nearest, firsts.data(), outRows.data(), left, right);
        }
      }
      done += bottom - top;
    }
    std::swap(a, b);
  }

  for (int i = 0; i < dest.height; ++i) {
    const int y = dest.top + i;
    if (y < wanted.top || y >= wanted.bottom) continue;
    uint8_t* out = dest.Row(i);
    for (int k = 0; k < c; ++k) {
      const uint16_t* in = a.Row(k, y);
      const uint16_t* coverage = alpha < 0 ? nullptr : a.Row(alpha, y);
      for (int x = wanted.left; x < wanted.right; ++x) {
        uint8_t& o = out[(x - dest.left) * c + k];
        const uint32_t value = in[x - span.left];
        if (alpha < 0 || k == alpha) {
          o = uint8_t((value + 127) / 255);
        } else {
          const uint32_t cover = coverage[x - span.left];
          o = cover == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (value * 255u + cover / 2) / cover));
        }
      }
    }
  }
  return ReportProgress(progress, total, total);
}

}  // namespace effects
