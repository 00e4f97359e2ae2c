/*
 * Fills port regions with a colour the device may be unable to show directly. FillRectWithColor
 * takes the depth from the device and picks a route: below four bits the colour's luminance
 * becomes an 8x8 dither pattern, otherwise a shared four-bit tile is recoloured and painted. The
 * tile is built on first use and its colour table is rewritten for each such fill, so it holds the
 * colours of the latest one. The dimming pair at the end works through the fore colour of the
 * current port.
 */
#include "toolbox/DitherFill.h"

#include <algorithm>
#include <array>
#include <vector>

#include "toolbox/PaletteRecord.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/StandardColorTables.h"

namespace {

// Each value from 0 to 63 occurs once, which spaces the thresholds evenly.
constexpr uint8_t kMatrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

struct ColorTile {
  PortPixelRecord record;
  std::vector<uint8_t> pixels;
  ColorTable* table = nullptr;
  bool made = false;
};

ColorTile& Tile() {
  static ColorTile tile;
  if (!tile.made) {
    tile.made = true;
    tile.pixels.resize(64 * 32);
    // Each byte holds two pixels: even rows repeat indices 1, 0 and odd rows 2, 3, so every 2x2
    // square shows all four table entries.
    for (int y = 0; y < 64; ++y)
      std::fill_n(tile.pixels.begin() + y * 32, 32, uint8_t(y % 2 == 0 ? 0x10 : 0x23));
    tile.table = new ColorTable{};
    tile.table->countField = 3;
    tile.table->entries = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
    InitDeviceColorTable(tile.table, 1);
    // The record points into the vector's storage, so pixels must not be resized after this.
    tile.record.baseAddress = tile.pixels.data();
    tile.record.rowBytes = 32 | kPixelRecordFlag;
    tile.record.bounds = {0, 0, 64, 64};
    tile.record.pixelSize = 4;
    tile.record.componentCount = 1;
    tile.record.componentSize = 4;
    tile.record.colorTable = tile.table;
  }
  return tile;
}

}  // namespace

// The masks wrap any row or column into the matrix; bits may be at most 6. Row 1, column 2 holds
// 56, which gives 14 for 4 bits.
int16_t DitherThresholdAt(int row, int column, int bits) { return int16_t(kMatrix[row & 7][column & 7] >> (6 - bits)); }

// Results run from 3 (matrix value 0) to 251 (matrix value 63).
uint8_t DitherThreshold(int row, int column) { return uint8_t((kMatrix[row & 7][column & 7] + 1) * 255 / 65); }

void MakeDitherPattern(const Rgb48Color& color, PortPattern& pattern) {
  // Luminance 0 sets all 64 bits, 128 sets the 32 cells whose matrix value is below 32, and 252 or
  // more sets none.
  const int l = LuminanceOf(uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8));
  for (int i = 0; i < 8; ++i) {
    uint8_t byte = 0;
    for (int j = 0; j < 8; ++j)
      if (l + DitherThreshold(i, j) < 255) byte = uint8_t(byte | (0x80 >> j));
    pattern[size_t(i)] = byte;
  }
}

// Error diffusion over four entries: what one choice misses is carried into the next, so the four
// together approximate the colour. If a channel wants 32768 and the palette offers just 0 and
// 65535, two entries come out bright and two dark.
void ComputeTileColors(const Rgb48Color& color, ColorTable* table, int16_t depth) {
  int32_t sum[3] = {0, 0, 0};
  const int32_t wanted[3] = {color.red, color.green, color.blue};
  for (int i = 0; i < 4; ++i) {
    Rgb48Color clamped;
    uint16_t* c[3] = {&clamped.red, &clamped.green, &clamped.blue};
    for (int k = 0; k < 3; ++k) {
      sum[k] = std::clamp(sum[k] + wanted[k], 0, 65535);
      *c[k] = uint16_t(sum[k]);
    }
    // Above 8 bits the colour is used as it is, no error remains, and all four entries are equal.
    Rgb48Color chosen = clamped;
    if (depth <= 8) GetPaletteEntryRGB(NearestPaletteIndexOf(clamped), chosen);
    table->entries[size_t(i)] = {uint16_t(i), chosen.red, chosen.green, chosen.blue};
    sum[0] -= chosen.red;
    sum[1] -= chosen.green;
    sum[2] -= chosen.blue;
  }
  table->seed = NextColorTableSeed();
}

void FillRectWithColor(const PortRegion* region, const Rgb48Color& color, const ScreenDevice* device) {
  const int16_t depth = device != nullptr ? device->pixels->pixelSize : 1;
  if (depth < 4) {
    PortPattern pattern;
    MakeDitherPattern(color, pattern);
    FillPortRegionWithPattern(region, pattern);
    return;
  }
  ColorTile& tile = Tile();
  ComputeTileColors(color, tile.table, depth);
  FillRegionBoxWithColorPattern(region, &tile.record, depth);
}

// Paints at once through a temporary region; the result is null and carries nothing.
void* MakeColorPatternRegion(const ShortRect& rect, const Rgb48Color& color, const ScreenDevice* device) {
  PortRegion* region = NewPortRegionOrFail();
  SetPortRegionToRect(region, rect);
  FillRectWithColor(region, color, device);
  DisposePortRegion(region);
  return nullptr;
}

void MakeColorPatternForView(const ShortRect& rect, const Rgb48Color& color, const TView* view) {
  // The device record of the drawing layer under the view; the fixed
  // description of the screen names none, and then the one display device
  // is the one the view lies on.
  const ScreenDeviceRef handle = GetViewColorTableHandle(view);
  const auto* device = handle != nullptr ? static_cast<const ScreenDevice*>(handle) : GetMainScreenDevice();
  MakeColorPatternRegion(rect, color, device);
}

PortPixelRecord* ColorTileRecord() { return &Tile().record; }

// Frees the GDI objects of the record but keeps pixels and colour table, so the tile stays usable.
void ReleaseColorTile() {
  ColorTile& tile = Tile();
  ReleasePortPixelsGdiObjects(&tile.record);
}

bool BeginDimmedDrawing(const ShortRect&) {
  DrawingPort* port = GetCurrentPort();
  if (!ColorDrawingAvailable() || port == nullptr || port->versionWord <= 0xBFFF) return false;
  SetPortForeRGB({0x7FFF, 0x7FFF, 0x7FFF});
  return true;
}

void EndDimmedDrawing(const ShortRect&, bool began) {
  // The earlier fore colour is not saved, so drawing continues in black.
  if (began) SetPortForeRGB({0, 0, 0});
}
