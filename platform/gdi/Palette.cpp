/*
 * Keeps two sorts of palette: logical ones, which are objects behind handles, and the single
 * system palette of the screen, shared by all contexts. Programs create and edit logical palettes
 * freely; RealizePalette is what copies the selected one into the system palette. Which system
 * entries it may overwrite depends on the use mode set by SetSystemPaletteUse. The system palette
 * queries and changes, apart from reading the mode, need a palette display.
 */
#include "platform/gdi/Palette.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"

namespace {

// The order matters: the first ten go to the bottom of the system palette and the last ten to its
// top.
constexpr std::array<PALETTEENTRY, 20> kStatics = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

struct SystemPalette {
  std::array<PALETTEENTRY, 256> entries{};
  UINT use = SYSPAL_STATIC;
  SystemPalette() { Reset(); }
  void Reset() {
    entries.fill({0, 0, 0, 0});
    std::copy(kStatics.begin(), kStatics.begin() + 10, entries.begin());
    // Entry 10 of the statics lands at 246 and entry 19, white, at 255. Positions 10 to 245 stay
    // black until a palette is realized.
    std::copy(kStatics.begin() + 10, kStatics.end(), entries.begin() + 246);
    use = SYSPAL_STATIC;
  }
};

SystemPalette& System() {
  static SystemPalette palette;
  return palette;
}

}  // namespace

const std::array<PALETTEENTRY, 20>& StaticSystemColors() { return kStatics; }
const std::array<PALETTEENTRY, 256>& SystemPaletteEntries() { return System().entries; }
void ResetSystemPalette() { System().Reset(); }
// Null also for a live handle of another kind, which the functions below rely on to refuse it.
Palette* PaletteFromHandle(HPALETTE palette) { return GdiFind<Palette>(palette); }

HPALETTE CreatePalette(const LOGPALETTE* logical) {
  // Only version 0x300 with at least one entry is taken. The entries are copied, so the caller may
  // free its structure afterwards.
  if (logical == nullptr || logical->palNumEntries == 0 || logical->palVersion != 0x300)
    return nullptr;
  auto palette = std::make_unique<Palette>();
  palette->entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
  return static_cast<HPALETTE>(GdiHandleTable::Add(std::move(palette)));
}

// The last argument, the background flag, has no effect here.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  DeviceContext* context = DcFromHandle(dc);
  Palette* object = PaletteFromHandle(palette);
  if (context == nullptr || object == nullptr) return nullptr;
  return context->SelectPalette(object);
}

// On a palette display the logical palette of the context goes into the
// system palette: a full palette of 256 entries lands position for position
// (the 20 static colours stay while they are reserved), a smaller one fills
// the free entries from 10 on. Answers the entries mapped.
UINT RealizePalette(HDC dc) {
  DeviceContext* context = DcFromHandle(dc);
  if (context == nullptr) return GDI_ERROR;
  Palette* palette = context->SelectedPalette();
  if (palette == nullptr || !VirtualScreen::IsPaletteDisplay()) return 0;
  // Stock palettes leave the system palette as it is.
  if (palette->IsStock()) return 0;
  SystemPalette& system = System();
  const auto& in = palette->entries;
  const bool statics = system.use == SYSPAL_STATIC;
  if (in.size() >= 256) {
    for (size_t i = 0; i < 256; ++i) {
      // With the statics reserved, 236 positions can change; without them 254 can, since 0 and 255
      // are kept in both modes.
      const bool reserved = statics ? (i < 10 || i >= 246) : (i == 0 || i == 255);
      if (!reserved) system.entries[i] = {in[i].peRed, in[i].peGreen, in[i].peBlue, 0};
    }
  } else {
    // A smaller palette is packed in from the first free slot, so its entry 0 lands at 10 (or 1),
    // not at position 0. Entries beyond the last free slot are left out.
    size_t slot = statics ? 10 : 1;
    const size_t end = statics ? 246 : 255;
    for (const PALETTEENTRY& e : in) {
      if (slot >= end) break;
      system.entries[slot++] = {e.peRed, e.peGreen, e.peBlue, 0};
    }
  }
  return UINT(std::min<size_t>(in.size(), 256));
}

// Only reports whether the handle is live. There is no mapping to reset, as RealizePalette copies
// the entries afresh on each call.
BOOL UnrealizeObject(HGDIOBJ object) { return GdiHandleTable::Find(object) != nullptr ? TRUE : FALSE; }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
  Palette* p = PaletteFromHandle(palette);
  if (p == nullptr) return 0;
  if (out == nullptr) return UINT(p->entries.size());
  if (start >= p->entries.size()) return 0;
  // The start was checked first, so the subtraction cannot wrap. With 16 entries, start 12 and
  // count 10 give 4.
  const UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
  std::copy_n(p->entries.begin() + start, n, out);
  return n;
}

// Changes the logical palette only; the screen's entries follow at the next RealizePalette.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* p = PaletteFromHandle(palette);
  if (p == nullptr || entries == nullptr || start >= p->entries.size()) return 0;
  const UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
  std::copy_n(entries, n, p->entries.begin() + start);
  return n;
}

// Compares squared distances in RGB, at most 3 * 255 * 255 = 195075, which fits an int. The strict
// comparison lets the lowest index win a tie, and an exact match ends the search.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  Palette* p = PaletteFromHandle(palette);
  if (p == nullptr || p->entries.empty()) return CLR_INVALID;
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  UINT best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    const int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = UINT(i);
      if (distance == 0) break;
    }
  }
  return best;
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
  DeviceContext* context = DcFromHandle(dc);
  if (context == nullptr) return CLR_INVALID;
  // Converts to the context's pixel and back, so the answer is the colour that the surface can
  // really hold.
  return ColorRefFromPixel(context->PixelOf(color));
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out) {
  if (DcFromHandle(dc) == nullptr || !VirtualScreen::IsPaletteDisplay()) return 0;
  if (out == nullptr) return 256;
  if (start >= 256) return 0;
  const UINT n = std::min<UINT>(count, 256 - start);
  std::copy_n(System().entries.begin() + start, n, out);
  return n;
}

UINT SetSystemPaletteUse(HDC dc, UINT use) {
  if (DcFromHandle(dc) == nullptr || (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC))
    return SYSPAL_ERROR;
  if (!VirtualScreen::IsPaletteDisplay()) return SYSPAL_ERROR;
  SystemPalette& system = System();
  // Going back to static restores the 20 colours at once. The other direction changes no entry; it
  // only lets the next RealizePalette write over them.
  if (use == SYSPAL_STATIC) {
    std::copy(kStatics.begin(), kStatics.begin() + 10, system.entries.begin());
    std::copy(kStatics.begin() + 10, kStatics.end(), system.entries.begin() + 246);
  }
  // Answers the earlier mode, so a caller can put it back later.
  return std::exchange(system.use, use);
}

UINT GetSystemPaletteUse(HDC dc) {
  if (DcFromHandle(dc) == nullptr) return SYSPAL_ERROR;
  return System().use;
}

// Gamma ramps are not supported: both calls report failure and leave the buffer untouched.
BOOL GetDeviceGammaRamp(HDC, void*) { return FALSE; }

BOOL SetDeviceGammaRamp(HDC, const void*) { return FALSE; }
