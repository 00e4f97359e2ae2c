/*
 * Draws a bitmap directly on the screen and moves it without leaving traces. The pixels under the
 * image are saved before it is drawn and put back before it goes elsewhere, so the saved bitmap
 * must always match the current rectangle. Begin, move and end share one record, and beginning
 * again ends the previous image first.
 */
#include "appframe/DragImage.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/user/WindowRect.h"
#include "appframe/UiBitmaps.h"

namespace {

struct DragImage {
  bool shown = false;
  int bitmap = 0;
  int width = 0, height = 0;
  RECT at{};                      // screen rectangle of the image
  HBITMAP saved = nullptr;        // the screen under it (width + 2 by height + 2)
  HBITMAP work = nullptr;         // room for two overlapping places (2 x width + 2 by 2 x height + 2)
};

DragImage gImage;

// The half size is rounded down: an image 5 wide centred on 10 runs from 8 to 13.
RECT Placed(int x, int y) {
  const int left = x - gImage.width / 2, top = y - gImage.height / 2;
  return {left, top, left + gImage.width, top + gImage.height};
}

// Copies between a device context and a bitmap of our own.
void Copy(HDC to, int tx, int ty, HDC from, int fx, int fy) {
  BitBlt(to, tx, ty, gImage.width, gImage.height, from, fx, fy, SRCCOPY);
}

}  // namespace

bool DragImageShown() { return gImage.shown; }

void BeginDragImage(int uiBitmap, int x, int y) {
  // Puts the screen back first, or the old image would be saved as part of the background.
  EndDragImage();
  const int32_t size = GetUIBitmapSize(uiBitmap);
  gImage.bitmap = uiBitmap;
  // The size is packed in one number, width in the low 16 bits and height above: 0x00100020 is 32
  // wide and 16 high.
  gImage.width = size & 0xFFFF;
  gImage.height = size >> 16;
  gImage.at = Placed(x, y);
  HDC screen = GetDC(nullptr);
  gImage.saved = CreateCompatibleBitmap(screen, gImage.width + 2, gImage.height + 2);
  gImage.work = CreateCompatibleBitmap(screen, 2 * gImage.width + 2, 2 * gImage.height + 2);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, gImage.saved);
  // The background has to be saved before the image is drawn over it.
  Copy(memory, 0, 0, screen, gImage.at.left, gImage.at.top);
  // GDI lets a bitmap be selected into only one memory context at a time, so it is released here
  // for later moves.
  SelectObject(memory, old);
  DeleteDC(memory);
  DrawUIBitmap(uiBitmap, screen, gImage.at.left, gImage.at.top, 0, true);
  ReleaseDC(nullptr, screen);
  gImage.shown = true;
}

void MoveDragImage(int x, int y) {
  if (!gImage.shown) return;
  const RECT next = Placed(x, y);
  // An unchanged place needs no drawing, which also avoids flicker.
  if (EqualRect(&next, &gImage.at)) return;
  HDC screen = GetDC(nullptr);
  HDC saved = CreateCompatibleDC(screen);
  HGDIOBJ oldSaved = SelectObject(saved, gImage.saved);
  RECT overlap;
  if (IntersectRect(&overlap, &next, &gImage.at)) {
    // Everything happens in the work bitmap, which goes to the screen in one transfer.
    RECT both;
    UnionRect(&both, &next, &gImage.at);
    const int w = both.right - both.left, h = both.bottom - both.top;
    HDC work = CreateCompatibleDC(screen);
    HGDIOBJ oldWork = SelectObject(work, gImage.work);
    BitBlt(work, 0, 0, w, h, screen, both.left, both.top, SRCCOPY);
    // For an image 10 wide moved right by 4, the joint area is 14 wide. The old background goes
    // back at 0, the new one is saved from 4, and the image is drawn at 4. Saving before the old
    // background is back would catch parts of the image.
    Copy(work, gImage.at.left - both.left, gImage.at.top - both.top, saved, 0, 0);
    Copy(saved, 0, 0, work, next.left - both.left, next.top - both.top);
    DrawUIBitmap(gImage.bitmap, work, next.left - both.left, next.top - both.top, 0, true);
    BitBlt(screen, both.left, both.top, w, h, work, 0, 0, SRCCOPY);
    SelectObject(work, oldWork);
    DeleteDC(work);
  } else {
    // Places that do not overlap may lie too far apart for the work bitmap, so each is handled on
    // the screen by itself.
    Copy(screen, gImage.at.left, gImage.at.top, saved, 0, 0);
    Copy(saved, 0, 0, screen, next.left, next.top);
    DrawUIBitmap(gImage.bitmap, screen, next.left, next.top, 0, true);
  }
  SelectObject(saved, oldSaved);
  DeleteDC(saved);
  ReleaseDC(nullptr, screen);
  gImage.at = next;
}

void EndDragImage() {
  if (gImage.saved != nullptr && gImage.shown) {
    HDC screen = GetDC(nullptr);
    HDC saved = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(saved, gImage.saved);
    Copy(screen, gImage.at.left, gImage.at.top, saved, 0, 0);
    SelectObject(saved, old);
    DeleteDC(saved);
    ReleaseDC(nullptr, screen);
  }
  if (gImage.saved != nullptr) DeleteObject(gImage.saved);
  if (gImage.work != nullptr) DeleteObject(gImage.work);
  // Clearing the record drops the freed handles, so a second call finds nothing to do.
  gImage = DragImage{};
}
