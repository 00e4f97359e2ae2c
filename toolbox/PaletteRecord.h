#pragma once
// Palette records (the program's own palettes), GDI palettes made from them,
// the application palette on palette displays, the tracking of palette
// changes, colour pattern brushes, and the video-suite defaults handed to
// extension modules.
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/gdi/GdiTypes.h"
#include "toolbox/DrawingPort.h"

struct ColorTable;

struct PaletteRecordEntry {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
  uint16_t usage = 0;
  uint16_t tolerance = 0;
};

struct PaletteRecord {
  int16_t count = 0;
  std::vector<PaletteRecordEntry> entries;  // room for two entries more than count
};

constexpr int kSampledPaletteEntries = 236;

PaletteRecord* NewPaletteRecordFromColorTable(int count, const ColorTable* table, uint16_t usage,
                                              uint16_t tolerance);
void DisposePaletteRecord(PaletteRecord* record);
// 0: 2 entries of the 4-level grey table; 1000: the standard 8-bit table;
// 1001, 1002: 16 and 256 greys. Raises 0x8001 for other ids.
PaletteRecord* GetStandardPaletteRecordById(int16_t id);
HPALETTE NewGdiPaletteFromPaletteRecord(const PaletteRecord* record);
HPALETTE NewGdiPaletteFromColorTable(const ColorTable* table);
void SetPortPalette(DrawingPort* port, const PaletteRecord* record, int16_t ignored = 0);

HPALETTE AppPalette();
HPALETTE DefaultAppPalette();
// Made at start-up: on palette displays from the standard 8-bit table, else
// the stock default palette; then selected as the application palette.
void InitDefaultAppPalette();
// Selects the default palette again, restores the static colours and
// deletes the palettes (shut-down).
void ShutdownAppPalettes();
HPALETTE SelectAppPalette(HPALETTE palette);
void RealizeAppPalette();
void RestoreStaticSystemColors();
void NotePaletteChange(HPALETTE palette);
// Not on a palette display: nothing. With the default application palette
// selected: that palette. Otherwise the record, given the shared 8-bit table.
std::variant<std::monostate, HPALETTE, PortPixelRecord*> GetEightBitPalettePortPixels(
    PortPixelRecord* record);
ColorTable* SharedEightBitColorTable();
HBRUSH BuildColorPatternBrush(const PortPixelRecord* record, int16_t depth);
void FillRegionBoxWithColorPattern(const struct PortRegion* region, const PortPixelRecord* record,
                                   int16_t depth);

// Video suite defaults.
bool VideoIsPaletteDevice();
void VideoGetSystemPalette(void* context, uint16_t planes[768]);
void VideoSetSystemPalette(void* context, const uint16_t planes[768]);
inline void EmptyHookThreeArgs(void*, void*, void*) {}
