/*
 * Reduces a plane in stages, each of which may replace the working source. Sixteen-bit data
 * becomes 8-bit first, because the overlay on the background handles only that depth; a flat
 * result then leaves early. A bitmap is turned into a grey plane of intermediate size before the
 * common resampling step. The interpolation preference is shared state, changed for the resampling
 * and put back on leaving. Render caches reach the reduction through a function pointer set by the
 * install function.
 */
#include "operations/filters/ThumbnailReduction.h"

#include <vector>

#include "imagedata/BitmapToGray.h"
#include "imagedata/CompositeState.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TileIterator.h"
#include "imagedata/document/RenderCache.h"
#include "operations/filters/AreaFilters.h"
#include "operations/Resampling.h"
#include "pixels/BlendArithmetic.h"
#include "toolbox/ProgressPolling.h"

namespace {


// g seen through transparency t over the background b.
uint8_t Over(int g, int t, int b) { return uint8_t(g >= b ? b + blend::Mul1(t, g - b) : b - blend::Mul1(t, b - g)); }

// The source laid over the background where the transparency says so.
PlaneRef OverBackground(const PlaneRef& source, const PlaneRef& transparency, uint8_t background) {
  const LongRect bounds = source->Bounds();
  PlaneRef plane = NewTiledPlane(bounds, 8);
  // Filling first lets the loop skip fully transparent pieces, which already hold the right value.
  plane->FillAll(background);
  std::vector<uint8_t> samples, alpha;
  TTileIterator pieces;
  pieces.InitOnPlane(source.Get(), bounds, false);
  TilePiece piece;
  while (pieces.Next(piece)) {
    PollEventsAndCheckCancel(true);
    const int16_t t = UniformTileValue(transparency, piece);
    if (t == 0) continue;
    const int16_t g = UniformTileValue(source, piece);
    LongRect tile;
    transparency->TileBoundsAt(piece.rect.top, piece.rect.left, tile);
    // Pieces follow the source's tiles, and the transparency may be tiled differently. The fill
    // and copy shortcuts need one transparency tile to cover the whole piece.
    const bool wholeTile = tile.ContainsRect(piece.rect);
    if (wholeTile && t > 0 && g >= 0) {
      plane->FillRect(piece.rect, Over(g, t, background));
      continue;
    }
    if (wholeTile && t == 255) {
      source->CopyTo(plane, piece.rect, false);
      continue;
    }
    const size_t count = size_t(piece.rows) * size_t(piece.columns);
    samples.resize(count);
    alpha.resize(count);
    CopyPlaneRowsOut(*source, piece.rect, samples.data(), piece.columns);
    CopyPlaneRowsOut(*transparency, piece.rect, alpha.data(), piece.columns);
    for (size_t i = 0; i < count; ++i) samples[i] = Over(samples[i], alpha[i], background);
    CopyPlaneRowsIn(*plane, piece.rect, samples.data(), piece.columns);
  }
  return plane;
}

// Sets the interpolation for as long as it lives.
class InterpolationScope {
 public:
  explicit InterpolationScope(int16_t mode) : saved_(InterpolationPreference()) { SetInterpolationPreference(mode); }
  ~InterpolationScope() { SetInterpolationPreference(saved_); }
  InterpolationScope(const InterpolationScope&) = delete;
  InterpolationScope& operator=(const InterpolationScope&) = delete;

 private:
  int16_t saved_;
};

}  // namespace

PlaneRef ReducePlaneForThumbnail(const PlaneRef& sourcePlane, const PlaneRef& transparency, LongPoint size,
                                 uint8_t background, bool index) {
  PlaneRef source = sourcePlane;
  if (source->Depth() == 16) {  // the high bytes
    PlaneRef bytes = NewTiledPlane(source->Bounds(), 8);
    source->CopyAllTo(bytes, false);
    source = bytes;
  }
  if (transparency && source->Depth() == 8) source = OverBackground(source, transparency, background);
  const LongRect target{0, 0, size.v, size.h};
  PlaneRef reduced = NewTiledPlane(target, 8);
  LongRect bounds = source->Bounds();
  int32_t height = bounds.bottom - bounds.top, width = bounds.right - bounds.left;
  // A flat plane costs nothing to reduce.
  const uint8_t first = source->GetPixel(bounds.top, bounds.left);
  if (source->Depth() == 8 && source->IsUniform(first, true)) {
    reduced->FillAll(first);
    return reduced;
  }
  // Shrinking in either direction selects interpolation by ratio; an equal or larger size takes
  // the nearest pixel.
  const InterpolationScope interpolation(size.v < height || size.h < width ? kInterpolateByRatio
                                                                          : kInterpolateNearest);
  if (source->Depth() == 1) {
    // Finds the largest whole reduction, up to 15, that still covers the target both ways. For
    // 1000 x 800 pixels and a target 128 wide and 96 high, 7 gives 142 x 114, while 8 would give
    // only 125 columns.
    int16_t factor = 1;
    while (factor < 15 && width / (factor + 1) >= size.h && height / (factor + 1) >= size.v) ++factor;
    PlaneRef grey = NewTiledPlane({0, 0, height / factor, width / factor}, 8);
    ConvertBitmapChannelToGray(source, grey, factor, kNoBufferLimit);
    source = grey;
    // The grey plane starts at 0, 0 and is smaller, so the old bounds no longer fit.
    bounds = source->Bounds();
  }
  ResampleImage(source, reduced, bounds, target, index, kNoBufferLimit);
  // Index values are colour numbers; sharpening would turn them into unrelated colours.
  if (index) return reduced;
  PlaneRef sharpened = NewTiledPlane(target, 8);
  ConvolveBlock(reduced, sharpened, target, -1);
  return sharpened;
}

void InstallThumbnailReduction() { GetRenderCacheServices().reducePlane = ReducePlaneForThumbnail; }
