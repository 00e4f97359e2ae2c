/*
 * Builds, hands out and frees colour tables, and works out the pixel formats that go with them.
 * The eight shared tables sit in one static array, are built on the first request and stay until
 * TerminateStandardColorTables. New tables pass through planar RGB bytes, with red at 0, green at
 * 256 and blue at 512, which NewColorTableFromPlanes turns into entries. A table from the New
 * functions belongs to the caller, whereas a shared one must outlive its users, so
 * DisposeColorTable skips it. The depth functions at the end choose formats and row sizes from the
 * depth and what the display can show.
 */
#include "toolbox/StandardColorTables.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

#include "toolbox/PortColors.h"

namespace {

// Indexed by StandardTable, so the array size must match the number of its values; slots are null
// until the tables are built.
std::array<ColorTable*, 8>& Tables() {
  static std::array<ColorTable*, 8> tables{};
  return tables;
}

ColorTable* TwoEntries(Rgb48Color first, Rgb48Color second) {
  auto* table = new ColorTable{};
  // countField holds the number of entries less one, here as in NewColorTableFromPlanes.
  table->countField = 1;
  table->entries = {{0, first.red, first.green, first.blue}, {1, second.red, second.green, second.blue}};
  return table;
}

}  // namespace

void InitStandardColorTables() {
  auto& t = Tables();
  // The first slot doubles as the sign that the tables exist, which makes repeated calls cheap and
  // keeps pointers already handed out valid.
  if (t[0] != nullptr) return;
  const Rgb48Color white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  t[size_t(StandardTable::OneBit)] = TwoEntries(white, black);
  InitDeviceColorTable(t[size_t(StandardTable::OneBit)], 2);
  t[size_t(StandardTable::TintedOneBit)] = TwoEntries(white, black);
  InitDeviceColorTable(t[size_t(StandardTable::TintedOneBit)], 3);
  t[size_t(StandardTable::TwoColour)] = TwoEntries(black, {0x8000, 0x8000, 0x8000});
  t[size_t(StandardTable::TwoColour)]->seed = NextColorTableSeed();
  t[size_t(StandardTable::Greys256)] = NewRampColorTable(256, -1, false);
  t[size_t(StandardTable::Greys16)] = NewRampColorTable(16, -1, false);
  t[size_t(StandardTable::Greys4)] = NewRampColorTable(4, -1, false);
  t[size_t(StandardTable::EightBit)] = LoadStandardColorTable(8);
  t[size_t(StandardTable::EightColours)] = NewUniformCubeColorTable(2);
}

void TerminateStandardColorTables() {
  for (ColorTable*& table : Tables()) {
    DisposeColorTableAndPalette(table);
    // Clearing the slot lets a later GetStandardColorTable build the set again instead of
    // returning a freed table.
    table = nullptr;
  }
}

ColorTable* GetStandardColorTable(StandardTable which) {
  InitStandardColorTables();
  return Tables()[size_t(which)];
}

bool IsStandardColorTable(const ColorTable* table) {
  const auto& t = Tables();
  // The null test matters before the tables are built, when the search would find null in an empty
  // slot.
  return table != nullptr && std::find(t.begin(), t.end(), table) != t.end();
}

bool ColorDrawingAvailable() { return DisplayDepth() > 1; }
bool DeepColorAvailable() { return DisplayDepth() > 8; }

ColorTable* NewColorTableFromPlanes(const uint8_t planes[768], int n, int32_t seed) {
  n = std::clamp(n, 1, 256);
  auto* table = new ColorTable{};
  table->seed = seed;
  table->countField = int16_t(n - 1);
  table->entries.resize(size_t(n));
  // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 255 becomes 65535
  // and 128 becomes 32896.
  for (int i = 0; i < n; ++i)
    table->entries[size_t(i)] = {uint16_t(i), uint16_t(planes[i] * 257), uint16_t(planes[256 + i] * 257),
                                 uint16_t(planes[512 + i] * 257)};
  return table;
}

ColorTable* NewUniformCubeColorTable(int n) {
  // With 6 steps the cube has 216 colours, while 7 would need 343 and overrun the 256 places of a
  // plane. At least 2 steps keep the divisor n - 1 above zero.
  n = std::clamp(n, 2, 6);
  std::array<uint8_t, 768> planes{};
  int k = 0;
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int b = 0; b < n; ++b, ++k) {
        // Spreads the steps over 0 to 255: n = 6 gives 0, 51, 102, 153, 204 and 255. Blue changes
        // fastest, then green, then red.
        planes[size_t(k)] = uint8_t(r * 255 / (n - 1));
        planes[256 + size_t(k)] = uint8_t(g * 255 / (n - 1));
        planes[512 + size_t(k)] = uint8_t(b * 255 / (n - 1));
      }
  // The seed depends on n alone, so cubes of the same size carry the same one.
  return NewColorTableFromPlanes(planes.data(), n * n * n, 800 + n);
}

// Makes a table from 256 colours and fills all of remap, so pixels that used the input indexes can
// be translated. Input that already runs from white to a black tail keeps its order; other input
// is sorted and stripped of duplicates.
ColorTable* NewColorTableFromRGB(const uint8_t planes[768], uint8_t remap[256]) {
  const int32_t seed = ColorDrawingAvailable() ? NextColorTableSeed() : 1024;
  auto rgb = [&](int i) {
    return std::array<int, 3>{planes[i], planes[256 + i], planes[512 + i]};
  };
  auto isWhite = [&](int i) { return rgb(i) == std::array<int, 3>{255, 255, 255}; };
  auto isBlack = [&](int i) { return rgb(i) == std::array<int, 3>{0, 0, 0}; };
  // White first and black from some index on: the table is cut there.
  if (isWhite(0)) {
    int f = 0;
    while (f < 256 && !isBlack(f)) ++f;
    bool rest = f < 256;
    for (int i = f; i < 256 && rest; ++i) rest = isBlack(i);
    if (rest) {
      // With white, red and then black throughout, f is 2: the table gets 3 entries and remap
      // reads 0, 1, 2, 2 and so on.
      for (int k = 0; k < 256; ++k) remap[k] = uint8_t(std::min(k, f));
      ColorTable* table = NewColorTableFromPlanes(planes, f + 1, seed);
      return table;
    }
  }
  // Sorted by luminance, then red, green and blue, largest first; equal keys merge.
  auto key = [&](int i) {
    const auto c = rgb(i);
    return (uint32_t(LuminanceOf(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]))) << 24) |
           (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
  };
  std::array<int, 256> order;
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) > key(b); });
  std::vector<uint32_t> entries;  // keys
  std::array<int, 256> position{};
  for (int i : order) {
    // Equal keys are neighbours after the sort, so a look at the last entry is enough to find a
    // duplicate.
    if (entries.empty() || entries.back() != key(i)) entries.push_back(key(i));
    position[size_t(i)] = int(entries.size()) - 1;
  }
  auto colourOf = [](uint32_t k) { return std::array<int, 3>{int((k >> 16) & 0xFF), int((k >> 8) & 0xFF), int(k & 0xFF)}; };
  // White first and black last where the table has room for them: a full
  // table keeps every colour it was given (the palette holds white and black
  // among its fixed colours anyway).
  const uint32_t whiteKey = 0xFFFFFFFFu, blackKey = 0;
  // The size is tested anew for each addition: with 255 entries and neither white nor black among
  // them, white takes the last place and black is left out.
  if (entries.front() != whiteKey && entries.size() < 256) {
    entries.insert(entries.begin(), whiteKey);
    // Everything moved up one place, so the recorded positions must follow; black added at the end
    // moves nothing.
    for (int& p : position) ++p;
  }
  if (entries.back() != blackKey && entries.size() < 256) entries.push_back(blackKey);
  std::array<uint8_t, 768> sorted{};
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto c = colourOf(entries[i]);
    sorted[i] = uint8_t(c[0]);
    sorted[256 + i] = uint8_t(c[1]);
    sorted[512 + i] = uint8_t(c[2]);
  }
  for (int k = 0; k < 256; ++k) remap[k] = uint8_t(position[size_t(k)]);
  return NewColorTableFromPlanes(sorted.data(), int(entries.size()), seed);
}

void GetStandardPixelFormat(int16_t depth, bool grey, ColorTable*& table, int16_t& pixelType,
                            int16_t& componentCount, int16_t& componentSize, bool tinted) {
  // Depth 1 counts as grey whatever the caller passed.
  const bool colour = !grey && depth != 1;
  const StandardTable oneBit = tinted ? StandardTable::TintedOneBit : StandardTable::OneBit;
  pixelType = 0;
  componentCount = 1;
  switch (depth) {
    case 32:
    case 16:
      pixelType = 16;
      componentCount = 3;
      componentSize = depth == 32 ? 8 : 5;
      // Pixels of 16 and 32 bits hold their colour directly, yet the caller still receives a
      // table, the one-bit one.
      table = GetStandardColorTable(oneBit);
      break;
    case 8:
      componentSize = 8;
      table = GetStandardColorTable(colour ? StandardTable::EightBit : StandardTable::Greys256);
      break;
    case 4:
      componentSize = 4;
      table = GetStandardColorTable(colour ? StandardTable::EightColours : StandardTable::Greys16);
      break;
    case 2:
      componentSize = 2;
      // Four entries are grey even when colour was asked for.
      table = GetStandardColorTable(StandardTable::Greys4);
      break;
    default:
      componentSize = depth;
      table = GetStandardColorTable(oneBit);
      break;
  }
}

void DisposeColorTable(ColorTable* table) {
  if (table == nullptr || IsStandardColorTable(table)) return;
  DisposeColorTableAndPalette(table);
}

namespace {
ColorTable*& EngineDefaultTable() {
  static ColorTable* table = nullptr;
  return table;
}
}  // namespace

void SetEngineDefaultColorTable(ColorTable* table) { EngineDefaultTable() = table; }

// Spares only the table registered through SetEngineDefaultColorTable; the eight standard tables
// are not looked up here.
void ReleaseColorTable(ColorTable* table) {
  if (table == nullptr || table == EngineDefaultTable()) return;
  DisposeColorTableHandle(table);
}

// Sets the record up for one bit per pixel over the caller's buffer, which is neither allocated
// nor cleared here.
void InitPortPixelRecord(PortPixelRecord& record, const ShortRect& rect, void* buffer) {
  record.baseAddress = buffer;
  record.bounds = rect;
  record.version = record.packType = 0;
  record.packSize = 0;
  record.pixelType = 0;
  record.planeBytes = 0;
  record.reserved = 0;
  record.horizontalResolution = record.verticalResolution = 0x00480000;
  record.pixelSize = record.componentCount = record.componentSize = 1;
  record.colorTable = GetStandardColorTable(StandardTable::OneBit);
  // Rows are rounded up to whole 32-bit words: a width of 10 takes 4 bytes, a width of 33 takes 8.
  record.rowBytes = uint16_t(((rect.right - rect.left + 31) >> 3) & ~3);
  ClearPortPixelsGdiFields(&record);
}

int32_t RowBytesForDepth(int32_t width, int16_t depth) {
  int32_t bytes = ((width * depth + 31) / 8) & ~3;
  // Rows at depth 4 are rounded further, to 8 bytes: a width of 20 needs 10 bytes, becomes 12
  // above and 16 here.
  if (depth == 4) bytes = (bytes + 7) & ~7;
  return bytes;
}

// The steps build on each other: grey is settled first because it decides the limit of 8 and
// whether a deep request ends at 8 or 32. For example, depth 4 in colour with deep set becomes 32
// on a deep display, while depth 2 turns grey and becomes 8.
void ClampDrawingDepth(int16_t mode, bool deep, int16_t& depth, bool& grey) {
  if (mode == 1 || depth < 4) grey = true;
  if (!ColorDrawingAvailable()) {
    depth = 1;
    grey = true;
  }
  if (!DeepColorAvailable() || grey) depth = std::min<int16_t>(depth, 8);
  if (deep && depth != 1 && DeepColorAvailable()) depth = grey ? 8 : 32;
}
