/*
 * Supplies the colour tables for an indexed conversion, each holding 256 reds, then 256 greens,
 * then 256 blues. Counting and the adaptive palette both read the flattened image piece by piece
 * through EachRGBPiece, while the uniform and system tables do not look at the image.
 * CountDocumentColors and ExactColorTable share a colour list kept by the conversion routines, so
 * the count has to run first and the table reflects the latest count.
 */
#include "operations/modes/IndexedPalettes.h"

#include <cstring>
#include <vector>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/ConversionSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ResourceManager.h"

namespace {

constexpr ErrorCode kMemoryError = -108;
constexpr size_t kHistogramCells = 32768;

// Calls body(r, g, b, piece) for every tile piece of the rectangle shared by
// the three planes.
template <class Body>
void EachRGBPiece(const ChannelPlanes& planes, const LongRect& rect, Body&& body) {
  // All three planes must exist. The body returns false to stop the walk early, and the poll
  // before the locks may end it with a cancel.
  if (!planes[0] || !planes[1] || !planes[2]) RaiseFailure(ErrorCode(-50), 0);
  TTileIterator tiles;
  tiles.InitOnPlane(planes[0].Get(), rect, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    PollEventsAndCheckCancel(true);
    TTileReadLock r(planes[0].Get(), piece), g(planes[1].Get(), piece), b(planes[2].Get(), piece);
    // The body takes a single stride for all three planes, so unequal strides are evened out by
    // packing the rows, after which the stride is the piece's width.
    if (r.RowStride() != g.RowStride() || r.RowStride() != b.RowStride()) {
      // Planes tiled alike give equal strides; copy when they do not.
      const size_t n = size_t(piece.rows) * size_t(piece.columns);
      std::vector<uint8_t> copy(n * 3);
      TTileReadLock* locks[3] = {&r, &g, &b};
      for (size_t c = 0; c < 3; ++c)
        for (int16_t y = 0; y < piece.rows; ++y)
          std::memcpy(copy.data() + c * n + size_t(y) * size_t(piece.columns),
                      locks[c]->Pixels() + size_t(y) * size_t(locks[c]->RowStride()), size_t(piece.columns));
      if (!body(copy.data(), copy.data() + n, copy.data() + 2 * n, int32_t(piece.columns), piece)) return;
      continue;
    }
    if (!body(r.Pixels(), g.Pixels(), b.Pixels(), r.RowStride(), piece)) return;
  }
}

}  // namespace

uint16_t CountDocumentColors(TImageDocument& document) {
  ChannelPlanes planes;
  document.GetFlattenedChannelRefs(planes, false);
  // The list gathers colours over all pieces, so it must be emptied before the first one.
  conv::ResetExactColors::Call();
  // An empty image reports 2, in line with white and black being counted in.
  int16_t count = 2;
  EachRGBPiece(planes, document.BoundsRef(),
               [&](const uint8_t* r, const uint8_t* g, const uint8_t* b, int32_t stride, const TilePiece& piece) {
                 count = conv::CollectExactColors::Call(r, g, b, piece.rows, piece.columns, stride);
                 // Stops the walk as soon as the count leaves 0 to 256, since more pixels cannot
                 // change the answer.
                 return count >= 0 && count <= 256;
               });
  return count < 0 || count > 256 ? kTooManyColors : uint16_t(count);
}

void ExactColorTable(ColorTable768& table) { conv::GetExactColorTable::Call(table.data()); }

void BuildUniformPalette(ColorTable768& table, int16_t count) {
  table.fill(0);
  table[0] = table[256] = table[512] = 255;
  // The smallest cube is 2 x 2 x 2 and needs 8 entries.
  if (count < 8) return;
  // A count of 128 gives n = 5, because 125 fits and 216 does not; the entries from 125 on stay
  // black. The five levels are then 255, 191, 127, 64 and 0, with blue changing fastest.
  int32_t n = 2;
  while ((n + 1) * (n + 1) * (n + 1) <= count) ++n;
  const int32_t a = n - 1;
  const auto level = [&](int32_t k) { return uint8_t(255 - (255 * k + a / 2) / a); };
  for (int32_t r = 0; r < n; ++r)
    for (int32_t g = 0; g < n; ++g)
      for (int32_t b = 0; b < n; ++b) {
        const size_t j = size_t(r * n * n + g * n + b);
        table[j] = level(r);
        table[256 + j] = level(g);
        table[512 + j] = level(b);
      }
}

void LoadPLUTResource(ColorTable768& table) {
  MemoryHandle resource = GetResourceByTypeAndId(FourCC("PLUT"), 1);
  // Checked before the copy, so a failure leaves the table unchanged.
  if (resource == nullptr || GetHandleLogicalSize(resource) < 768) RaiseFailure(kMemoryError, 0);
  std::memcpy(table.data(), HandleData<uint8_t>(resource), 768);
}

void BuildAdaptivePalette(ColorTable768& table, int16_t count, TImageDocument& document) {
  ChannelPlanes planes;
  document.GetFlattenedChannelRefs(planes, false);
  // The whole image is counted with weight 1 first, and a selection is added on top in a second
  // pass.
  std::vector<uint32_t> histogram(kHistogramCells, 0);
  const LongRect& bounds = document.BoundsRef();
  EachRGBPiece(planes, bounds,
               [&](const uint8_t* r, const uint8_t* g, const uint8_t* b, int32_t stride, const TilePiece& piece) {
                 conv::AccumulateColorHistogram::Call(r, g, b, nullptr, piece.rows, piece.columns, stride, 0,
                                                      histogram.data(), 1);
                 return true;
               });
  LongRect rect;
  PlaneRef mask;
  bool rectangular = false;
  document.GetSelectionAreaClipped(rect, mask, rectangular);
  // The rectangle alone describes such a selection, so the mask is dropped and whole pieces are
  // counted.
  if (rectangular) mask = PlaneRef();
  const int64_t area = int64_t(bounds.bottom - bounds.top) * (bounds.right - bounds.left);
  const int64_t selected = int64_t(rect.bottom - rect.top) * (rect.right - rect.left);
  // The second pass is left out when nothing is selected or a plain rectangle covers the whole
  // image. The test of the area also guards the division below.
  if (!rect.IsEmpty() && (mask || !rect.ContainsRect(bounds)) && selected > 0) {
    // The selection's rectangle gets about twice the weight of the whole image. In 1000 x 1000
    // pixels a selection of 100 x 100 has weight 200, so its 10000 pixels add 2000000 to the
    // image's 1000000. A mask does not alter this weight, as the rectangle's area is used.
    const uint32_t weight = uint32_t(area / selected) * 2;
    EachRGBPiece(planes, rect,
                 [&](const uint8_t* r, const uint8_t* g, const uint8_t* b, int32_t stride, const TilePiece& piece) {
                   if (!mask) {
                     conv::AccumulateColorHistogram::Call(r, g, b, nullptr, piece.rows, piece.columns, stride, 0,
                                                          histogram.data(), weight);
                     return true;
                   }
                   // The mask through its own tiles over the piece.
                   std::vector<uint8_t> m(size_t(piece.rows) * size_t(piece.columns));
                   CopyPlaneRowsOut(*mask, piece.rect, m.data(), piece.columns);
                   conv::AccumulateColorHistogram::Call(r, g, b, m.data(), piece.rows, piece.columns, stride,
                                                        piece.columns, histogram.data(), weight);
                   return true;
                 });
  }
  conv::MedianCutPalette::Call(table.data(), count, histogram.data());
}
