// StretchDIBits: device-independent pixels scaled into a device context,
// nearest pixel, through any ternary operation.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDib.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"
#include "platform/gdi/RasterOp.h"

// Answers the source height when the call is accepted, even if no pixel ends up drawn, and 0 when
// an argument, the handle or the image is refused. A negative width or height mirrors the picture.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr || info == nullptr || bits == nullptr) return 0;
  if (width == 0 || height == 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
  if (IsRecordingMetafile(hdc)) {
    // The record holds the header, the colours and the bits together.
    DibLayout layout;
    if (!ReadDibLayout(info, usage, layout)) return 0;
    const size_t infoBytes = layout.header.biSize + layout.colorTableBytes;
    std::vector<uint8_t> dib(infoBytes + layout.bitsBytes);
    std::memcpy(dib.data(), info, infoBytes);
    std::memcpy(dib.data() + infoBytes, bits, layout.bitsBytes);
    // The words run from the last argument to the first, with the operation's low half leading.
    // Play in Metafile.cpp reads them back by fixed offsets, so both must change together.
    RecordMetafileCall(hdc, META_STRETCHDIB,
                       {int(rop & 0xFFFF), int(rop >> 16), int(usage), sourceHeight, sourceWidth, sy, sx, height,
                        width, y, x},
                       dib.data(), dib.size());
    return sourceHeight;
  }
  NotePrinterStretch(hdc, sourceWidth, sourceHeight, info->bmiHeader.biBitCount, width, height);
  DecodedDib dib;
  if (!DecodeDib(info, bits, usage, dib)) return 0;
  // A bottom-up image counts source rows from its lower edge.
  const bool topDown = info->bmiHeader.biHeight < 0;
  // For an image 100 rows high, sy 10 and sourceHeight 20 give top 70: rows 70 to 89 counted from
  // the upper edge.
  const int top = topDown ? sy : dib.height - sy - sourceHeight;

  const POINT a = dc->ToSurface(x, y);
  const POINT b = dc->ToSurface(x + width, y + height);
  const bool mirrorX = b.x < a.x, mirrorY = b.y < a.y;
  // Mirroring leaves the corners in reverse order, so they are sorted here and the flip is made
  // when source pixels are picked.
  const RECT d{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
  if (dw == 0 || dh == 0) return 0;

  // Samples at the middle of each destination pixel, in 64 bits so the product has room. Two
  // source columns over four pixels give 2/8, 6/8, 10/8 and 14/8, hence columns 0, 0, 1, 1.
  auto sourceColumn = [&](int32_t px) {
    int64_t i = px - d.left;
    if (mirrorX) i = dw - 1 - i;
    return int(sx + (2 * i + 1) * sourceWidth / (2 * dw));
  };
  auto sourceRow = [&](int32_t py) {
    int64_t i = py - d.top;
    if (mirrorY) i = dh - 1 - i;
    return int(top + (2 * i + 1) * sourceHeight / (2 * dh));
  };
  // The destination pixels whose source lies inside the image.
  RECT valid = d;
  while (valid.left < valid.right && (sourceColumn(valid.left) < 0 || sourceColumn(valid.left) >= dib.width)) ++valid.left;
  while (valid.right > valid.left && (sourceColumn(valid.right - 1) < 0 || sourceColumn(valid.right - 1) >= dib.width)) --valid.right;
  while (valid.top < valid.bottom && (sourceRow(valid.top) < 0 || sourceRow(valid.top) >= dib.height)) ++valid.top;
  while (valid.bottom > valid.top && (sourceRow(valid.bottom - 1) < 0 || sourceRow(valid.bottom - 1) >= dib.height)) --valid.bottom;
  // The source rectangle lies wholly outside the image, which counts as a finished call.
  if (valid.left >= valid.right || valid.top >= valid.bottom) return sourceHeight;

  Bitmap* surface = dc->Surface();
  // Indexed images hold palette positions that the context must translate; others hold colours,
  // fitted to the surface when there is one.
  auto pixelOf = [&](uint32_t v) {
    if (dib.indices) return dc->PixelOf(PALETTEINDEX(WORD(v)));
    return surface != nullptr ? surface->Quantize(v) : v;
  };
  dc->Blend(RegionData(valid), nullptr, RopIndex(rop), [&](int32_t py, int32_t px, int n, uint32_t* out) {
    const uint32_t* row = dib.pixels.data() + size_t(sourceRow(py)) * size_t(dib.width);
    for (int i = 0; i < n; ++i) out[i] = pixelOf(row[sourceColumn(px + i)]);
  });
  return sourceHeight;
}
