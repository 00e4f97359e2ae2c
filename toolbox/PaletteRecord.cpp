/*
 * Turns the program's colour tables into palette records and those into GDI palettes, and keeps
 * one GDI palette as the application palette. A single PaletteState holds that palette, the
 * default one, the shared colour table and the cached pattern DIB. InitDefaultAppPalette fills it
 * at start-up, SelectAppPalette swaps the current palette and hands the new one to
 * NotePaletteChange, and ShutdownAppPalettes empties it. SetPortPalette takes the same path for
 * windows, while off-screen ports keep a palette of their own. Pattern brushes look their colours
 * up in the application palette.
 */
#include "toolbox/PaletteRecord.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Palette.h"
#include "platform/user/RectPainting.h"
#include "toolbox/ColorTable.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/PortServices.h"

namespace {

// Process-wide state. It owns sharedEightBit, which other code may borrow but must not dispose,
// and app may be the same handle as defaultApp, so compare the two before deleting either.
struct PaletteState {
  HPALETTE app = nullptr;
  HPALETTE defaultApp = nullptr;
  ColorTable* sharedEightBit = nullptr;
  std::vector<uint8_t> patternDib;  // the cached 8 x 8 colour-pattern DIB
  // Empty until the first 8-bit palette is noted; after that it changes only while the application
  // is active.
  std::optional<std::array<PALETTEENTRY, 256>> lastRealized;
};

PaletteState& Palettes() {
  static PaletteState state;
  return state;
}

// Without the hook this is null, and GetDC(nullptr) then answers a DC for the whole screen.
HWND Desktop() {
  auto& services = DrawingPortServices();
  return services.desktopWindow ? services.desktopWindow() : nullptr;
}

// Counts as active when no hook is installed.
bool ApplicationActive() {
  auto& services = DrawingPortServices();
  return services.isApplicationActive ? services.isApplicationActive() : true;
}

// Takes 0 to 19 and answers the twenty static colours as one run: 0 to 9 are the low ones, 10 to
// 19 the high ones, so 13 reads HighStaticColors()[3].
PALETTEENTRY StaticEntry(int i) {
  if (HaveStaticColors()) return i < 10 ? LowStaticColors()[size_t(i)] : HighStaticColors()[size_t(i - 10)];
  return StaticSystemColors()[size_t(i)];
}

// Overwrites the flags in the caller's vector. PC_NOCOLLAPSE keeps GDI from merging an entry with
// an equal colour already in the system palette, so that slots keep their positions; entry 0 is
// left without it.
HPALETTE CreateFromEntries(std::vector<PALETTEENTRY>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) entries[i].peFlags = i == 0 ? 0 : PC_NOCOLLAPSE;
  // LOGPALETTE already contains one entry, so the block is one entry larger than the copy needs.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = WORD(entries.size());
  std::memcpy(logical->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
  return CreatePalette(logical);
}

// Answers the palette index for one colour, using the high byte of each 16-bit component. In any
// grey mode other than 1 the luminance itself serves as the index; otherwise the nearest entry of
// the application palette is looked up, and a failed lookup gives 0.
uint16_t SlotFor(const ColorSpec& e) {
  const uint8_t r = uint8_t(e.red >> 8), g = uint8_t(e.green >> 8), b = uint8_t(e.blue >> 8);
  if (DisplayGreyMode() != 1) return LuminanceOf(r, g, b);
  const UINT index = GetNearestPaletteIndex(AppPalette(), RGB(r, g, b));
  return index == CLR_INVALID ? 0 : uint16_t(index);
}

}  // namespace

HPALETTE AppPalette() { return Palettes().app; }
HPALETTE DefaultAppPalette() { return Palettes().defaultApp; }

// The caller owns the result. A table of device kind 2 is sampled and count is ignored; another
// table gives at most count entries; without a table the record holds count black entries. A
// negative count gives an empty record.
PaletteRecord* NewPaletteRecordFromColorTable(int count, const ColorTable* table, uint16_t usage,
                                              uint16_t tolerance) {
  auto* record = new PaletteRecord{};
  int n;
  if (table != nullptr && table->deviceKind == 2) {
    n = std::min(table->EntryCount(), kSampledPaletteEntries);
    record->entries.reserve(size_t(kSampledPaletteEntries) + 2);
    for (int i = 0; i < n; ++i) {
      // Spreads the samples over the whole table. With 256 entries, i = 11 reads entry 11, i = 12
      // reads entry 13 (3072 / 236), and the last, i = 235, reads entry 254.
      const ColorSpec& e = table->entries[size_t(table->EntryCount() * i / kSampledPaletteEntries)];
      record->entries.push_back({e.red, e.green, e.blue, usage, tolerance});
    }
  } else if (table != nullptr) {
    n = std::max(0, std::min(count, table->EntryCount()));
    record->entries.reserve(size_t(n) + 2);
    for (int i = 0; i < n; ++i) {
      const ColorSpec& e = table->entries[size_t(i)];
      record->entries.push_back({e.red, e.green, e.blue, usage, tolerance});
    }
  } else {
    n = std::max(0, count);
    record->entries.reserve(size_t(n) + 2);
    record->entries.assign(size_t(n), {0, 0, 0, usage, tolerance});
  }
  record->count = int16_t(n);
  return record;
}

void DisposePaletteRecord(PaletteRecord* record) { delete record; }

// Each table exists only long enough to be copied into the record. An unknown id raises before any
// table is made, so nothing has to be freed on that path.
PaletteRecord* GetStandardPaletteRecordById(int16_t id) {
  ColorTable* table = nullptr;
  int count = 0;
  switch (id) {
    case 0: table = NewRampColorTable(4, -1, false); count = 2; break;
    case 1000: table = LoadStandardColorTable(8); count = 256; break;
    case 1001: table = NewRampColorTable(16, -1, false); count = 16; break;
    case 1002: table = NewRampColorTable(256, -1, false); count = 256; break;
    default: RaiseFailure(kUnimplemented);
  }
  PaletteRecord* record = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] { record = NewPaletteRecordFromColorTable(count, table, 2, 0); }))
    DisposeColorTableHandle(table);
  frame.Pop();
  DisposeColorTableHandle(table);
  return record;
}

// On an 8-bit display a record of up to 236 entries becomes a full 256-slot palette with the
// static colours in the first ten slots; otherwise the palette has just the record's own entries.
// Answers null for a null or empty record, and the caller owns a palette it gets.
HPALETTE NewGdiPaletteFromPaletteRecord(const PaletteRecord* record) {
  if (record == nullptr) return nullptr;
  std::vector<PALETTEENTRY> entries;
  auto high = [](const PaletteRecordEntry& e) {
    return PALETTEENTRY{BYTE(e.red >> 8), BYTE(e.green >> 8), BYTE(e.blue >> 8), 0};
  };
  if (DisplayDepth() == 8 && record->count < 237) {
    entries.resize(256);
    for (int i = 0; i < 10; ++i) entries[size_t(i)] = StaticEntry(i);
    size_t at = 10;
    for (int i = 0; i < record->count && at < 256; ++i) entries[at++] = high(record->entries[size_t(i)]);
    // Slots the record does not reach come from the default palette at the same position. While
    // that palette is itself being made there is none yet, so slots up to 245 get a filler colour
    // and 246 to 255 get static entries 10 to 19 (246 - 236 = 10).
    const HPALETTE fallback = DefaultAppPalette();
    for (; at < 256; ++at) {
      if (fallback != nullptr) {
        PALETTEENTRY e{0, 0, 0, 0};
        GetPaletteEntries(fallback, UINT(at), 1, &e);
        entries[at] = e;
      } else {
        entries[at] = at <= 245 ? PALETTEENTRY{253, 0, 0, 0} : StaticEntry(int(at) - 236);
      }
    }
  } else {
    for (int i = 0; i < record->count; ++i) entries.push_back(high(record->entries[size_t(i)]));
  }
  if (entries.empty()) return nullptr;
  return CreateFromEntries(entries);
}

HPALETTE NewGdiPaletteFromColorTable(const ColorTable* table) {
  if (table == nullptr) return nullptr;
  PaletteRecord* record = NewPaletteRecordFromColorTable(table->EntryCount(), table, 2, 0);
  const HPALETTE palette = NewGdiPaletteFromPaletteRecord(record);
  DisposePaletteRecord(record);
  return palette;
}

// Copies the record into the port, then replaces the palette in use: the port's own if it has one,
// the application palette for a window, or a new private one for an off-screen port. Windows on
// displays of 4 bits or less are left alone.
void SetPortPalette(DrawingPort* port, const PaletteRecord* record, int16_t) {
  if (port == nullptr || record == nullptr) return;
  if (DisplayDepth() <= 4 && port->pixels->window != nullptr) return;
  DrawingPort* previous = GetCurrentPort();
  SetCurrentPort(port);
  // The caller may pass the port's own copy; disposing it first would free the record that is
  // still read below.
  if (port->colorTableCopy != record) {
    DisposePaletteRecord(port->colorTableCopy);
    port->colorTableCopy = new PaletteRecord(*record);
  }
  PortPixelRecord* pixels = port->pixels;
  if (pixels->palette != nullptr) {
    DeleteObject(pixels->palette);
    pixels->palette = NewGdiPaletteFromPaletteRecord(record);
  } else {
    const HPALETTE palette = NewGdiPaletteFromPaletteRecord(record);
    if (pixels->window != nullptr) {
      const HPALETTE old = SelectAppPalette(palette);
      // The window's DC gets the new palette before the old one is deleted, because GDI does not
      // delete a palette that is still selected into a DC. The default palette is spared, since
      // the state still refers to it.
      if (pixels->dc != nullptr) SelectPalette(pixels->dc, AppPalette(), TRUE);
      if (old != nullptr && old != DefaultAppPalette()) DeleteObject(old);
    } else {
      pixels->palette = palette;
    }
  }
  SetCurrentPort(previous);
}

// Answers the previous application palette, which the caller must delete unless it is the default
// one or still in use.
HPALETTE SelectAppPalette(HPALETTE palette) {
  HWND desktop = Desktop();
  HDC dc = GetDC(desktop);
  SelectPalette(dc, palette, TRUE);
  if (ApplicationActive()) SetSystemPaletteUse(dc, SYSPAL_NOSTATIC);
  // Unrealizing makes RealizePalette map every entry afresh, which is needed after the system
  // palette use has changed.
  UnrealizeObject(palette);
  RealizePalette(dc);
  PaletteState& state = Palettes();
  const HPALETTE previous = state.app;
  // Stored before NotePaletteChange runs, so that a redraw started from there already finds the
  // new palette through AppPalette().
  state.app = palette;
  ReleaseDC(desktop, dc);
  NotePaletteChange(palette);
  if (DisplayDepth() == 8 && state.sharedEightBit != nullptr) state.sharedEightBit->seed = 0;
  return previous;
}

// Realizes the current palette again, this time as a foreground palette (FALSE), where
// SelectAppPalette selects it as a background one. The system colours are updated before the
// entries are mapped.
void RealizeAppPalette() {
  PaletteState& state = Palettes();
  if (DisplayDepth() != 8 || state.app == nullptr) return;
  HWND desktop = Desktop();
  HDC dc = GetDC(desktop);
  SetSystemPaletteUse(dc, SYSPAL_NOSTATIC);
  SelectPalette(dc, state.app, FALSE);
  UnrealizeObject(state.app);
  if (DrawingPortServices().updateSystemColors) DrawingPortServices().updateSystemColors();
  RealizePalette(dc);
  ReleaseDC(desktop, dc);
}

void RestoreStaticSystemColors() {
  if (DisplayDepth() != 8) return;
  HWND desktop = Desktop();
  HDC dc = GetDC(desktop);
  SetSystemPaletteUse(dc, SYSPAL_STATIC);
  ReleaseDC(desktop, dc);
}

// Sets the grey mode from the palette and, on 8-bit displays, updates the system colours and
// redraws when the entries differ from the remembered ones. The first palette is only remembered.
void NotePaletteChange(HPALETTE palette) {
  if (IsDrawingShuttingDown()) return;
  const int16_t depth = DisplayDepth();
  std::array<PALETTEENTRY, 256> entries{};
  if (depth == 1) {
    SetDisplayGreyMode(2);
  } else if (depth == 8) {
    GetPaletteEntries(palette, 0, 256, entries.data());
    // A palette shorter than 256 entries leaves zeros at the end, and these count as grey.
    const bool grey = std::all_of(entries.begin(), entries.end(), [](const PALETTEENTRY& e) {
      return e.peRed == e.peGreen && e.peGreen == e.peBlue;
    });
    SetDisplayGreyMode(grey ? 2 : 1);
    BumpPaletteChangeCounter();
  } else {
    SetDisplayGreyMode(1);
  }
  if (depth != 8) return;
  PaletteState& state = Palettes();
  auto same = [](const std::array<PALETTEENTRY, 256>& a, const std::array<PALETTEENTRY, 256>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(PALETTEENTRY) * 256) == 0;
  };
  if (!state.lastRealized) {
    state.lastRealized = entries;
    return;
  }
  if (same(*state.lastRealized, entries)) return;
  // While inactive the remembered entries stay, so the next palette is still compared with the one
  // from the active time.
  if (ApplicationActive()) state.lastRealized = entries;
  auto& services = DrawingPortServices();
  if (services.updateSystemColors) services.updateSystemColors();
  if (services.redrawAllAfterSettingChange) services.redrawAllAfterSettingChange();
}

void InitDefaultAppPalette() {
  PaletteState& state = Palettes();
  HPALETTE palette;
  if (DisplayDepth() == 8) {
    ColorTable* table = LoadStandardColorTable(8);
    PaletteRecord* record = NewPaletteRecordFromColorTable(256, table, 2, 0);
    DisposeColorTableHandle(table);
    palette = NewGdiPaletteFromPaletteRecord(record);
    DisposePaletteRecord(record);
  } else {
    palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  }
  // Must be set before SelectAppPalette, whose callers tell the default palette from others by
  // this field.
  state.defaultApp = palette;
  SelectAppPalette(palette);
}

void ShutdownAppPalettes() {
  PaletteState& state = Palettes();
  // The default palette is selected first so that the current one is out of use when it is
  // deleted. The static colours follow afterwards, because SelectAppPalette may have switched them
  // off again.
  if (state.defaultApp != nullptr && state.app != state.defaultApp) {
    const HPALETTE old = SelectAppPalette(state.defaultApp);
    if (old != nullptr) DeleteObject(old);
  }
  RestoreStaticSystemColors();
  if (state.defaultApp != nullptr) DeleteObject(state.defaultApp);  // the stock one stays
  state.app = state.defaultApp = nullptr;
  DisposeColorTableHandle(state.sharedEightBit);
  state.sharedEightBit = nullptr;
  state.patternDib.clear();
  state.lastRealized.reset();
}

// Made on first use and kept until ShutdownAppPalettes.
ColorTable* SharedEightBitColorTable() {
  PaletteState& state = Palettes();
  if (state.sharedEightBit == nullptr) {
    state.sharedEightBit = NewCubeColorTable(6, true);
    InitDeviceColorTable(state.sharedEightBit, 2);
  }
  return state.sharedEightBit;
}

std::variant<std::monostate, HPALETTE, PortPixelRecord*> GetEightBitPalettePortPixels(
    PortPixelRecord* record) {
  if (DisplayDepth() != 8) return std::monostate{};
  if (AppPalette() == DefaultAppPalette()) return DefaultAppPalette();
  // The record only borrows this table; the state still frees it.
  record->colorTable = SharedEightBitColorTable();
  return record;
}

// Answers a brush the caller must delete, or null without colours. Above 8 bits it is a solid
// brush of the first colour. Otherwise the header and pixels are built once, from the first record
// given, and later calls rewrite only the colour slots.
HBRUSH BuildColorPatternBrush(const PortPixelRecord* record, int16_t) {
  const ColorTable* table = record != nullptr ? record->colorTable : nullptr;
  if (table == nullptr || table->entries.empty()) return nullptr;
  if (DisplayDepth() > 8) {
    const ColorSpec& e = table->entries.front();
    return CreateSolidBrush(RGB(BYTE(e.red >> 8), BYTE(e.green >> 8), BYTE(e.blue >> 8)));
  }
  constexpr size_t kSlots = 4, kHeader = sizeof(BITMAPINFOHEADER), kBits = 32;
  std::vector<uint8_t>& dib = Palettes().patternDib;
  if (dib.empty()) {
    // 40 header bytes, 4 two-byte colour slots and 8 rows of 4 bytes (8 pixels of 4 bits) make 80
    // bytes.
    dib.assign(kHeader + kSlots * 2 + kBits, 0);
    BITMAPINFOHEADER header{};
    if (table->deviceInfo) header = table->deviceInfo->header;
    header.biSize = kHeader;
    header.biWidth = 8;
    header.biHeight = 8;
    header.biPlanes = 1;
    header.biBitCount = 4;
    header.biCompression = BI_RGB;
    header.biSizeImage = kBits;
    header.biClrUsed = kSlots;  // the four colour slots written below
    std::memcpy(dib.data(), &header, kHeader);
    const auto* base = static_cast<const uint8_t*>(record->baseAddress);
    const size_t rowBytes = record->rowBytes & kRowBytesMask;
    // Two source rows are repeated: even rows copy the first, odd rows the second.
    for (size_t row = 0; row < 8 && base != nullptr && rowBytes >= 4; ++row)
      std::memcpy(&dib[kHeader + kSlots * 2 + row * 4], base + (row % 2) * rowBytes, 4);
  }
  // With DIB_PAL_COLORS the slots hold palette indices, low byte first. Value 2 lands at bytes 44
  // and 45; values of 4 and up have no slot.
  for (const ColorSpec& e : table->entries) {
    if (e.value >= kSlots) continue;
    const uint16_t slot = SlotFor(e);
    dib[kHeader + e.value * 2] = uint8_t(slot);
    dib[kHeader + e.value * 2 + 1] = uint8_t(slot >> 8);
  }
  return CreateDIBPatternBrushPt(dib.data(), DIB_PAL_COLORS);
}

// Fills the region's bounding box, whatever the region's shape.
void FillRegionBoxWithColorPattern(const PortRegion* region, const PortPixelRecord* record,
                                   int16_t depth) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels->dc == nullptr || region == nullptr) return;
  HBRUSH brush = BuildColorPatternBrush(record, depth);
  if (brush == nullptr) return;
  const RECT box{region->box.left, region->box.top, region->box.right, region->box.bottom};
  FillRect(port->pixels->dc, &box, brush);
  DeleteObject(brush);
}

bool VideoIsPaletteDevice() { return DisplayDepth() == 8; }

// Writes 256 reds, then greens, then blues. Multiplying by 257 widens a byte to the full range:
// 255 becomes 65535 and 128 becomes 0x8080. Entries the system does not supply are 0.
void VideoGetSystemPalette(void*, uint16_t planes[768]) {
  std::array<PALETTEENTRY, 256> entries{};
  HWND desktop = Desktop();
  HDC dc = GetDC(desktop);
  const UINT n = GetSystemPaletteEntries(dc, 0, 256, entries.data());
  ReleaseDC(desktop, dc);
  for (UINT i = 0; i < 256; ++i) {
    const bool got = i < n;
    planes[i] = got ? uint16_t(entries[i].peRed * 257) : 0;
    planes[256 + i] = got ? uint16_t(entries[i].peGreen * 257) : 0;
    planes[512 + i] = got ? uint16_t(entries[i].peBlue * 257) : 0;
  }
}

void VideoSetSystemPalette(void*, const uint16_t planes[768]) {
  std::vector<PALETTEENTRY> entries(256);
  for (size_t i = 0; i < 256; ++i)
    entries[i] = {BYTE(planes[i] >> 8), BYTE(planes[256 + i] >> 8), BYTE(planes[512 + i] >> 8), 0};
  // The static colours replace whatever the caller gave for slots 0 to 9 and 246 to 255.
  for (int i = 0; i < 10; ++i) {
    entries[size_t(i)] = StaticEntry(i);
    entries[size_t(246 + i)] = StaticEntry(10 + i);
  }
  const HPALETTE palette = CreateFromEntries(entries);
  HWND desktop = Desktop();
  HDC dc = GetDC(desktop);
  SetSystemPaletteUse(dc, SYSPAL_NOSTATIC);
  SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  ReleaseDC(desktop, dc);
}
