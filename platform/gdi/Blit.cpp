/*
 * Copies a rectangle between device contexts with scaling and mirroring, combined through a raster
 * operation. Operations without a source go to PatBlt and copies of equal positive size to BitBlt.
 * The rest is mapped to surface coordinates, and a source column and row is looked up for each
 * destination column and row. The samples are gathered in a block, which Blend then draws from
 * through a callback.
 */
#include "platform/gdi/Blit.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/RasterOp.h"

BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC hsource, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  const uint8_t code = RopIndex(rop);
  if (!RopUsesSource(code)) return PatBlt(hdc, x, y, width, height, rop);
  // Equal but negative extents do not take this path; they are normalised below.
  if (width == sourceWidth && height == sourceHeight && width > 0 && height > 0)
    return BitBlt(hdc, x, y, width, height, hsource, sx, sy, rop);
  DeviceContext* source = DcFromHandle(hsource);
  if (source == nullptr || source->Surface() == nullptr || dc->Surface() == nullptr) return FALSE;
  if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return FALSE;
  // A negative extent on either side mirrors; it runs from its point (which
  // it keeps) back to the left or up. Normalised to positive extents.
  const bool mirrorX = (width < 0) != (sourceWidth < 0), mirrorY = (height < 0) != (sourceHeight < 0);
  if (width < 0) {
    // With x = 9 and width = -10 the result is x = 0 and width = 10, which covers columns 0 to 9,
    // the starting point included.
    x += width + 1;
    width = -width;
  }
  if (height < 0) {
    y += height + 1;
    height = -height;
  }
  if (sourceWidth < 0) {
    sx += sourceWidth + 1;
    sourceWidth = -sourceWidth;
  }
  if (sourceHeight < 0) {
    sy += sourceHeight + 1;
    sourceHeight = -sourceHeight;
  }
  const RECT d = dc->ToSurface(RECT{x, y, x + width, y + height});
  const POINT s = source->ToSurface(sx, sy);
  const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
  if (dw <= 0 || dh <= 0) return TRUE;
  Bitmap& from = *source->Surface();
  // Source column and row of each destination column and row (-1: outside).
  std::vector<int> columns(static_cast<size_t>(dw)), rows(static_cast<size_t>(dh));
  for (int64_t i = 0; i < dw; ++i) {
    const int64_t k = mirrorX ? dw - 1 - i : i;
    // Samples at the centre of each destination pixel. Doubling a width of 4 to 8 gives source
    // columns 0, 0, 1, 1, 2, 2, 3, 3; halving 8 to 4 gives 1, 3, 5, 7.
    const int64_t c = s.x + (2 * k + 1) * sourceWidth / (2 * dw);
    columns[size_t(i)] = c >= 0 && c < from.Width() ? int(c) : -1;
  }
  for (int64_t i = 0; i < dh; ++i) {
    const int64_t k = mirrorY ? dh - 1 - i : i;
    const int64_t r = s.y + (2 * k + 1) * sourceHeight / (2 * dh);
    rows[size_t(i)] = r >= 0 && r < from.Height() ? int(r) : -1;
  }
  const bool monoToColour = from.IsMonochrome() && !dc->Surface()->IsMonochrome();
  const bool colourToMono = !from.IsMonochrome() && dc->Surface()->IsMonochrome();
  const uint32_t fore = dc->PixelOf(dc->textColor), back = dc->PixelOf(dc->bkColor);
  const uint32_t sourceBack = source->PixelOf(source->bkColor);
  // The destination pixels whose source lies inside the source surface.
  std::vector<RegionData::RowSpan> spans;
  for (int64_t j = 0; j < dh; ++j) {
    if (rows[size_t(j)] < 0) continue;
    int64_t i = 0;
    while (i < dw) {
      while (i < dw && columns[size_t(i)] < 0) ++i;
      const int64_t start = i;
      while (i < dw && columns[size_t(i)] >= 0) ++i;
      // Spans are half-open, in surface coordinates, and come out top to bottom and left to right.
      if (i > start) spans.push_back({int32_t(d.top + j), int32_t(d.left + start), int32_t(d.left + i)});
    }
  }
  if (spans.empty()) return TRUE;
  // The source pixels are read before anything is written, so that a
  // transfer within one surface is sound.
  std::vector<uint32_t> block(size_t(dw) * size_t(dh));
  for (int64_t j = 0; j < dh; ++j) {
    if (rows[size_t(j)] < 0) continue;
    const uint32_t* in = from.Row(rows[size_t(j)]);
    uint32_t* out = block.data() + size_t(j) * size_t(dw);
    for (int64_t i = 0; i < dw; ++i) {
      // Such pixels stay 0 in the block; the spans leave them out as well.
      if (columns[size_t(i)] < 0) continue;
      const uint32_t p = in[columns[size_t(i)]];
      // From monochrome, white takes the destination's background colour and black its text
      // colour. To monochrome, only pixels equal to the source's background colour become white.
      out[i] = monoToColour ? (p ? back : fore) : colourToMono ? (p == sourceBack ? 0xFFFFFFu : 0u) : p;
    }
  }
  dc->Blend(RegionData::FromRows(std::move(spans)), nullptr, code,
            [&](int32_t yy, int32_t xx, int n, uint32_t* out) {
              // The callback gets surface coordinates, so the corner of the destination is
              // subtracted to find the place in the block.
              const uint32_t* in = block.data() + size_t(yy - d.top) * size_t(dw) + size_t(xx - d.left);
              std::copy(in, in + n, out);
            });
  return TRUE;
}
