/*
 * Renders image channels into a small cached bitmap and paints that bitmap into a framed
 * rectangle. RenderCacheFrom reduces each plane to the requested size with ReducePlane,
 * interleaves the results in one buffer and stores it with a kind. DrawRenderCache later uses the
 * kind to turn each pixel into a screen colour through PixelColour. It does not render by itself:
 * when the stored rendering does not fit the rectangle or the document, it drops it and paints a
 * pattern.
 */
#include "views/RenderCacheDrawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagedata/ImageMode.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/RenderCache.h"
#include "platform/gdi/Gdi.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/MemoryBudget.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"

namespace {

// The kind fixes how the cached buffer is laid out, so RenderCacheFrom and PixelColour must agree
// on it.
enum : int32_t { kGreyKind = 1, kIndexKind = 2, kRGBKind = 3, kCMYKKind = 4, kLabKind = 9 };

constexpr PortPattern kStaleThumbnailPattern{0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77};

// Duotone documents count too: their single plane is also shown through the document's colour
// table.
bool IsIndexDocument(const TImageDocument* document) {
  return document != nullptr && (document->Mode() == kModeIndexed || document->Mode() == kModeDuotone);
}

// Reduces a plane to height x width by averaging the source pixels under
// each destination pixel; where a transparency plane is given the source is
// first laid over the background value.
void ReducePlane(const TTiledPlane& source, const TTiledPlane* transparency, uint8_t background, bool nearest,
                 int32_t height, int32_t width, uint8_t* out, int32_t stride) {
  const LongRect bounds = source.Bounds();
  const int32_t sh = bounds.bottom - bounds.top, sw = bounds.right - bounds.left;
  // An empty plane has nothing to average, so the output is plain background. The stride steps
  // over the bytes of other channels in the shared buffer.
  if (sh <= 0 || sw <= 0) {
    for (int32_t i = 0; i < height * width; ++i) out[size_t(i) * size_t(stride)] = background;
    return;
  }
  std::vector<uint8_t> row(static_cast<size_t>(sw));
  std::vector<uint8_t> alpha(transparency != nullptr ? static_cast<size_t>(sw) : 0u);
  std::vector<uint32_t> sums(static_cast<size_t>(width));
  std::vector<uint32_t> counts(static_cast<size_t>(width));
  int32_t sourceRow = 0;
  for (int32_t v = 0; v < height; ++v) {
    // Splits the source rows into adjoining bands, one for each output row. With 10 rows reduced
    // to 4, the bands end at 2, 5, 7 and 10. The 64-bit product keeps large planes from
    // overflowing.
    const int32_t rowEnd = std::max<int32_t>(int32_t((int64_t(v) + 1) * sh / height), sourceRow + 1);
    std::fill(sums.begin(), sums.end(), 0u);
    std::fill(counts.begin(), counts.end(), 0u);
    // Nearest mode takes the single row under the middle of the output row: for 10 rows to 4, rows
    // 1, 3, 6 and 8.
    const int32_t first = nearest ? int32_t((int64_t(v) * 2 + 1) * sh / (2 * height)) : sourceRow;
    const int32_t last = nearest ? first + 1 : std::min(rowEnd, sh);
    for (int32_t y = first; y < last; ++y) {
      const LongRect line{bounds.top + y, bounds.left, bounds.top + y + 1, bounds.right};
      CopyPlaneRowsOut(source, line, row.data(), sw);
      if (transparency != nullptr) CopyPlaneRowsOut(*transparency, line, alpha.data(), sw);
      for (int32_t h = 0; h < width; ++h) {
        // Columns are divided in the same way: with 10 reduced to 4, output column 1 covers source
        // columns 2, 3 and 4.
        const int32_t x0 = nearest ? int32_t((int64_t(h) * 2 + 1) * sw / (2 * width)) : int32_t(int64_t(h) * sw / width);
        const int32_t x1 = nearest ? x0 + 1 : std::max<int32_t>(int32_t((int64_t(h) + 1) * sw / width), x0 + 1);
        for (int32_t x = x0; x < std::min(x1, sw); ++x) {
          int32_t value = row[size_t(x)];
          if (transparency != nullptr) {
            const int32_t t = alpha[size_t(x)];
            // Weights the distance from the background by the transparency value t, where 0 leaves
            // the background. With background 0, value 200 and t 128 the result is (25600 + 127) /
            // 255 = 100.
            value = background + ((value - background) * t + 127) / 255;
          }
          sums[size_t(h)] += uint32_t(value);
          ++counts[size_t(h)];
        }
      }
    }
    sourceRow = rowEnd;
    // Half the count is added before dividing so that the mean is rounded: a sum of 7 over 2
    // pixels gives 4, not 3.
    for (int32_t h = 0; h < width; ++h)
      out[(size_t(v) * size_t(width) + size_t(h)) * size_t(stride)] =
          counts[size_t(h)] != 0 ? uint8_t((sums[size_t(h)] + counts[size_t(h)] / 2) / counts[size_t(h)]) : background;
  }
}

// Limits before narrowing, since a plain cast would wrap 260 round to 4.
uint8_t Clamp(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

// One rendered pixel as blue, green, red.
void PixelColour(int32_t kind, const uint8_t* buffer, size_t pixel, size_t planeSize, const TImageDocument* document,
                 uint8_t* bgr) {
  switch (kind) {
    case kIndexKind: {
      const uint8_t index = buffer[pixel];
      // The table holds 256 reds, then 256 greens, then 256 blues. Index 5 takes its red from 5,
      // green from 261 and blue from 517.
      const auto& table = document->ColorTable();
      bgr[0] = table[512 + index];
      bgr[1] = table[256 + index];
      bgr[2] = table[index];
      return;
    }
    case kRGBKind:
      bgr[0] = buffer[pixel * 3 + 2];
      bgr[1] = buffer[pixel * 3 + 1];
      bgr[2] = buffer[pixel * 3];
      return;
    case kCMYKKind: {
      const uint8_t* p = buffer + pixel * 4;
      const int32_t k = 255 - p[3];
      bgr[0] = Clamp(p[2] * k / 255);
      bgr[1] = Clamp(p[1] * k / 255);
      bgr[2] = Clamp(p[0] * k / 255);
      return;
    }
    case kLabKind: {
      // The lightness with the two colour axes as a tint.
      const uint8_t* p = buffer + pixel * 3;
      // The colour axes are stored with 128 as their zero. Bytes 150, 148, 118 give l 150, a 20, b
      // -10, and so blue 160, green 138, red 170. This is a quick tint, not a colour conversion.
      const int32_t l = p[0], a = p[1] - 128, b = p[2] - 128;
      bgr[0] = Clamp(l - b);
      bgr[1] = Clamp(l - a / 2 + b / 4);
      bgr[2] = Clamp(l + a);
      return;
    }
    default:
      (void)planeSize;
      bgr[0] = bgr[1] = bgr[2] = buffer[pixel];
      return;
  }
}

}  // namespace

void RenderCacheFrom(TRenderCache& cache, const ChannelPlanes& planes, int16_t channel, LongPoint size,
                     const TImageDocument* document) {
  // A cancel at this point comes before the buffer is allocated.
  PollEventsAndCheckCancel(true);
  const int32_t height = std::max<int32_t>(size.v, 1), width = std::max<int32_t>(size.h, 1);
  // Transparency is left out as a channel of its own, because it is blended into the others below.
  // The count n is at least 1, so the buffer has a byte for each pixel even with an empty mask.
  const ChannelMaskBits mask = ChannelMask(channel) & ~ChannelMask(kTransparencySlot);
  const int16_t n = std::max<int16_t>(CountBits(mask), 1);
  const bool index = channel == 0 && IsIndexDocument(document);
  const int32_t bytes = height * width * (index ? 4 : n);
  MemoryHandle buffer = NewBudgetedHandle(bytes);
  FailureFrame frame;
  if (!frame.Try([&] {
        auto* out = static_cast<uint8_t*>(buffer->data);
        std::memset(out, 255, size_t(bytes));
        const int16_t layerChannels = document != nullptr ? document->LayerChannelCount() : 0;
        int16_t k = 0;
        for (int16_t i = 0; i < kTransparencySlot; ++i) {
          if (!ChannelInMask(i, mask)) continue;
          PollEventsAndCheckCancel(true);
          if (!planes[i]) continue;
          const uint8_t background = document != nullptr ? document->ChannelBackgroundValue(0, i) : 255;
          // Channels beyond the layer's own are not part of the layer, so they are reduced without
          // its transparency.
          const TTiledPlane* transparency =
              i < layerChannels && planes.Holds(kTransparencySlot) ? planes[kTransparencySlot].Get() : nullptr;
          // Colour indexes cannot be averaged: the mean of 10 and 20 is 15, which may be an
          // unrelated colour.
          const bool nearest = i == 0 && document != nullptr && document->Mode() == kModeIndexed;
          // Starting at out + k with a stride of n interleaves the planes: three RGB planes fill
          // bytes 0, 1 and 2 of each pixel. Indexes are written one byte apart.
          ReducePlane(*planes[i], transparency, background, nearest, height, width, out + k, index ? 1 : n);
          ++k;
        }
      })) {
    DisposeBudgetedHandle(buffer);
  }
  frame.Pop();
  // A single channel that is neither a composite nor an index plane stays grey.
  int32_t kind = kGreyKind;
  if (index) kind = kIndexKind;
  else if (channel == kRGBCompositeChannel) kind = kRGBKind;
  else if (channel == kCMYKCompositeChannel) kind = kCMYKKind;
  else if (channel == kLabCompositeChannel) kind = kLabKind;
  cache.StoreRendering(buffer, int16_t(height), int16_t(width), kind);
}

void DrawRenderCache(TRenderCache& cache, const ShortRect& rect, const TImageDocument* document) {
  FrameShortRect(rect);
  // Leaves out the one-pixel frame. A rect 50 high and 60 wide needs a rendering of exactly 48 x
  // 58, since nothing is scaled while drawing.
  const ShortRect inside{int16_t(rect.top + 1), int16_t(rect.left + 1), int16_t(rect.bottom - 1),
                         int16_t(rect.right - 1)};
  const int32_t height = inside.bottom - inside.top, width = inside.right - inside.left;
  if (height <= 0 || width <= 0) return;
  if (height != cache.Height() || width != cache.Width()) cache.FreeBuffer();
  // The document's mode may have changed since rendering. Index pixels need its colour table, and
  // this test also covers a null document.
  if (cache.Kind() == kIndexKind && !IsIndexDocument(document)) cache.FreeBuffer();
  DrawingPort* port = GetCurrentPort();
  HDC dc = port != nullptr && port->pixels != nullptr ? port->pixels->dc : nullptr;
  if (cache.Buffer() == nullptr || dc == nullptr) {
    FillShortRectWithPattern(inside, kStaleThumbnailPattern);
    return;
  }
  const auto* buffer = static_cast<const uint8_t*>(cache.Buffer()->data);
  // Four bytes a pixel keep each row a multiple of four bytes, as a DIB requires, with no padding.
  std::vector<uint8_t> pixels(size_t(height) * size_t(width) * 4);
  const size_t planeSize = size_t(height) * size_t(width);
  for (size_t p = 0; p < planeSize; ++p) {
    PixelColour(cache.Kind(), buffer, p, planeSize, document, &pixels[p * 4]);
    pixels[p * 4 + 3] = 0;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, inside.left, inside.top, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS,
                SRCCOPY);
}
