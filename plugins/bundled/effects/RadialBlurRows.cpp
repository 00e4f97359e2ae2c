// The radial blur's pass rows. The SIMD loops below are compiled once per
// instruction set and chosen at run time; they compute every position with
// the same float operations as the reference (this file is built without
// contracting products and sums), so both give the same samples.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further instruction set, so the
// path must stay this file's own.
#define HWY_TARGET_INCLUDE "plugins/bundled/effects/RadialBlurRows.cpp"
#include "hwy/foreach_target.h"  // must come before highway.h

#include "hwy/highway.h"
#include "plugins/bundled/effects/RadialBlurRows.h"

// From here to HWY_AFTER_NAMESPACE the code is compiled for the current instruction set, in a
// namespace of its own, so that the copies do not clash.
HWY_BEFORE_NAMESPACE();
namespace effects {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Whole vectors of pixels from `from` on; `done` is where they end.
void SampleAverageRowVectors(const PlaneRows& in, const RowLine& line, bool nearest, const uint16_t* const* first,
                             uint16_t* const* out, int from, int to, int& done) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const hn::RebindToUnsigned<decltype(df)> du;
  // 16-bit vectors with as many lanes as the float ones, so that one load or store covers the same
  // pixels as a vector of positions.
  const hn::Rebind<uint16_t, decltype(du)> d16;
  const int lanes = int(hn::Lanes(df));
  const auto ax = hn::Set(df, line.ax), bx = hn::Set(df, line.bx);
  const auto ay = hn::Set(df, line.ay), by = hn::Set(df, line.by);
  const auto zero = hn::Zero(df);
  const auto lastX = hn::Set(df, float(in.areaWidth - 1)), lastY = hn::Set(df, float(in.areaHeight - 1));
  const auto scale = hn::Set(df, 256.0f), half = hn::Set(df, 0.5f);
  const auto left = hn::Set(di, in.left), top = hn::Set(di, in.top);
  const auto lastColumn = hn::Set(di, in.width - 1), lastRow = hn::Set(di, in.height - 1);
  const auto izero = hn::Zero(di), ione = hn::Set(di, 1);
  const auto stride = hn::Set(di, int32_t(in.stride));
  const auto low = hn::Set(du, 0xFFFFu), full = hn::Set(du, 256u), round = hn::Set(du, 32768u), one = hn::Set(du, 1u);
  const auto iota = hn::Iota(df, 0.0f);
  // Turns area columns into indices in the planes, which hold only a box of the area; the clamp
  // keeps the gathers inside them.
  auto column = [&](auto v) { return hn::Min(hn::Max(hn::Sub(v, left), izero), lastColumn); };
  auto row = [&](auto v) { return hn::Min(hn::Max(hn::Sub(v, top), izero), lastRow); };
  int x = from;
  for (; x + lanes <= to; x += lanes) {
    // Each lane takes its position from its own x, as the pixel loop does; a running sum would
    // round differently.
    const auto fx = hn::Add(hn::Set(df, float(x)), iota);
    auto px = hn::Add(ax, hn::Mul(bx, fx));
    auto py = hn::Add(ay, hn::Mul(by, fx));
    // Positions off the picture take its edge. After this they are not negative, so the truncating
    // conversions below round down.
    px = hn::Min(hn::Max(px, zero), lastX);
    py = hn::Min(hn::Max(py, zero), lastY);
    const size_t at = size_t(x - in.left);
    if (nearest) {
      const auto ix = column(hn::ConvertTo(di, hn::Add(px, half)));
      const auto iy = row(hn::ConvertTo(di, hn::Add(py, half)));
      // Gather offsets count bytes, two to a sample.
      const auto offsets = hn::ShiftLeft<1>(hn::Add(hn::Mul(iy, stride), ix));
      for (int k = 0; k < in.count; ++k) {
        // A gather fetches 32 bits: the wanted sample in the low half, its right neighbour in the
        // high. At the last column of the box that neighbour is the spare sample at the row's end.
        const auto* base = reinterpret_cast<const int32_t*>(in.planes[k]);
        auto v = hn::And(hn::BitCast(du, hn::GatherOffset(di, base, offsets)), low);
        if (first != nullptr)
          v = hn::ShiftRight<1>(hn::Add(hn::Add(hn::PromoteTo(du, hn::LoadU(d16, first[k] + at)), v), one));
        hn::StoreU(hn::DemoteTo(d16, hn::BitCast(di, v)), d16, out[k] + at);
      }
      continue;
    }
    // Fixed point in 1/256 of a pixel: 10.3 becomes 2637, which is pixel 10 and weight 77.
    const auto tx = hn::ConvertTo(di, hn::Add(hn::Mul(px, scale), half));
    const auto ty = hn::ConvertTo(di, hn::Add(hn::Mul(py, scale), half));
    const auto wx = hn::BitCast(du, hn::And(tx, hn::Set(di, 255))), wy = hn::BitCast(du, hn::And(ty, hn::Set(di, 255)));
    const auto x0 = column(hn::ShiftRight<8>(tx));
    const auto y0 = row(hn::ShiftRight<8>(ty));
    // On the picture's last row the lower row is the upper one again, so nothing below the picture
    // is read.
    const auto y1 = row(hn::Min(hn::Add(hn::ShiftRight<8>(ty), ione), hn::Set(di, in.areaHeight - 1)));
    const auto upperAt = hn::ShiftLeft<1>(hn::Add(hn::Mul(y0, stride), x0));
    const auto lowerAt = hn::ShiftLeft<1>(hn::Add(hn::Mul(y1, stride), x0));
    const auto wx0 = hn::Sub(full, wx), wy0 = hn::Sub(full, wy);
    for (int k = 0; k < in.count; ++k) {
      const auto* base = reinterpret_cast<const int32_t*>(in.planes[k]);
      const auto t = hn::BitCast(du, hn::GatherOffset(di, base, upperAt));
      const auto b = hn::BitCast(du, hn::GatherOffset(di, base, lowerAt));
      // One gather brings both horizontal neighbours. At the picture's last column wx is 0, so the
      // spare sample there adds nothing.
      const auto upper = hn::Add(hn::Mul(hn::And(t, low), wx0), hn::Mul(hn::ShiftRight<16>(t), wx));
      const auto lower = hn::Add(hn::Mul(hn::And(b, low), wx0), hn::Mul(hn::ShiftRight<16>(b), wx));
      // The four weights sum to 65536, so even samples of 65535 plus the rounding half stay under
      // 2^32, but only in unsigned lanes.
      auto v = hn::ShiftRight<16>(hn::Add(hn::Add(hn::Mul(upper, wy0), hn::Mul(lower, wy)), round));
      if (first != nullptr)
        v = hn::ShiftRight<1>(hn::Add(hn::Add(hn::PromoteTo(du, hn::LoadU(d16, first[k] + at)), v), one));
      hn::StoreU(hn::DemoteTo(d16, hn::BitCast(di, v)), d16, out[k] + at);
    }
  }
  done = x;
}

}  // namespace HWY_NAMESPACE
}  // namespace effects
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <algorithm>

namespace effects {

// Builds the table of compiled variants from which HWY_DYNAMIC_DISPATCH picks.
HWY_EXPORT(SampleAverageRowVectors);

namespace {

// Pixels [from, to) one at a time.
void SampleAveragePixels(const PlaneRows& in, const RowLine& line, bool nearest, const uint16_t* const* first,
                         uint16_t* const* out, int from, int to) {
  const float lastX = float(in.areaWidth - 1), lastY = float(in.areaHeight - 1);
  auto column = [&](int v) { return std::clamp(v - in.left, 0, in.width - 1); };
  auto row = [&](int v) { return std::clamp(v - in.top, 0, in.height - 1); };
  for (int x = from; x < to; ++x) {
    float px = line.ax + line.bx * float(x);
    float py = line.ay + line.by * float(x);
    px = std::min(std::max(px, 0.0f), lastX);
    py = std::min(std::max(py, 0.0f), lastY);
    // The rows of first and out start at column in.left, not at from.
    const size_t at = size_t(x - in.left);
    for (int k = 0; k < in.count; ++k) {
      const uint16_t* plane = in.planes[k];
      uint32_t v;
      if (nearest) {
        v = plane[size_t(row(int(py + 0.5f))) * in.stride + size_t(column(int(px + 0.5f)))];
      } else {
        const int tx = int(px * 256.0f + 0.5f), ty = int(py * 256.0f + 0.5f);
        const int x0 = column(tx >> 8), y0 = row(ty >> 8), y1 = row(std::min((ty >> 8) + 1, in.areaHeight - 1));
        const uint32_t wx = uint32_t(tx & 255), wy = uint32_t(ty & 255);
        const uint16_t* t = plane + size_t(y0) * in.stride + size_t(x0);
        const uint16_t* b = plane + size_t(y1) * in.stride + size_t(x0);
        const uint32_t upper = t[0] * (256 - wx) + t[1] * wx, lower = b[0] * (256 - wx) + b[1] * wx;
        v = (upper * (256 - wy) + lower * wy + 32768) >> 16;
      }
      // Halves round up: 10 and 13 give 12. Without first rows the sample is stored as it is.
      if (first != nullptr) v = (first[k][at] + v + 1) >> 1;
      out[k][at] = uint16_t(v);
    }
  }
}

}  // namespace

// The vectors report where they stopped and the pixel loop does the rest, or the whole range when
// it is shorter than a vector. The out rows must not lie in the planes of in, or later pixels
// would read averages already written.
void SampleAverageRow(const PlaneRows& in, const RowLine& line, bool nearest, const uint16_t* const* first,
                      uint16_t* const* out, int from, int to) {
  int done = from;
  HWY_DYNAMIC_DISPATCH(SampleAverageRowVectors)(in, line, nearest, first, out, from, to, done);
  SampleAveragePixels(in, line, nearest, first, out, done, to);
}

// Runs the pixel loop over the whole range, as the result that the vectors have to match.
void SampleAverageRowReference(const PlaneRows& in, const RowLine& line, bool nearest,
                               const uint16_t* const* first, uint16_t* const* out, int from, int to) {
  SampleAveragePixels(in, line, nearest, first, out, from, to);
}

}  // namespace effects

#endif  // HWY_ONCE
