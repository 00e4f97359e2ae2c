// Filling, framing, lines, pixels and block transfers.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiStockObjects.h"
#include "platform/gdi/RasterOp.h"

namespace {

// A logical region as surface coordinates of the context.
RegionData RegionToSurface(const DeviceContext& dc, const RegionData& logical) {
  // In MM_TEXT logical and surface units are the same size, so one offset, that of the logical
  // origin, moves the whole region.
  if (dc.mapMode == MM_TEXT) {
    RegionData moved = logical;
    const POINT p = dc.ToSurface(0, 0);
    moved.Offset(p.x, p.y);
    return moved;
  }
  RegionData result;
  const RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  logical.ForEachRect(all, [&](int32_t y1, int32_t y2, int32_t x1, int32_t x2) {
    // Other modes can scale, so each rectangle is mapped by itself and joined to the result. The
    // callback gives rows before columns, hence the reordering into left, top, right, bottom.
    result = RegionData::Combine(result, RegionData(dc.ToSurface(RECT{x1, y1, x2, y2})), RGN_OR);
  });
  return result;
}

Brush* BrushOf(HBRUSH brush) { return GdiFind<Brush>(brush); }

// Pixels of a line from a to b (b itself left out), with a square pen.
void LineRows(POINT a, POINT b, int width, std::vector<RegionData::RowSpan>& rows) {
  // Bresenham's line, with dy held negative so that err weighs both axes at once. From (0,0) to
  // (3,1), dx is 3, dy is -1 and err starts at 2; the loop visits (0,0), (1,0) and (2,1) and stops
  // at (3,1) without drawing it.
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  // The pen square is centred on the point, an even width leaning left and up: width 3 covers x-1
  // to x+1, width 2 covers x-1 and x.
  const int before = width / 2;
  while (x != b.x || y != b.y) {
    for (int k = 0; k < width; ++k) rows.push_back({y - before + k, x - before, x - before + width});
    // Taken before either step, so that both tests judge the same error; a diagonal move passes
    // both.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Draws the segments between logical points with the selected pen. All rows are gathered into one
// region and painted once, so that under a mixing mode such as XOR a pixel shared by two segments
// is not combined twice. Each segment omits its end point, which the next one starts with; an open
// line therefore lacks its last point.
void StrokeOutline(DeviceContext& dc, const POINT* points, int count, bool close) {
  Pen* pen = dc.SelectedPen();
  if (pen == nullptr || pen->style == PS_NULL || count < 2) return;
  std::vector<RegionData::RowSpan> rows;
  // A pen of width 0 still draws one pixel wide.
  const int width = std::max(1, pen->width);
  for (int i = 0; i + 1 < count; ++i)
    LineRows(dc.ToSurface(points[i].x, points[i].y), dc.ToSurface(points[i + 1].x, points[i + 1].y),
             width, rows);
  if (close)
    LineRows(dc.ToSurface(points[count - 1].x, points[count - 1].y),
             dc.ToSurface(points[0].x, points[0].y), width, rows);
  dc.PaintSolid(RegionData::FromRows(std::move(rows)), dc.PixelOf(pen->color),
                RopFromBinary(dc.rop2));
}

// Fills a closed shape with the brush and outlines it with the pen, both in
// the pen mode: the outline is the shape's edge as wide as the pen.
void FillAndOutline(DeviceContext& dc, const RegionData& shape) {
  const uint8_t rop = RopFromBinary(dc.rop2);
  Pen* pen = dc.SelectedPen();
  const bool outlined = pen != nullptr && pen->style != PS_NULL;
  const int width = std::max(1, pen != nullptr ? pen->width : 1);
  // The brush gets the eroded shape and the pen only what erosion took away, so no pixel is
  // combined twice. A 10 by 10 rectangle with a pen of width 1 has an 8 by 8 inside and an edge of
  // 36 pixels. Without a pen the brush takes the whole shape.
  const RegionData inside = outlined ? shape.Eroded(width, width) : shape;
  if (dc.SelectedBrush() != nullptr) dc.PaintRegion(inside, *dc.SelectedBrush(), rop);
  if (outlined)
    dc.PaintSolid(RegionData::Combine(shape, inside, RGN_DIFF), dc.PixelOf(pen->color), rop);
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  DeviceContext* dc = DcFromHandle(hdc);
  const uint8_t code = RopIndex(rop);
  // There is no source here, so operations that need one are refused.
  if (dc == nullptr || RopUsesSource(code)) return FALSE;
  dc->PaintRect(dc->ToSurface(RECT{x, y, x + width, y + height}), *dc->SelectedBrush(), code);
  return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC hsource, int sx, int sy, DWORD rop) {
  DeviceContext* dc = DcFromHandle(hdc);
  const uint8_t code = RopIndex(rop);
  if (dc == nullptr) return FALSE;
  // Operations that ignore the source also work with a null source context, since it is not looked
  // up before this point.
  if (!RopUsesSource(code)) return PatBlt(hdc, x, y, width, height, rop);
  DeviceContext* source = DcFromHandle(hsource);
  if (source == nullptr || source->Surface() == nullptr || dc->Surface() == nullptr) return FALSE;
  const RECT d = dc->ToSurface(RECT{x, y, x + width, y + height});
  const POINT s = source->ToSurface(sx, sy);
  Bitmap& from = *source->Surface();
  // The block has the destination's size in surface pixels, as nothing is stretched, and is cut to
  // the source bitmap. A source starting at x = -5 is cut to start at 0, and the first 5
  // destination columns stay as they are.
  const RECT sRect{std::max<LONG>(s.x, 0), std::max<LONG>(s.y, 0),
                   std::min<LONG>(s.x + (d.right - d.left), from.Width()),
                   std::min<LONG>(s.y + (d.bottom - d.top), from.Height())};
  // A block wholly outside the source bitmap draws nothing, yet counts as success.
  if (sRect.left >= sRect.right || sRect.top >= sRect.bottom) return TRUE;
  const bool monoToColour = from.IsMonochrome() && !dc->Surface()->IsMonochrome();
  const bool colourToMono = !from.IsMonochrome() && dc->Surface()->IsMonochrome();
  const uint32_t fore = dc->PixelOf(dc->textColor), back = dc->PixelOf(dc->bkColor);
  const uint32_t sourceBack = source->PixelOf(source->bkColor);
  // Source pixels as the destination takes them.
  auto convert = [&](const uint32_t* in, int n, uint32_t* out) {
    if (!monoToColour && !colourToMono) {
      std::copy(in, in + n, out);
      return;
    }
    for (int i = 0; i < n; ++i) {
      const uint32_t p = in[i];
      // From monochrome, 0 becomes the destination's text colour and other values its background
      // colour. To monochrome, pixels equal to the source context's background colour become white
      // and the rest black.
      out[i] = monoToColour ? (p ? back : fore) : (p == sourceBack ? 0xFFFFFFu : 0u);
    }
  };
  const Bitmap& pixelsFrom = from;
  // The shift from source to destination: with d.left = 100 and s.x = 20, dx is 80 and destination
  // column 105 reads source column 25.
  const LONG dx = d.left - s.x, dy = d.top - s.y;
  const RegionData area = RegionData::Combine(
      RegionData(d), RegionData(sRect.left + dx, sRect.top + dy, sRect.right + dx, sRect.bottom + dy),
      RGN_AND);
  if (&from != dc->Surface()) {
    // Another bitmap: its rows go straight to the destination's.
    dc->Blend(area, nullptr, code, [&](int32_t yy, int32_t xx, int n, uint32_t* out) {
      convert(pixelsFrom.Row(yy - dy) + (xx - dx), n, out);
    });
    return TRUE;
  }
  // Within one bitmap the source block is taken first, so that overlapping
  // copies are sound.
  const int w = sRect.right - sRect.left;
  std::vector<uint32_t> block(size_t(w) * size_t(sRect.bottom - sRect.top));
  for (LONG row = sRect.top; row < sRect.bottom; ++row)
    convert(pixelsFrom.Row(row) + sRect.left, w, block.data() + size_t(row - sRect.top) * size_t(w));
  dc->Blend(area, nullptr, code, [&](int32_t yy, int32_t xx, int n, uint32_t* out) {
    // The block begins at the corner of sRect, so that is subtracted after the shift. With w = 50,
    // the pixel 2 rows down and 5 columns in is at index 105.
    const uint32_t* in =
        block.data() + size_t(yy - dy - sRect.top) * size_t(w) + size_t(xx - dx - sRect.left);
    std::copy(in, in + n, out);
  });
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  if (previous != nullptr) *previous = dc->position;
  // The position is kept in logical coordinates and mapped only when LineTo draws, so a change of
  // origin in between moves the line's start as well.
  dc->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  const POINT points[2] = {dc->position, {x, y}};
  StrokeOutline(*dc, points, 2, false);
  // The position advances even if a null pen drew nothing. The end pixel was left out, and a
  // following LineTo begins with it.
  dc->position = {x, y};
  return TRUE;
}

// Unlike LineTo, this neither uses nor moves the current position.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  StrokeOutline(*dc, points, count, false);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  RECT r = dc->ToSurface(RECT{left, top, right, bottom});
  if (dc->SelectedPen() == nullptr || dc->SelectedPen()->style == PS_NULL) {
    --r.right;  // without a pen the shape loses its right and bottom edge
    --r.bottom;
  }
  FillAndOutline(*dc, RegionData(r));
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  const RECT r = dc->ToSurface(RECT{left, top, right, bottom});
  FillAndOutline(*dc, RegionData::Ellipse(r.left, r.top, r.right, r.bottom));
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr) return FALSE;
  const RECT r = dc->ToSurface(RECT{left, top, right, bottom});
  // Limiting the corner size keeps each ellipse inside the rectangle: for 100 by 40 with corners
  // of 60 by 60, w stays 60 and h becomes 40, so the left and right ends are fully round.
  const int w = std::min(std::abs(width), int(r.right - r.left)), h = std::min(std::abs(height), int(r.bottom - r.top));
  // The rectangle less its corners, and a quarter of an ellipse in each.
  RegionData shape = RegionData::Combine(RegionData(RECT{r.left + w / 2, r.top, r.right - w / 2, r.bottom}),
                                         RegionData(RECT{r.left, r.top + h / 2, r.right, r.bottom - h / 2}), RGN_OR);
  for (const POINT corner : {POINT{r.left, r.top}, POINT{r.right - w, r.top}, POINT{r.left, r.bottom - h},
                             POINT{r.right - w, r.bottom - h}})
    shape = RegionData::Combine(shape, RegionData::Ellipse(corner.x, corner.y, corner.x + w, corner.y + h), RGN_OR);
  FillAndOutline(*dc, shape);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  std::vector<POINT> surface;
  surface.resize(size_t(count));
  for (int i = 0; i < count; ++i) surface[size_t(i)] = dc->ToSurface(points[i].x, points[i].y);
  // The fill needs surface points; the count is passed as an array of one polygon.
  const RegionData shape = RegionData::Polygon(surface.data(), &count, 1, dc->polyFillMode);
  if (dc->SelectedBrush() != nullptr) dc->PaintRegion(shape, *dc->SelectedBrush(), RopFromBinary(dc->rop2));
  // The logical points are passed, since StrokeOutline maps them itself. The pen runs along the
  // edges and over the fill, unlike in FillAndOutline, where the two areas are kept apart.
  StrokeOutline(*dc, points, count, true);
  return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  DeviceContext* dc = DcFromHandle(hdc);
  RegionData* data = RegionFromHandle(region);
  Brush* b = BrushOf(brush);
  if (dc == nullptr || data == nullptr || b == nullptr) return FALSE;
  // FillRgn copies the given brush whatever the pen mode is, while PaintRgn uses the selected
  // brush and obeys that mode.
  dc->PaintRegion(RegionToSurface(*dc, *data), *b, RopIndex(PATCOPY));
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
  DeviceContext* dc = DcFromHandle(hdc);
  RegionData* data = RegionFromHandle(region);
  Brush* b = BrushOf(brush);
  if (dc == nullptr || data == nullptr || b == nullptr || width < 0 || height < 0) return FALSE;
  const RegionData shape = RegionToSurface(*dc, *data);
  // The frame is the region less its eroded self. Erosion comes after mapping, so width and height
  // count surface pixels.
  dc->PaintRegion(RegionData::Combine(shape, shape.Eroded(width, height), RGN_DIFF), *b,
                  RopIndex(PATCOPY));
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region) {
  DeviceContext* dc = DcFromHandle(hdc);
  RegionData* data = RegionFromHandle(region);
  if (dc == nullptr || data == nullptr) return FALSE;
  dc->PaintRegion(RegionToSurface(*dc, *data), *dc->SelectedBrush(), RopFromBinary(dc->rop2));
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN region) {
  DeviceContext* dc = DcFromHandle(hdc);
  RegionData* data = RegionFromHandle(region);
  if (dc == nullptr || data == nullptr) return FALSE;
  // DSTINVERT depends on the destination alone; the brush is passed only because PaintRegion takes
  // one.
  dc->PaintRegion(RegionToSurface(*dc, *data), *dc->SelectedBrush(), RopIndex(DSTINVERT));
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr) return CLR_INVALID;
  const POINT p = dc->ToSurface(x, y);
  // This test must come before the row is indexed directly below.
  if (!dc->DrawableRegion().Contains(p.x, p.y)) return CLR_INVALID;
  const uint32_t pixel = dc->PixelOf(color);
  dc->Surface()->Row(p.y)[p.x] = pixel;
  // Returns the colour actually stored, which can differ from the one asked for if PixelOf had to
  // adapt it. The pen mode plays no part.
  return ColorRefFromPixel(pixel);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr) return CLR_INVALID;
  const POINT p = dc->ToSurface(x, y);
  if (!dc->DrawableRegion().Contains(p.x, p.y)) return CLR_INVALID;
  return ColorRefFromPixel(dc->Surface()->Pixel(p.x, p.y));
}
