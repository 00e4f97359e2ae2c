/*
 * Keeps a table of interface pictures and their masks, and measures and draws them by index.
 * LoadUIBitmapTable fills the table from a resource and remembers the library; until it has run,
 * sizes are 0 and drawing changes nothing. An entry holds its bitmaps or just their ids, in which
 * case measuring and drawing load them afresh and delete them afterwards. Loads go through
 * DibToBitmap, which checks the packed DIB before making a screen bitmap.
 */
#include "appframe/UiBitmaps.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Palette.h"
#include "platform/kernel/Resource.h"
#include "appframe/Win32Services.h"

namespace {

struct UIBitmapEntry {
  uint16_t flags = 0;
  HBITMAP mask = nullptr;
  int maskId = 0;
  HBITMAP bitmap = nullptr;
  int bitmapId = 0;
};

std::array<UIBitmapEntry, kUIBitmapCount> gTable;
// Not owned: it must stay loaded as long as entries are drawn from their ids.
HMODULE gLibrary = nullptr;

// Read byte by byte, low byte first, so the address needs no alignment.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24); }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void Release(UIBitmapEntry& entry) {
  if (entry.bitmap != nullptr) DeleteObject(entry.bitmap);
  if (entry.mask != nullptr) DeleteObject(entry.mask);
  entry = UIBitmapEntry{};
}

SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

void Blit(HDC dc, int x, int y, HBITMAP bitmap, DWORD rop) {
  const SIZE size = SizeOf(bitmap);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, int(size.cx), int(size.cy), memory, 0, 0, rop);
  SelectObject(memory, old);
  DeleteDC(memory);
}

}  // namespace

// A count of 0 at offset 32 means the full table of the depth. The caller must supply at least 36
// readable bytes, or 12 for a core header.
int DibColorCount(const void* header) {
  const auto* p = static_cast<const uint8_t*>(header);
  const uint32_t size = Read32(p);
  if (size == 12) return ColorsForDepth(Read16(p + 10));
  const uint32_t used = Read32(p + 32);
  return used != 0 ? int(std::min<uint32_t>(used, 256)) : ColorsForDepth(Read16(p + 14));
}

int DibColorTableBytes(const void* header) {
  return DibColorCount(header) * (Read32(static_cast<const uint8_t*>(header)) == 12 ? 3 : 4);
}

HBITMAP DibToBitmap(const void* packedDib, size_t size, HPALETTE palette) {
  // Bitmaps of more than 2 GB are no bitmaps of ours.
  if (packedDib == nullptr || size < 40 || size > 0x7FFFFFFF) return nullptr;
  // An aligned copy: resource data may lie anywhere.
  std::vector<uint32_t> copy((size + 3) / 4);
  std::memcpy(copy.data(), packedDib, size);
  const auto* bytes = reinterpret_cast<const uint8_t*>(copy.data());
  if (Read32(bytes) != 40) return nullptr;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
  const int64_t width = info->bmiHeader.biWidth;
  // A negative height marks a top-down DIB. Widening to 64 bits before the negation keeps the
  // lowest 32-bit value from overflowing.
  const int64_t height = info->bmiHeader.biHeight < 0 ? -int64_t(info->bmiHeader.biHeight)
                                                      : int64_t(info->bmiHeader.biHeight);
  const int bits = info->bmiHeader.biBitCount;
  if (width <= 0 || height <= 0 || width > 4095 || height > 4095 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return nullptr;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
  // 32 bytes, 2 of them padding.
  const int64_t rowBytes = ((width * bits + 31) / 32) * 4;
  const int64_t offset = 40 + DibColorTableBytes(bytes);
  if (offset + rowBytes * height > int64_t(size)) return nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, int(width), int(height));
  HPALETTE oldPalette = palette != nullptr ? SelectPalette(screen, palette, FALSE) : nullptr;
  if (palette != nullptr) RealizePalette(screen);
  // Rows of 640 bytes go 102 to a band, so 480 lines take four bands of 102 and a last one of 72.
  const int64_t band = std::max<int64_t>(1, 65536 / rowBytes);
  for (int64_t start = 0; start < height; start += band) {
    const int64_t lines = std::min(band, height - start);
    SetDIBits(screen, bitmap, UINT(start), UINT(lines), bytes + offset + start * rowBytes, info, 0);
  }
  if (palette != nullptr) SelectPalette(screen, oldPalette, FALSE);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

HBITMAP LoadBitmapForDisplay(HMODULE library, int id, HPALETTE palette) {
  HRSRC found = FindResource(library, MAKEINTRESOURCE(uint16_t(id)), RT_BITMAP);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(library, found);
  HBITMAP bitmap = DibToBitmap(LockResource(loaded), SizeofResource(library, found), palette);
  FreeResource(loaded);
  return bitmap;
}

void FreeUIBitmapTable() {
  for (UIBitmapEntry& entry : gTable) Release(entry);
}

// Each 12-byte record is six 16-bit words: index, mask id, three bitmap ids, flags. The old table
// is freed first, so a missing resource leaves it empty.
void LoadUIBitmapTable(HMODULE library, int id) {
  FreeUIBitmapTable();
  gLibrary = library;
  HRSRC found = FindResource(library, MAKEINTRESOURCE(uint16_t(id)), RT_RCDATA);
  if (found == nullptr) return;
  HGLOBAL loaded = LoadResource(library, found);
  const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
  const DWORD size = SizeofResource(library, found);
  const int colours = ScreenColorCount();
  // The word to try first: 4 from 256 colours up or for a count below 2, 3 for 16 to 255, 2 for 2
  // to 15.
  const int first = (colours >= 256 || colours < 2) ? 4 : (colours >= 16 ? 3 : 2);
  for (DWORD at = 0; data != nullptr && at + 12 <= size; at += 12) {
    const uint8_t* record = data + at;
    const int index = Read16(record);
    if (index < 1 || index >= kUIBitmapCount) continue;
    // A zero id or a failed load falls back to the next lower word, never to a higher one.
    for (int word = first; word >= 2; --word) {
      const int bitmapId = Read16(record + 2 * word);
      HBITMAP bitmap = bitmapId != 0 ? LoadBitmapForDisplay(library, bitmapId, nullptr) : nullptr;
      if (bitmap == nullptr) continue;
      UIBitmapEntry& entry = gTable[size_t(index)];
      // An index that occurs twice ends with the later loadable record; the handles of the earlier
      // one are deleted here.
      Release(entry);
      entry.flags = Read16(record + 10);
      entry.bitmapId = bitmapId;
      if (entry.flags & kUIBitmapHeld)
        entry.bitmap = bitmap;
      else
        DeleteObject(bitmap);
      entry.maskId = Read16(record + 2);
      if ((entry.flags & kUIBitmapMaskHeld) && entry.maskId != 0)
        entry.mask = LoadBitmapForDisplay(library, entry.maskId, nullptr);
      break;
    }
  }
  FreeResource(loaded);
}

// A picture 20 wide and 16 high gives 16 << 16 | 20 = 1048596.
int32_t GetUIBitmapSize(int index) {
  if (index < 1 || index >= kUIBitmapCount) return 0;
  const UIBitmapEntry& entry = gTable[size_t(index)];
  HBITMAP bitmap = entry.bitmap;
  const bool loaded = bitmap == nullptr && entry.bitmapId != 0;
  if (loaded) bitmap = LoadBitmapForDisplay(gLibrary, entry.bitmapId, nullptr);
  const SIZE size = SizeOf(bitmap);
  if (loaded && bitmap != nullptr) DeleteObject(bitmap);
  return int32_t((uint32_t(size.cy) << 16) | (uint32_t(size.cx) & 0xFFFF));
}

int32_t DrawUIBitmap(int index, HDC dc, int x, int y, DWORD rop, bool masked) {
  if (index < 1 || index >= kUIBitmapCount) return 0;
  const UIBitmapEntry& entry = gTable[size_t(index)];
  HBITMAP mask = entry.mask;
  const bool maskLoaded = mask == nullptr && masked && entry.maskId != 0;
  if (maskLoaded) mask = LoadBitmapForDisplay(gLibrary, entry.maskId, nullptr);
  HBITMAP bitmap = entry.bitmap;
  const bool bitmapLoaded = bitmap == nullptr && entry.bitmapId != 0;
  if (bitmapLoaded) bitmap = LoadBitmapForDisplay(gLibrary, entry.bitmapId, nullptr);
  DWORD defaultRop = SRCCOPY;
  if (mask != nullptr && masked) {
    SetBkColor(dc, RGB(255, 255, 255));
    // MERGEPAINT turns the target white where the mask is black and leaves it where the mask is
    // white; SRCAND then sets the picture into the white area.
    Blit(dc, x, y, mask, MERGEPAINT);
    defaultRop = SRCAND;
  }
  if (bitmap != nullptr) {
    // On screens of up to 8 bits, OR-ing the picture onto the mask leaves white outside the shape,
    // and SRCAND with white keeps the target there. The caller's rop has no part in this branch.
    if (mask != nullptr && (entry.flags & kUIBitmapThroughPalette) && ScreenDepth() <= 8) {
      // The picture is first painted into a copy of the mask.
      const SIZE size = SizeOf(mask);
      HDC memory = CreateCompatibleDC(dc);
      // Made compatible with dc, because a fresh memory DC holds a monochrome bitmap and would
      // yield another.
      HBITMAP combined = CreateCompatibleBitmap(dc, int(size.cx), int(size.cy));
      HGDIOBJ old = SelectObject(memory, combined);
      Blit(memory, 0, 0, mask, SRCCOPY);
      Blit(memory, 0, 0, bitmap, SRCPAINT);
      BitBlt(dc, x, y, int(size.cx), int(size.cy), memory, 0, 0, SRCAND);
      SelectObject(memory, old);
      DeleteObject(combined);
      DeleteDC(memory);
    } else {
      Blit(dc, x, y, bitmap, rop != 0 ? rop : defaultRop);
    }
  }
  const SIZE size = SizeOf(bitmap);
  if (maskLoaded && mask != nullptr) DeleteObject(mask);
  if (bitmapLoaded && bitmap != nullptr) DeleteObject(bitmap);
  return int32_t((uint32_t(size.cy) << 16) | (uint32_t(size.cx) & 0xFFFF));
}
