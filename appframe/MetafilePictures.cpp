/*
 * Turns a metafile picture into a DIB by playing it on a screen-compatible bitmap.
 * MetafilePictDibSize works out the pixel size and byte count from the picture's extents and
 * mapping mode; MetafilePictToDib calls it first, then draws at that size. Both lock the picture
 * only long enough to read its record.
 */
#include "appframe/MetafilePictures.h"

#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/user/RectPainting.h"
#include "platform/user/WindowManager.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/MainFrame.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/Win32Services.h"
#include "toolbox/PaletteRecord.h"

namespace {

constexpr int kDefaultPictureSide = 256;
constexpr double kPixelsPerInch = 92;

// Inches a unit of the mapping mode stands for, as single-precision values
// (0: the mode is not scaled).
float InchesPerUnit(LONG mode) {
  switch (mode) {
    case MM_LOMETRIC: return 0.004f;
    case MM_LOENGLISH: return 0.01f;
    case MM_HIENGLISH: return 0.001f;
    case MM_TWIPS: return 0.0007f;
    case MM_HIMETRIC:
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC: return 0.0004f;
    default: return 0;
  }
}

// The client size of the active document window, if there is one.
bool ActiveDocumentClientSize(int& width, int& height) {
  MainFrame* frame = GetMainFrame();
  WindowPeer* peer = frame != nullptr ? frame->GetActiveDocumentPeer() : nullptr;
  if (peer == nullptr || peer->Window() == nullptr) return false;
  RECT client{};
  GetClientRect(peer->Window(), &client);
  width = int(client.right);
  height = int(client.bottom);
  return true;
}

}  // namespace

uint32_t MetafilePictDibSize(HGLOBAL picture, RECT& out) {
  const auto* p = static_cast<const METAFILEPICT*>(GlobalLock(picture));
  if (p == nullptr) return 0;
  LONG mode = p->mm, width = p->xExt, height = p->yExt;
  GlobalUnlock(picture);
  // Extents that give no usable size are replaced by the active document's client size, or 256 x
  // 256 without one. These are pixels already, so MM_TEXT keeps them from being scaled.
  if (width <= 0 || height <= 0) {
    int w = kDefaultPictureSide, h = kDefaultPictureSide;
    ActiveDocumentClientSize(w, h);
    width = w;
    height = h;
    mode = MM_TEXT;
  }
  // For example, 2540 units of MM_HIMETRIC give 2540 x 0.0004 x 92 = 93 pixels, the fraction being
  // cut off.
  if (const float inches = InchesPerUnit(mode); inches != 0) {
    width = LONG(double(width) * double(inches) * kPixelsPerInch);
    height = LONG(double(height) * double(inches) * kPixelsPerInch);
  }
  out = {0, 0, width, height};
  HDC screen = GetDC(nullptr);
  const int depth = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  const uint32_t bits = depth < 16 ? uint32_t(depth) : 24;
  const uint32_t colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  // Rows are padded to 4 bytes, and 40 is the header. 100 x 50 pixels at 24 bits: 300 bytes a row,
  // 15000 in all, 15040 with the header.
  return uint32_t(height) * (((uint32_t(width) * bits + 31) / 32) * 4) + colours * 4 + 40;
}

HGLOBAL MetafilePictToDib(HGLOBAL picture) {
  RECT size{};
  // A tiny picture can scale to nothing: 20 units of MM_HIMETRIC make 0 pixels.
  if (MetafilePictDibSize(picture, size) == 0 || size.right <= 0 || size.bottom <= 0) return nullptr;
  const auto* p = static_cast<const METAFILEPICT*>(GlobalLock(picture));
  if (p == nullptr) return nullptr;
  const METAFILEPICT record = *p;
  GlobalUnlock(picture);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would give
  // another one.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, int(size.right), int(size.bottom));
  ReleaseDC(nullptr, screen);
  if (dc == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The whole bitmap is white before the picture is played on it.
  FillRect(dc, &size, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Set after the fill, whose rectangle is in pixels. The extents below count only in the
  // isotropic and anisotropic modes.
  SetMapMode(dc, int(record.mm));
  SetWindowExtEx(dc, int(size.right), int(size.bottom), nullptr);
  SetViewportExtEx(dc, int(size.right), int(size.bottom), nullptr);
  PlayMetaFile(dc, record.hMF);
  // The bitmap must be out of the DC before its bits are read for the DIB.
  SelectObject(dc, old);
  DeleteDC(dc);
  HGLOBAL dib = static_cast<HGLOBAL>(BitmapToDib(bitmap, AppPalette()));
  DeleteObject(bitmap);
  return dib;
}
