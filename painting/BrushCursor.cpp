/*
 * Turns a brush's dab into a one-bit outline and shows it as the software cursor. SetBrushCursor
 * looks in a single static cache keyed by brush id, softness and zoom, and rebuilds on a mismatch:
 * RenderShape thresholds the dab, and BuildBrushCursor crops it, scales it and reduces it to an
 * edge or frames it if tiny. The key does not cover the brush's own settings, so a brush changed
 * under the same id needs ResetBrushCursor before its new outline can appear.
 */
#include "painting/BrushCursor.h"

#include <algorithm>
#include <climits>

#include "painting/BrushTip.h"
#include "painting/BrushList.h"
#include "pixels/DisplaySuite.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "editing/Tool.h"

namespace {

struct CursorCache {
  bool shown = false;
  // -1 marks the cache as holding no brush.
  int32_t id = -1;
  bool soft = false;
  int16_t zoom = 0;
  BrushCursorBits bits;
};

CursorCache& Cache() {
  static CursorCache cache;
  return cache;
}

void SetBit(BrushCursorBits& c, int32_t y, int32_t x) {
  // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in the second byte. The
  // caller must keep x and y inside the bitmap.
  c.bits[size_t(y) * size_t(c.rowBytes) + size_t(x / 8)] |= uint8_t(0x80 >> (x & 7));
}

// The thresholded dab mask: 255 where the cursor shows the brush.
struct DabShape {
  LongRect rect;  // relative to the dab's position
  std::vector<uint8_t> mask;
};

// May change zoom for the caller: once the brush has been resized to its size on screen, zoom
// becomes 1 so that BuildBrushCursor does not scale the shape again. Hard brushes at zoom 2 and
// above keep their size and are magnified there pixel by pixel.
DabShape RenderShape(TBrush& brush, bool soft, int16_t& zoom) {
  brush.ReleaseDabBuffer();
  const int16_t size = brush.GetSize();
  DabShape shape;
  {
    // If rendering fails, the brush gets its real size back; otherwise its size would stay altered
    // by a mere cursor request.
    FailureCleanup restore([&] { brush.SetSize(size); });
    if (zoom >= 2 && soft) {
      if (brush.SetSize(int16_t(std::min<int32_t>(size * zoom, 32767)))) zoom = 1;
    } else if (zoom <= 0 && zoom != -32768) {
      // Divides by the reduction with rounding, and never below 1: size 10 at zoom -4 gives (-2 -
      // 10) / -4 = 3.
      if (brush.SetSize(int16_t(std::max<int32_t>(1, (zoom / 2 - size) / zoom)))) zoom = 1;
    }
    shape.rect = brush.RenderDabMasks(soft, false, 1, LongRect{});
    restore.Unregister();
  }
  const int32_t rows = RectRows(shape.rect), columns = RectColumns(shape.rect);
  shape.mask.assign(size_t(rows) * size_t(columns), 0);
  // The mask is copied out before the dab buffer is released below.
  const uint8_t* dab = brush.DabMask(shape.rect);
  // A soft brush is outlined where its mask reaches 64, about a quarter of full strength; for a
  // hard one any nonzero value counts.
  const uint8_t threshold = soft ? 64 : 1;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x)
      shape.mask[size_t(y * columns + x)] = dab[size_t(y) * size_t(brush.DabRowBytes()) + size_t(x)] >= threshold ? 255 : 0;
  brush.ReleaseDabBuffer();
  brush.SetSize(size);
  return shape;
}

// Only the shape's edge stays (set pixels with an unset or outside
// neighbour), so that the image under the brush shows through its outline.
BrushCursorBits EdgeOf(const BrushCursorBits& shape, int32_t height, int32_t width) {
  BrushCursorBits edge = shape;
  std::fill(edge.bits.begin(), edge.bits.end(), uint8_t(0));
  auto set = [&](int32_t y, int32_t x) {
    // Positions outside the bitmap count as unset, so shape pixels along its border are always
    // edge. A filled 4 x 4 square keeps 12 of its 16 pixels.
    return y >= 0 && x >= 0 && y < height && x < width &&
           (shape.bits[size_t(y) * size_t(shape.rowBytes) + size_t(x / 8)] & (0x80 >> (x & 7))) != 0;
  };
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (set(y, x) && !(set(y - 1, x) && set(y + 1, x) && set(y, x - 1) && set(y, x + 1))) SetBit(edge, y, x);
  return edge;
}

}  // namespace

bool BrushCursorBits::At(int32_t v, int32_t h) const {
  if (v < bounds.top || v >= bounds.bottom || h < bounds.left || h >= bounds.right) return false;
  const int32_t y = v - bounds.top, x = h - bounds.left;
  return (bits[size_t(y) * size_t(rowBytes) + size_t(x / 8)] & (0x80 >> (x & 7))) != 0;
}

BrushCursorBits BuildBrushCursor(TBrush& brush, bool soft, int16_t zoom) {
  DabShape shape = RenderShape(brush, soft, zoom);
  const int32_t columns = RectColumns(shape.rect);
  // The box starts inside out, so if no pixel passes the threshold top stays above bottom and an
  // empty cursor is returned.
  LongRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < RectRows(shape.rect); ++y)
    for (int32_t x = 0; x < columns; ++x)
      if (shape.mask[size_t(y * columns + x)] != 0) {
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
        box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
      }
  BrushCursorBits cursor;
  if (box.top >= box.bottom) return cursor;
  const int32_t scale = zoom > 0 ? zoom : 1;
  const int32_t height = RectRows(box) * scale, width = RectColumns(box) * scale;
  if (std::max(height, width) > kMaxCursorSize) return cursor;
  // Rows are padded to an even number of bytes: width 16 takes 2 bytes and width 17 takes 4.
  cursor.rowBytes = ((width + 15) / 8) & ~1;
  cursor.bits.assign(size_t(cursor.rowBytes) * size_t(height), 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (shape.mask[size_t((box.top + y / scale) * columns + box.left + x / scale)] != 0) SetBit(cursor, y, x);
  cursor.bounds = {(shape.rect.top + box.top) * scale, (shape.rect.left + box.left) * scale,
                   (shape.rect.top + box.top) * scale + height, (shape.rect.left + box.left) * scale + width};
  // Moves a magnified shape back by half an image pixel, 2 at zoom 4. If the brush was rendered at
  // screen size, zoom is 1 here and the shift is 0.
  if (zoom > 0)
    cursor.bounds = {cursor.bounds.top - zoom / 2, cursor.bounds.left - zoom / 2, cursor.bounds.bottom - zoom / 2,
                     cursor.bounds.right - zoom / 2};
  if (height >= 4 || width >= 4) return EdgeOf(cursor, height, width);
  // A small shape: a box of 16 (15 along an odd side) around it, a mark at
  // the middle of each edge, the shape in the middle.
  const int32_t boxHeight = height % 2 != 0 ? 15 : 16, boxWidth = width % 2 != 0 ? 15 : 16;
  BrushCursorBits boxed;
  boxed.rowBytes = ((boxWidth + 15) / 8) & ~1;
  boxed.bits.assign(size_t(boxed.rowBytes) * size_t(boxHeight), 0);
  const int32_t markH = boxWidth == 15 ? 1 : 2, markV = boxHeight == 15 ? 1 : 2;
  for (int32_t x = 7; x < 7 + markH; ++x) SetBit(boxed, 0, x), SetBit(boxed, boxHeight - 1, x);
  for (int32_t y = 7; y < 7 + markV; ++y) SetBit(boxed, y, 0), SetBit(boxed, y, boxWidth - 1);
  const int32_t offV = (boxHeight - height) / 2, offH = (boxWidth - width) / 2;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (cursor.At(cursor.bounds.top + y, cursor.bounds.left + x)) SetBit(boxed, offV + y, offH + x);
  // The box is placed around the shape, which keeps its position relative to the pointer.
  boxed.bounds = {cursor.bounds.top - offV, cursor.bounds.left - offH, cursor.bounds.top - offV + boxHeight,
                  cursor.bounds.left - offH + boxWidth};
  return boxed;
}

bool SetBrushCursor(int32_t id, bool soft, int16_t zoom) {
  CursorCache& cache = Cache();
  if (id != cache.id || soft != cache.soft || zoom != cache.zoom) {
    ResetBrushCursor();
    // Set after the reset, which puts id back to -1. The key is kept even if no outline results,
    // so repeated calls for an unsuitable brush return false without building again.
    cache.id = id;
    cache.soft = soft;
    cache.zoom = zoom;
    if (TBrush* brush = GetBrushList().FindBrush(id, false); brush != nullptr && brush->FitsCursor(zoom)) {
      IgnoreFailure([&] { cache.bits = BuildBrushCursor(*brush, soft, zoom); });
    }
  }
  if (cache.bits.Empty()) return false;
  // The software cursor XORs the outline over the focused view at the
  // pointer, its hot spot the brush's centre; once installed, a call moves it.
  PortPixelRecord image;
  // The record points into the cache's own buffer instead of holding a copy.
  image.baseAddress = cache.bits.bits.data();
  image.rowBytes = uint16_t(cache.bits.rowBytes);
  image.bounds = cache.bits.bounds.ToShortRect();
  // Installing makes the focused view its owner; drawn then, the outline
  // shows at once rather than at the pointer's next move.
  const bool shown = IgnoreFailure([&] {
    curs::SetSoftwareCursor::Call(&image, nullptr);
    DrawSoftwareCursor();
  });
  if (!shown) return false;
  cache.shown = true;
  return true;
}

// Restores the tool cursor only if the brush cursor was showing, then empties the cache, so the
// next SetBrushCursor builds afresh.
void ResetBrushCursor() {
  CursorCache& cache = Cache();
  if (cache.shown) {
    cache.shown = false;
    SetToolCursor(0);
  }
  cache.id = -1;
  // Disposed of before the bits are replaced, because the cursor was installed from that buffer.
  DisposeSoftwareCursor();
  cache.bits = BrushCursorBits{};
}

// Clears only the flag; the outline stays cached, and a later SetBrushCursor with the same key
// installs it again without a rebuild.
void ClearBrushCursorShown() { Cache().shown = false; }
bool BrushCursorShown() { return Cache().shown; }
// The reference is to the shared cache, so its contents change with the next rebuild or reset.
const BrushCursorBits& CurrentBrushCursor() { return Cache().bits; }
