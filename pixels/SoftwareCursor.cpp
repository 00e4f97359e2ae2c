// The software tool cursor (the 'curs' suite): a 1-bit image in a memory
// device context, XORed over the focused view at the mouse while the system
// cursor is hidden. Drawing it twice at one point leaves the screen as it was.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/views/View.h"
#include "pixels/CoreSuite.h"
#include "pixels/DisplaySuite.h"
#include "pixels/PixelServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Cursor.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "toolbox/CursorState.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PortServices.h"

namespace {

struct SoftwareCursor {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  TView* owner = nullptr;
  bool drawn = false;
  POINT at{};
  int offsetH = 0, offsetV = 0;  // of the image from the hot spot
  int width = 0, height = 0;
};
SoftwareCursor gCursor;

constexpr int16_t kMaxCursorSide = 256;

// The current cursor was set by handle (no cursor id remembered).
bool InHandleMode() { return LastCursorId() == 0; }

bool InModalState() {
  const auto& modal = PixelServices().inModalState;
  return modal && modal();
}

PortPixelRecord* FocusedPixels() {
  TView* view = CurrentFocusView();
  DrawingPort* port = view != nullptr ? view->GetDrawingPort() : nullptr;
  return port != nullptr ? port->pixels : nullptr;
}

void XorSoftwareCursor(POINT point) {
  PortPixelRecord* pixels = FocusedPixels();
  if (pixels == nullptr || pixels->dc == nullptr) return;
  POINT target{point.x + gCursor.offsetH, point.y + gCursor.offsetV};
  if (pixels->window != nullptr) ScreenToClient(pixels->window, &target);
  POINT origin{};
  GetWindowOrgEx(pixels->dc, &origin);
  BitBlt(pixels->dc, target.x + origin.x, target.y + origin.y, gCursor.width, gCursor.height, gCursor.dc, 0, 0,
         SRCINVERT);
}

// Takes the outline off the view it was drawn over, whichever view has the
// focus.
void EraseOverOwner() {
  if (gCursor.dc == nullptr || !gCursor.drawn || gCursor.owner == nullptr) return;
  FocusState saved;
  SaveFocusState(saved);
  if (gCursor.owner->FocusDrawing()) XorSoftwareCursor(gCursor.at);
  gCursor.drawn = false;
  RestoreFocusState(saved);
}

// The image rows padded to even bytes, the bits past the width cleared.
// Null when the block cannot be had.
HBITMAP NewCursorBitmap(const PortPixelRecord& image, int width, int height) {
  const int rowLength = (((width + 7) >> 3) + 1) & ~1;
  HGLOBAL block = GlobalAlloc(GHND, SIZE_T(height) * SIZE_T(rowLength));
  auto* bits = block != nullptr ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
  if (bits == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return nullptr;
  }
  const int sourceRowBytes = image.rowBytes & kRowBytesMask;
  const int copied = std::min(rowLength, sourceRowBytes);
  const int wholeBytes = width >> 3;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bits + size_t(y) * size_t(rowLength);
    std::memcpy(row, static_cast<const uint8_t*>(image.baseAddress) + size_t(y) * size_t(sourceRowBytes),
                size_t(copied));
    if (width & 7) row[wholeBytes] &= uint8_t(0xFF00 >> (width & 7));
    for (int b = (width + 7) >> 3; b < rowLength; ++b) row[b] = 0;
  }
  HBITMAP bitmap = CreateBitmap(width, height, 1, 1, bits);
  GlobalUnlock(block);
  GlobalFree(block);
  return bitmap;
}

void* SetSoftwareCursor(PortPixelRecord* image, void*) {
  RoutineEntry();
  // Over another view the outline starts afresh there.
  if (gCursor.owner != CurrentFocusView()) EraseOverOwner();
  if (gCursor.dc != nullptr) {
    // The image is installed already: callers dispose of it before a new one.
    if (InHandleMode()) {
      TrackSoftwareCursor();
    } else {
      SetBusyCursorHandle(nullptr);
      EraseSoftwareCursor();
      DrawSoftwareCursor();
    }
  } else {
    const int width = image->bounds.right - image->bounds.left, height = image->bounds.bottom - image->bounds.top;
    HBITMAP bitmap = width > 0 && height > 0 ? NewCursorBitmap(*image, width, height) : nullptr;
    PortPixelRecord* focused = FocusedPixels();
    HDC dc = bitmap != nullptr ? CreateCompatibleDC(focused != nullptr ? focused->dc : nullptr) : nullptr;
    if (dc == nullptr) {
      // No image: the system cursor stays shown.
      if (bitmap != nullptr) DeleteObject(bitmap);
      return CurrentFocusView();
    }
    gCursor.bitmap = bitmap;
    gCursor.dc = dc;
    gCursor.previous = SelectObject(dc, bitmap);
    gCursor.offsetH = image->bounds.left;
    gCursor.offsetV = image->bounds.top;
    gCursor.width = width;
    gCursor.height = height;
    gCursor.drawn = false;
    SetBusyCursorHandle(nullptr);
    DrawSoftwareCursor();
  }
  gCursor.owner = CurrentFocusView();
  return gCursor.owner;
}

int16_t MaxSoftwareCursorSize() { return kMaxCursorSide; }

}  // namespace

void DrawSoftwareCursor() {
  if (gCursor.owner != CurrentFocusView() || InModalState() || gCursor.dc == nullptr || !InHandleMode() ||
      GetCursor() != nullptr || gCursor.drawn)
    return;
  GetCursorPos(&gCursor.at);
  XorSoftwareCursor(gCursor.at);
  gCursor.drawn = true;
}

void EraseSoftwareCursor() {
  if (gCursor.owner != CurrentFocusView() || gCursor.dc == nullptr || !InHandleMode() || !gCursor.drawn) return;
  XorSoftwareCursor(gCursor.at);
  gCursor.drawn = false;
}

void TrackSoftwareCursor() {
  POINT now{};
  GetCursorPos(&now);
  if (now.x == gCursor.at.x && now.y == gCursor.at.y) return;
  EraseSoftwareCursor();
  DrawSoftwareCursor();
}

void SettleSoftwareCursor() {
  // Another cursor was set: the pointer left the outline's view, which need
  // not be the focused one now.
  if (!InHandleMode()) EraseOverOwner();
}

void ForgetSoftwareCursorView(const void* view) {
  if (view == nullptr || view != gCursor.owner) return;
  gCursor.owner = nullptr;
  gCursor.drawn = false;
}

void DisposeSoftwareCursor() {
  if (gCursor.dc == nullptr) return;
  EraseOverOwner();
  SelectObject(gCursor.dc, gCursor.previous);
  DeleteObject(gCursor.bitmap);
  DeleteDC(gCursor.dc);
  gCursor = SoftwareCursor{};
}

void InstallCursorRoutines() {
  curs::SetSoftwareCursor::Install(&SetSoftwareCursor);
  curs::MaxSoftwareCursorSize::Install(&MaxSoftwareCursorSize);
  DrawingPortServices().settleToolCursor = SettleSoftwareCursor;
  DrawingPortServices().forgetToolCursorView = ForgetSoftwareCursorView;
}
