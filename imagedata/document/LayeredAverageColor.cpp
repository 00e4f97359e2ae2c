// The average colour of a rectangle of the composite, for the eyedropper
// and the info display: transparent pixels do not count, and the channels
// asked for decide between a colour and a grey answer.
#include <vector>

#include "color/ColorValue.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"

namespace {

// The plain average of the plane over the rectangle or, with a weight, the
// average over the pixels whose weight is not 0. Depth 1 counts a clear bit
// as white (255); depth 16 averages the high-order bytes.
uint8_t AverageChannelValue(const PlaneRef& plane, const PlaneRef& weight, const LongRect& rect) {
  // The weight is used only at depth 8. At depths 1 and 16 it is ignored and every pixel of the
  // rectangle counts alike.
  const bool weighted = weight && plane->Depth() == 8;
  int64_t sum = 0, total = 0;
  std::vector<uint8_t> samples, weights;
  TTileIterator pieces(plane, rect);
  TilePiece piece;
  while (pieces.Next(piece)) {
    const int32_t width = piece.rect.right - piece.rect.left, height = piece.rect.bottom - piece.rect.top;
    // Rounded up to whole bytes, so 10 pixels take 2 bytes at depth 1 and 20 at depth 16.
    const int32_t rowBytes = (width * plane->Depth() + 7) / 8;
    samples.resize(size_t(rowBytes) * size_t(height));
    CopyPlaneRowsOut(*plane, piece.rect, samples.data(), rowBytes);
    if (plane->Depth() == 1) {
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          if ((samples[size_t(y) * size_t(rowBytes) + size_t(x / 8)] & (0x80 >> (x % 8))) == 0) sum += 255;
    } else if (plane->Depth() == 16) {
      for (size_t i = 0; i < samples.size(); i += 2) sum += samples[i];
    } else if (!weighted) {
      for (uint8_t s : samples) sum += s;
    } else {
      weights.resize(samples.size());
      CopyPlaneRowsOut(*weight, piece.rect, weights.data(), rowBytes);
      for (size_t i = 0; i < samples.size(); ++i)
        if (weights[i] != 0) {
          // The weight only decides whether a pixel counts, not how much. Samples 10 and 20 with
          // weights 128 and 0 give sum 2550 and total 255, which rounds to 10.
          total += 255;
          sum += samples[i] * 255;
        }
    }
  }
  // The total is still 0 unless a weighted pixel counted, so the plain averages get their divisor,
  // the area, here. If the weight is 0 everywhere the sum is 0 too, and so is the answer.
  if (total == 0) {
    total = int64_t(rect.right - rect.left) * (rect.bottom - rect.top);
    if (weighted) sum *= 255;
  }
  return uint8_t((sum + total / 2) / total);
}

}  // namespace

// An alpha of -1 means that transparency was not measured. The answer is false when the rectangle
// misses the image or the area is wholly transparent. The missing composite tiles have to be built
// before the planes are read.
bool TLayeredImage::AverageColor(const LongRect& rect, ChannelMaskBits mask, TColorValue& colour, int16_t& alpha) {
  alpha = -1;
  const LongRect area = rect.Intersect(bounds_);
  if (area.IsEmpty()) return false;
  EnsureCompositeRect(area);
  ChannelPlanes planes;
  GetCompositeChannels(planes);
  const PlaneRef t = planes[kTransparencySlot];
  TImageDocument& document = *document_;
  if ((mask & ModeCompositeMask(document.Mode())) != 0 && t) {
    if (t->IsClearInRect(area)) {
      alpha = 0;
      return false;
    }
    alpha = AverageChannelValue(t, PlaneRef(), area);
  }
  const auto has = [&](int16_t i) { return (mask & ChannelMask(i)) != 0; };
  if (document.Mode() == kModeIndexed && has(0)) {
    const std::array<uint8_t, 768>& table = document.ColorTable();
    const int32_t width = area.right - area.left, height = area.bottom - area.top;
    std::vector<uint8_t> indices(size_t(width) * size_t(height));
    CopyPlaneRowsOut(*planes[0], area, indices.data(), width);
    // The table's colours are averaged, not the indices, whose order says nothing about colour.
    // The table holds three runs of 256 entries, so index 5 reads entries 5, 261 and 517.
    int64_t sums[3] = {0, 0, 0};
    for (uint8_t index : indices)
      for (int k = 0; k < 3; ++k) sums[k] += table[size_t(k) * 256 + index];
    const int64_t a = int64_t(width) * height;
    colour.SetRGB8(uint8_t((a / 2 + sums[0]) / a), uint8_t((a / 2 + sums[1]) / a), uint8_t((a / 2 + sums[2]) / a));
    return true;
  }
  // Two or more colour channels give a colour, and a channel not asked for stays 0. A single one
  // falls through to the loop below and comes out as a grey.
  if (document.Mode() == kModeRGB && int(has(0)) + int(has(1)) + int(has(2)) >= 2) {
    uint8_t v[3] = {0, 0, 0};
    for (int16_t i = 0; i < 3; ++i)
      if (has(i) && planes[i]) v[i] = AverageChannelValue(planes[i], t, area);
    colour.SetRGB8(v[0], v[1], v[2]);
    return true;
  }
  for (int16_t i = 0; i < kChannelSlotCount; ++i) {
    if (!has(i) || !planes[i]) continue;
    // The first channel asked for that has a plane decides the answer. Transparency weighs colour
    // channels only; the further channels are averaged over all pixels.
    const uint8_t v = AverageChannelValue(planes[i], i < document.ColorChannelCount() ? t : PlaneRef(), area);
    if (document.Mode() == kModeCMYK && i < 4)
      colour.SetGray(document.GrayRange().LevelToInk(v));
    else if (document.Mode() == kModeRGB && i < 3)
      colour.SetRGB8(v, v, v);
    else
      colour.SetGrayLevel(v);
    break;
  }
  return true;
}
