// The one-axis affine passes: every line of the source moved, scaled and
// resampled onto the same line of the destination, band by band.
#include <algorithm>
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
#include "toolbox/ProgressPolling.h"

namespace {

// Extra source pixels at either end of a line, so that resampling near an end has neighbours to
// read.
constexpr int32_t kMargin = 4;

// Pairs the acquire with a release of the same mode on every way out of the scope, a raised
// failure included.
class TInterpolationKernelHold {
 public:
  explicit TInterpolationKernelHold(int16_t mode) : mode_(mode) { AcquireInterpolationKernel(mode_); }
  ~TInterpolationKernelHold() { ReleaseInterpolationKernel(mode_); }
  TInterpolationKernelHold(const TInterpolationKernelHold&) = delete;
  TInterpolationKernelHold& operator=(const TInterpolationKernelHold&) = delete;

 private:
  int16_t mode_;
};

// Describes a map's memory under bounds of the caller's choice, so one band buffer can stand for a
// different part of the plane on each round.
PixelBuffer BufferOver(const PixelMapRef& map, uint8_t* base, const LongRect& bounds) {
  PixelBuffer buffer;
  buffer.bounds = bounds;
  buffer.base = base;
  buffer.rowBytes = map->RowBytes();
  buffer.depth = 8;
  return buffer;
}

// Both passes: `columns` runs the lines down the planes' columns through
// transposed buffers. Lines, their lengths and the band walk are those of
// the pass's own orientation.
void AffinePass(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                const LongRect& destinationRect, double a, double b, double c, double d, int16_t mode,
                int16_t outsideMode, bool columns) {
  // LongRect lists top, left, bottom, right, so this swaps the axes. For columns, a rectangle with
  // top 10, left 20, bottom 110 and right 70 becomes 50 lines, 20 to 70, each running from 10 to
  // 110.
  auto flip = [columns](const LongRect& r) { return columns ? LongRect{r.left, r.top, r.right, r.bottom} : r; };
  const LongRect from = flip(sourceRect), to = flip(destinationRect);
  const int32_t lines = to.bottom - to.top;
  const int32_t sourceLength = from.right - from.left, destinationLength = to.right - to.left;
  if (lines <= 0 || sourceLength <= 0 || destinationLength <= 0) return;
  const TInterpolationKernelHold kernel(mode);
  // Rows are padded to a multiple of four bytes: a source line of 101 pixels takes 109 with its
  // margins and so 112, a destination line of 101 takes 104.
  const int32_t sourceBytes = (sourceLength + 2 * kMargin + 3) & ~3;
  const int32_t destinationBytes = (destinationLength + 3) & ~3;
  const int32_t tileLines = columns ? destination->TileWidth() : destination->TileHeight();
  // The 8 bytes are the line's entries in starts and spans, four each.
  const int32_t fit = VMAvailableBytes() / (sourceBytes + destinationBytes + 8);
  PixelMapRef in, out;
  std::vector<int32_t> starts, spans;
  // The band is held to the lines of the pass, of one tile and of the free memory. The callback
  // drops its earlier maps before making new ones, so running it again with another n does not
  // hold both sets.
  const int32_t bandLines = AllocateBandLines(std::min({lines, tileLines, fit}), [&](int32_t n) {
    in.Clear();
    out.Clear();
    NewPixelMap(in, {0, from.left - kMargin, n, from.right + kMargin}, sourceBytes, 8);
    NewPixelMap(out, {0, to.left, n, to.right}, destinationBytes, 8);
    starts.assign(size_t(n), 0);
    spans.assign(size_t(n), 0);
  });
  uint8_t* const inBase = in->Lock();
  uint8_t* const outBase = out->Lock();
  // Unlocks both maps when the pass ends or a failure leaves it. Declared after in and out, it is
  // destroyed before them.
  struct Unlock {
    PixelMapRef& in;
    PixelMapRef& out;
    ~Unlock() {
      in->Unlock();
      out->Unlock();
    }
  } unlock{in, out};
  // Starts and spans of line i, in 24.8: the first line's values plus i
  // increments.
  const double startFirst = a + (b - a) * 0.5 / lines, startStep = (b - a) / lines;
  // Each line takes the value at its middle: with c 1, d 2 and 4 lines the scales are 1.125,
  // 1.375, 1.625 and 1.875. The starts run from a to b in the same way.
  const double scaleFirst = c + (d - c) * 0.5 / lines, scaleStep = (d - c) / lines;
  const int32_t shift = from.top - to.top;
  TBandIterator rowBands;
  TColumnBandIterator columnBands;
  if (columns)
    columnBands.InitOnPlane(destination.Get(), destinationRect, int16_t(bandLines));
  else
    rowBands.InitOnPlane(destination.Get(), destinationRect, int16_t(bandLines));
  TilePiece band;
  while (columns ? columnBands.Next(band) : rowBands.Next(band)) {
    PollEventsAndCheckCancel(true);
    const LongRect targetRect = flip(band.rect);
    const int32_t count = targetRect.bottom - targetRect.top;
    // The margins reach past the source rectangle along the line; outsideMode goes to the copy for
    // pixels the plane does not have.
    const LongRect sourceLines{targetRect.top + shift, from.left - kMargin, targetRect.bottom + shift, from.right + kMargin};
    CopyPlaneToBuffer(*source, BufferOver(in, inBase, sourceLines), 1, outsideMode, columns, false);
    for (int32_t k = 0; k < count; ++k) {
      // Counted from the first line of the whole destination, not of the band, so start and scale
      // run on evenly where two bands meet.
      const int32_t i = targetRect.top - to.top + k;
      const double start = startFirst + i * startStep, scale = scaleFirst + i * scaleStep;
      starts[size_t(k)] = int32_t(RoundHalfAwayFromZero(start * 256));
      // The scaled length of the whole source line: 100 pixels at scale 1.5 give 38400, which is
      // 150 in 24.8.
      spans[size_t(k)] = int32_t(RoundHalfAwayFromZero(sourceLength * scale * 256));
    }
    // The source pointer skips the left margin to the line's first real pixel, leaving the margin
    // readable at negative offsets.
    rsmp::ResampleRowsLinear::Call(inBase + kMargin, outBase, int16_t(count), int16_t(destinationLength),
                                   int16_t(sourceLength), starts.data(), spans.data(), sourceBytes, destinationBytes,
                                   mode == kInterpolateNearest ? 1 : 0);
    // The bounds cover just this band's lines, so a last band shorter than the buffer does not
    // copy rows left from the one before.
    CopyBufferToPlane(BufferOver(out, outBase, {targetRect.top, to.left, targetRect.bottom, to.right}), *destination, 1,
                      columns, false);
  }
}

}  // namespace

void AffineRowPass(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                   const LongRect& destinationRect, double a, double b, double c, double d, int16_t mode,
                   int16_t outsideMode) {
  AffinePass(source, destination, sourceRect, destinationRect, a, b, c, d, mode, outsideMode, false);
}

// Takes the same steps as the row pass, but a to d now vary from column to column and the
// resampling runs down each column.
void AffineColumnPass(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                      const LongRect& destinationRect, double a, double b, double c, double d, int16_t mode,
                      int16_t outsideMode) {
  AffinePass(source, destination, sourceRect, destinationRect, a, b, c, d, mode, outsideMode, true);
}

// Chooses the mode for callers that only know whether they want nearest; otherwise the
// interpolation preference is asked for on each call.
void TransformRowsAffine(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                         const LongRect& destinationRect, double a, double b, double c, double d, bool nearest,
                         int16_t outsideMode) {
  AffineRowPass(source, destination, sourceRect, destinationRect, a, b, c, d,
                nearest ? int16_t(kInterpolateNearest) : InterpolationPreference(), outsideMode);
}

void TransformColumnsAffine(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                            const LongRect& destinationRect, double a, double b, double c, double d, bool nearest,
                            int16_t outsideMode) {
  AffineColumnPass(source, destination, sourceRect, destinationRect, a, b, c, d,
                   nearest ? int16_t(kInterpolateNearest) : InterpolationPreference(), outsideMode);
}
