#pragma once
// Colour tables: entries of a value and three 16-bit components, with the
// device colour information (a DIB header and one 4-byte slot per entry)
// that transfers use, and a seed that says when that information is stale.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi/GdiTypes.h"

struct ColorSpec {
  uint16_t value = 0;
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;
};

// What a transfer hands to the display for the table's pixels.
struct DeviceColorInfo {
  BITMAPINFOHEADER header{};
  // Room for one 4-byte slot per entry plus 4 spare bytes. On displays of 8
  // bits or less the slots are 16-bit palette indices (or grey levels), one
  // after another; on deeper displays 4-byte blue, green, red.
  std::vector<uint8_t> slots;
  uint16_t IndexSlot(size_t i) const { return uint16_t(slots[i * 2] | (slots[i * 2 + 1] << 8)); }
};

struct ColorTable {
  int32_t seed = 0;  // 0 while the device information matches the entries
  int16_t flags = 0;
  int16_t countField = -1;  // entry count minus 1 (the system table holds the count)
  std::optional<DeviceColorInfo> deviceInfo;
  int32_t reserved = 0;
  uint32_t changeCount = 0;
  int16_t deviceKind = 0;  // 0 none; 1-3 device information; 2 sampled to 236; 3 tinted
  int16_t deviceDepth = 0;  // display depth the device information was built for
  std::vector<ColorSpec> entries;

  int EntryCount() const { return int(entries.size()); }
};

// Identifying seeds of the builders.
constexpr int32_t kCubeSeedBase = 800;
constexpr int32_t kChannelRampSeedBase = 900;
constexpr int32_t kGreyRampSeedBase = 500;

int32_t NextColorTableSeed();
// Sets the seed counter (tests).
void SetColorTableSeedCounter(int32_t value);
void InitDeviceColorTable(ColorTable* table, int16_t kind);
void UpdateColorTableDeviceInfo(ColorTable* table);
// True when the table's device information must be rebuilt before use: the
// entries changed, the palette changed, or the display has another depth.
bool ColorTableNeedsUpdate(const ColorTable* table);
void DisposeColorTableHandle(ColorTable* table);
void DisposeColorTableAndPalette(ColorTable* table);
void ReleaseDevicePalette(ColorTable* table);
// Ids 2620 and 2800 from 'clut' resources; anything else the 6 x 6 x 6 cube.
ColorTable* LoadStandardColorTable(int16_t id);
ColorTable* NewCubeColorTable(int n, bool withStatics);
// n entries from black to white: channel 0 red, 1 green, 2 blue, negative grey.
ColorTable* NewRampColorTable(int n, int channel, bool reversed);
