// The filters built from other kernels of the suite: sharpen edges, blur off
// edges, facet, high pass and unsharp masking.
#include "pixels/BlendSuite.h"
#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"

namespace {

// The edge strength through the P1 map into S0, the filter into dst, then
// dst moves back toward src by the edge strength.
template <class Filter3x3>
void FilterByEdges(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                   int16_t srcStride, int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  uint8_t* strength = Filter().scratch[0];
  const int16_t st = ScratchStride(srcStride, dstStride);
  filt::SobelMagnitudeMapped::Call(src, strength, rows, cols, srcStride, st);
  core::CheckCancelAndRaise::Call();
  Filter3x3::Call(src, dst, rows, cols, srcStride, dstStride);
  core::CheckCancelAndRaise::Call();
  blnd::MaskedNormal::Call(src, dst, strength, rows, cols, srcStride, dstStride, st);
}

}  // namespace

void SharpenEdgesOnly(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                      int16_t srcStride, int16_t dstStride) {
  FilterByEdges<filt::Sharpen3x3>(src, dst, rows, cols, srcStride, dstStride);
}

void BlurMoreOffEdges(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                      int16_t srcStride, int16_t dstStride) {
  FilterByEdges<filt::BlurMore3x3>(src, dst, rows, cols, srcStride, dstStride);
}

void FacetSmooth(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                 int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  // Each output is the 3 x 3 mean around the neighbour whose own 3 x 3
  // neighbourhood varies least.
  uint8_t* s0 = Filter().scratch[0];
  const int16_t st = ScratchStride(srcStride, dstStride);
  const uint8_t* window = src - srcStride - 1;
  const int16_t wideRows = int16_t(rows + 2), wideCols = int16_t(cols + 2);
  filt::LocalDeviation3x3::Call(window, s0, wideRows, wideCols, srcStride, st);
  core::CheckCancelAndRaise::Call();
  filt::MinimumDirection3x3::Call(s0 + st + 1, dst, rows, cols, st, dstStride);
  core::CheckCancelAndRaise::Call();
  filt::BoxMean3x3::Call(window, s0, wideRows, wideCols, srcStride, st);
  core::CheckCancelAndRaise::Call();
  filt::FetchByDirection::Call(s0 + st + 1, dst, rows, cols, st, dstStride);
}

void UnsharpCore(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                 int16_t dstStride) {
  RoutineEntry();
  if (rows <= 0 || cols <= 0) return;
  const FilterSuiteState& f = Filter();
  const int64_t amount = (int64_t(f.params.p2) << 12) / 100;  // 4.12
  const int32_t threshold = int32_t(f.params.p3);
  for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride)
    for (int x = 0; x < cols; ++x) {
      const int32_t o = src[x], b = dst[x];
      const int64_t d = (((b - o) * amount + 2048) * 16) >> 16;
      int64_t v = o;
      if (d > threshold)
        v = o - d + threshold;
      else if (d < -threshold)
        v = o - threshold - d;
      dst[x] = uint8_t(std::clamp<int64_t>(v, 0, 255));
    }
}

namespace {

// The small forms blur with the convolution kernel, the large ones with the
// box sequence; the blur goes into dst, which the finishing kernel reads.
template <class Blur, class Finish>
void BlurThen(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
              int16_t dstStride) {
  Blur::Call(src, dst, rows, cols, srcStride, dstStride);
  Finish::Call(src, dst, rows, cols, srcStride, dstStride);
}

}  // namespace

void HighPassSmall(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                   int16_t dstStride) {
  BlurThen<filt::ConvolveSeparable, filt::HighPassDifference>(src, dst, rows, cols, srcStride, dstStride);
}

void HighPassLarge(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                   int16_t dstStride) {
  BlurThen<filt::BoxSequenceBlur, filt::HighPassDifference>(src, dst, rows, cols, srcStride, dstStride);
}

void UnsharpSmall(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                  int16_t dstStride) {
  BlurThen<filt::ConvolveSeparable, filt::UnsharpCore>(src, dst, rows, cols, srcStride, dstStride);
}

void UnsharpLarge(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                  int16_t dstStride) {
  BlurThen<filt::BoxSequenceBlur, filt::UnsharpCore>(src, dst, rows, cols, srcStride, dstStride);
}
