/*
 * Builds colour tables (cubes, ramps and stored ones) and derives from their entries the device
 * information that suits the current display. The builders leave an identifying seed and no device
 * information. UpdateColorTableDeviceInfo fills the slots, notes the palette counter and display
 * depth it used and sets the seed to 0; ColorTableNeedsUpdate compares those notes with the
 * present state. Code that changes entries must therefore give the table a non-zero seed again, or
 * the old slots stay in use.
 */
#include "toolbox/ColorTable.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Palette.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PortColors.h"
#include "toolbox/ResourceManager.h"

namespace {

int32_t gSeedCounter = 0;

constexpr uint8_t kCubeGreyLevels[18] = {6,   19,  31,  44,  57,  70,  83,  95,  108,
                                         121, 137, 153, 169, 185, 205, 221, 237, 253};

PALETTEENTRY StaticColor(int i) {
  // The copies kept from the display's palette, else the standard ones.
  if (HaveStaticColors()) return i < 10 ? LowStaticColors()[size_t(i)] : HighStaticColors()[size_t(i - 10)];
  return StaticSystemColors()[size_t(i)];
}

}  // namespace

int32_t NextColorTableSeed() {
  // 31 bits; never 0, which would mark the device information as current.
  gSeedCounter = ((gSeedCounter & 0x7FFFFFFF) + 1) & 0x7FFFFFFF;
  if (gSeedCounter == 0) gSeedCounter = 1;
  return gSeedCounter;
}

void SetColorTableSeedCounter(int32_t value) { gSeedCounter = value; }

// Kinds outside 1 to 3 drop the device information. Kind 3 changes the entries themselves, so a
// second call with it tints them again.
void InitDeviceColorTable(ColorTable* table, int16_t kind) {
  table->deviceKind = kind;
  if (kind < 1 || kind > 3) {
    table->deviceInfo.reset();
    return;
  }
  if (kind == 3) {
    const Rgb48Color back = DefaultBackColor();
    for (ColorSpec& e : table->entries) {
      // The product of two high bytes fills the 16-bit component: a background byte of 128 and an
      // entry byte of 255 give 32640. The tint must precede the update below, which builds the
      // slots from the entries.
      e.red = uint16_t((back.red / 256) * (e.red >> 8));
      e.green = uint16_t((back.green / 256) * (e.green >> 8));
      e.blue = uint16_t((back.blue / 256) * (e.blue >> 8));
    }
  }
  DeviceColorInfo info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biPlanes = 1;
  info.header.biCompression = BI_RGB;
  info.slots.assign(table->entries.size() * 4 + 4, 0);
  table->deviceInfo = std::move(info);
  UpdateColorTableDeviceInfo(table);
}

void UpdateColorTableDeviceInfo(ColorTable* table) {
  if (!table->deviceInfo) {
    DeviceColorInfo info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biPlanes = 1;
    table->deviceInfo = std::move(info);
  }
  DeviceColorInfo& info = *table->deviceInfo;
  // Slots grow with the entries but do not shrink; bytes that no entry writes keep their contents.
  info.slots.resize(std::max(info.slots.size(), table->entries.size() * 4 + 4), 0);
  const size_t slotCount = info.slots.size() / 4;
  if (DisplayDepth() <= 8) {
    for (const ColorSpec& e : table->entries) {
      // The entry's value, not its position, picks the slot, so it has to be checked against the
      // room there is. When two entries share a value, the later one wins.
      if (e.value >= slotCount) continue;  // a value with no slot
      const uint8_t r = uint8_t(e.red >> 8), g = uint8_t(e.green >> 8), b = uint8_t(e.blue >> 8);
      uint16_t index;
      if (DisplayGreyMode() != 1) {
        index = LuminanceOf(r, g, b);
      } else {
        const UINT nearest = GetNearestPaletteIndex(AppPalette(), RGB(r, g, b));
        // A failed palette lookup falls back to index 0.
        index = nearest == CLR_INVALID ? 0 : uint16_t(nearest);
      }
      // Palette indices are 16-bit colour-table entries of the DIB.
      info.slots[size_t(e.value) * 2] = uint8_t(index);
      info.slots[size_t(e.value) * 2 + 1] = uint8_t(index >> 8);
    }
    info.header.biClrUsed = DWORD(table->entries.size());
    info.header.biClrImportant = DWORD(table->entries.size());
  } else {
    for (const ColorSpec& e : table->entries) {
      if (e.value >= slotCount) continue;
      uint8_t* slot = &info.slots[size_t(e.value) * 4];
      // Blue comes first, as in the RGBQUAD entries of a DIB.
      slot[0] = uint8_t(e.blue >> 8);
      slot[1] = uint8_t(e.green >> 8);
      slot[2] = uint8_t(e.red >> 8);
      slot[3] = 0;
    }
  }
  // These three assignments make ColorTableNeedsUpdate answer false until something changes.
  // Setting the seed to 0 also erases the identifying seed given by the builder.
  table->changeCount = PaletteChangeCounter();
  table->deviceDepth = DisplayDepth();
  table->seed = 0;
}

bool ColorTableNeedsUpdate(const ColorTable* table) {
  return table->seed != 0 || table->changeCount != PaletteChangeCounter() || table->deviceDepth != DisplayDepth();
}

void DisposeColorTableHandle(ColorTable* table) { delete table; }
void DisposeColorTableAndPalette(ColorTable* table) { delete table; }
void ReleaseDevicePalette(ColorTable* table) {
  if (table != nullptr) table->deviceInfo.reset();
}

ColorTable* NewCubeColorTable(int n, bool withStatics) {
  n = std::clamp(n, 1, 16);
  // A side of 6 gives 216 colours plus 18 greys, 234 in all. With statics the cube has positions
  // 10 to 245, so these 234 fit and 244 and 245 stay black; a side of 7 needs 343 and is cut off
  // at 246.
  const int cube = n * n * n + (n == 6 ? 18 : 0);
  const int count = withStatics ? 256 : cube;
  const int first = withStatics ? 10 : 0;
  const int end = withStatics ? 246 : count;  // where the cube must stop
  auto* table = new ColorTable{};
  table->seed = kCubeSeedBase + n;
  table->flags = 0;
  table->countField = int16_t(count - 1);
  table->entries.resize(size_t(count));
  for (int i = 0; i < count; ++i) table->entries[size_t(i)].value = uint16_t(i);
  // Spreads the steps evenly from 0 to 65535; with n = 6 they are 13107 apart. A side of 1 would
  // divide by zero and gives black instead.
  auto level = [n](int step) { return n > 1 ? uint16_t(step * 65535 / (n - 1)) : uint16_t(0); };
  // Blue varies fastest, then green, then red: for n = 6 a colour sits at first + 36 * j + 6 * k +
  // l.
  int position = first;
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n && position < end; ++l, ++position) {
        ColorSpec& e = table->entries[size_t(position)];
        e.red = level(j);
        e.green = level(k);
        e.blue = level(l);
      }
  if (n == 6)
    for (uint8_t grey : kCubeGreyLevels) {
      if (position >= end) break;
      ColorSpec& e = table->entries[size_t(position++)];
      e.red = e.green = e.blue = uint16_t(grey << 8);
    }
  if (withStatics)
    for (int i = 0; i < 20; ++i) {
      const PALETTEENTRY s = StaticColor(i);
      // The first ten statics go to 0 to 9 and the other ten to 246 to 255, at both ends of the
      // table.
      ColorSpec& e = table->entries[size_t(i < 10 ? i : 236 + i)];
      e.red = uint16_t(s.peRed << 8);
      e.green = uint16_t(s.peGreen << 8);
      e.blue = uint16_t(s.peBlue << 8);
    }
  return table;
}

ColorTable* NewRampColorTable(int n, int channel, bool reversed) {
  n = std::clamp(n, 1, 256);
  auto* table = new ColorTable{};
  table->seed = channel < 0 ? kGreyRampSeedBase + n : kChannelRampSeedBase + channel;
  table->countField = int16_t(n - 1);
  table->entries.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    const int level = n > 1 ? i * 255 / (n - 1) : 0;
    // Three entries get levels 0, 127 and 255, which become 0, 32639 and 65535. A single entry is
    // black, or white when reversed.
    const uint16_t c = uint16_t((reversed ? 255 - level : level) * 257);
    ColorSpec& e = table->entries[size_t(i)];
    e.value = uint16_t(i);
    e.red = channel < 0 || channel == 0 ? c : 0;
    e.green = channel < 0 || channel == 1 ? c : 0;
    e.blue = channel < 0 || channel == 2 ? c : 0;
  }
  return table;
}

ColorTable* LoadStandardColorTable(int16_t id) {
  ColorTable* table = nullptr;
  if (id == 2620 || id == 2800) {
    MemoryHandle resource = GetResourceByTypeAndId(FourCC("clut"), id);
    // A purged resource still has its handle but no data, so it is loaded again before use.
    if (resource != nullptr && resource->data == nullptr) resource = ReloadPurgedResource(resource);
    if (resource != nullptr && resource->data != nullptr) {
      const int32_t size = GetResourceSizeChecked(resource);
      // Each stored entry takes 6 bytes, and an incomplete last one is dropped. The upper limit
      // keeps count - 1 within the 16-bit countField.
      const int count = std::clamp(size / 6, 0, 32768);
      if (count > 0) {
        const auto* bytes = HandleData<const uint8_t>(resource);
        table = new ColorTable{};
        table->countField = int16_t(count - 1);
        table->entries.resize(size_t(count));
        // Stored components are read low byte first.
        auto word = [bytes](size_t at) { return uint16_t(bytes[at] | (bytes[at + 1] << 8)); };
        for (int i = 0; i < count; ++i)
          table->entries[size_t(i)] = {uint16_t(i), word(size_t(i) * 6), word(size_t(i) * 6 + 2),
                                       word(size_t(i) * 6 + 4)};
      }
    }
  }
  if (table == nullptr) table = NewCubeColorTable(6, false);
  // Also replaces the cube's own seed, so a fallback table carries the requested id.
  table->seed = id;
  return table;
}
