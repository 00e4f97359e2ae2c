/*
 * Reads big-endian pattern bytes into a record that owns its pixels and colour table, and paints
 * rectangles with it through GDI. LoadPixelPattern fetches the resource and leaves the checking
 * and copying to PixelPatternFromBytes. FillRectWithPixelPattern packs the record into a DIB and
 * makes a brush that stays in the record for later fills, or draws whole tiles when there is no
 * brush. DisposePixelPattern frees everything. A few byte-swapping helpers and a descriptor
 * initializer stand apart from this.
 */
#include "toolbox/PatternPixels.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/user/RectPainting.h"
#include "toolbox/ColorTable.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/ResourceManager.h"

namespace {

// Consulted only when a pattern has no brush yet; a brush already made goes on being used.
bool& TilesLargePatterns() {
  static bool tiles = false;
  return tiles;
}

uint16_t Word(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Long(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// The top bit of the field is not part of the length. The record keeps the field unmasked, so size
// arithmetic has to go through here.
int RowBytes(const PortPixelRecord* r) { return r->rowBytes & 0x7FFF; }

// The packed DIB of a pattern: header, colours, rows bottom-up padded to 4.
std::vector<uint8_t> PackedDib(const PixelPatternRecord& pattern) {
  const PortPixelRecord* r = pattern.pixels;
  const ColorTable* table = r->colorTable;
  const int width = r->bounds.right - r->bounds.left, height = r->bounds.bottom - r->bounds.top;
  const int colours = table->EntryCount();
  // DIB rows end on 4-byte boundaries: 2 bytes become 4, and 5 become 8.
  const int padded = (RowBytes(r) + 3) & ~3;
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + size_t(colours) * 4 + size_t(padded) * size_t(height), 0);
  const BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, height, 1, WORD(r->pixelSize), BI_RGB, 0, 2834, 2834,
                                DWORD(colours), 0};
  std::memcpy(dib.data(), &header, sizeof header);
  uint8_t* q = dib.data() + sizeof header;
  // DIB colours are stored blue, green, red and a zero byte. They go in table order; the value
  // field of an entry is not used.
  for (const ColorSpec& e : table->entries) {
    q[0] = uint8_t(e.blue >> 8);
    q[1] = uint8_t(e.green >> 8);
    q[2] = uint8_t(e.red >> 8);
    q += 4;
  }
  // With 8 rows, source row 0 goes to DIB row 7. The padding bytes keep their initial zeros.
  for (int y = 0; y < height; ++y)
    std::memcpy(q + size_t(height - 1 - y) * size_t(padded), pattern.data.data() + size_t(y) * size_t(RowBytes(r)),
                size_t(RowBytes(r)));
  return dib;
}

}  // namespace

void SetLargePatternsAsTiles(bool tiles) { TilesLargePatterns() = tiles; }

PixelPatternRecord* NewPixelPatternRecord() {
  auto* pattern = new PixelPatternRecord{};
  pattern->pixels = new PortPixelRecord{};
  return pattern;
}

// Checks every offset and size before allocating, so a rejected pattern leaves nothing to free.
// The caller owns the result, which copies all it needs from bytes.
PixelPatternRecord* PixelPatternFromBytes(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < 10) return nullptr;
  const uint32_t mapAt = Long(bytes + 2), dataAt = Long(bytes + 6);
  constexpr size_t kMapSize = 50;
  // Comparing the offset with size first keeps the unsigned subtraction from wrapping; the data
  // and table checks below do the same. The last map field read starts at 46 and is 4 bytes long,
  // hence 50.
  if (mapAt > size || size - mapAt < kMapSize) return nullptr;
  const uint8_t* map = bytes + mapAt;
  const uint16_t rowBytes = Word(map + 4);
  const ShortRect bounds{int16_t(Word(map + 6)), int16_t(Word(map + 8)), int16_t(Word(map + 10)), int16_t(Word(map + 12))};
  const int16_t pixelSize = int16_t(Word(map + 32));
  const uint32_t tableAt = Long(map + 42);
  const int rows = bounds.bottom - bounds.top, columns = bounds.right - bounds.left;
  if (rows <= 0 || columns <= 0 || rows > 256 || (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8))
    return nullptr;
  const size_t dataBytes = size_t(rows) * size_t(rowBytes & 0x7FFF);
  // A row must hold all its pixels: 8 columns of 4 bits need 32 bits, so at least 4 row bytes.
  if ((rowBytes & 0x7FFF) * 8 < columns * pixelSize || dataAt > size || size - dataAt < dataBytes) return nullptr;
  if (tableAt > size || size - tableAt < 8) return nullptr;
  // The table stores its count less one. Adding 1 as size_t turns 0xFFFF into 65536, which the
  // limit rejects, instead of wrapping to 0.
  const size_t count = size_t(Word(bytes + tableAt + 6)) + 1;
  if (count > 256 || size - tableAt - 8 < count * 8) return nullptr;

  PixelPatternRecord* pattern = NewPixelPatternRecord();
  pattern->kind = int16_t(Word(bytes));
  PortPixelRecord* r = pattern->pixels;
  r->rowBytes = rowBytes;
  r->bounds = bounds;
  r->version = int16_t(Word(map + 14));
  r->packType = int16_t(Word(map + 16));
  r->packSize = int32_t(Long(map + 18));
  r->horizontalResolution = int32_t(Long(map + 22));
  r->verticalResolution = int32_t(Long(map + 26));
  r->pixelType = int16_t(Word(map + 30));
  r->pixelSize = pixelSize;
  r->componentCount = int16_t(Word(map + 34));
  r->componentSize = int16_t(Word(map + 36));
  r->planeBytes = int32_t(Long(map + 38));
  r->reserved = int32_t(Long(map + 46));
  auto* table = new ColorTable{};
  table->seed = int32_t(Long(bytes + tableAt));
  table->flags = int16_t(Word(bytes + tableAt + 4));
  table->countField = int16_t(count - 1);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes + tableAt + 8 + i * 8;
    table->entries.push_back({Word(e), Word(e + 2), Word(e + 4), Word(e + 6)});
  }
  r->colorTable = table;
  pattern->data.assign(bytes + dataAt, bytes + dataAt + dataBytes);
  return pattern;
}

PixelPatternRecord* LoadPixelPattern(int16_t id) {
  TSavedResourceModule saved;
  SetCurrentResourceModuleRaw(FirstResourceLibrary());
  MemoryHandle resource = GetResourceByTypeAndId(FourCC("ppat"), id);
  // A purged resource still has a handle but no data, so it is reloaded before use.
  if (resource != nullptr && resource->data == nullptr) resource = ReloadPurgedResource(resource);
  if (resource == nullptr || resource->data == nullptr) return nullptr;
  const int32_t size = GetResourceSizeChecked(resource);
  // A negative size becomes 0, which PixelPatternFromBytes refuses.
  return PixelPatternFromBytes(HandleData<const uint8_t>(resource), size_t(std::max(size, 0)));
}

// Does nothing without pixels, colours or a DC. The brush is made from the colours and pixels at
// the first fill, so a later change to them shows only after DeletePixelPatternBrush.
void FillRectWithPixelPattern(const ShortRect& rect, PixelPatternRecord* pattern) {
  if (pattern == nullptr || pattern->pixels == nullptr || pattern->data.empty() || pattern->pixels->colorTable == nullptr)
    return;
  DrawingPort* port = GetCurrentPort();
  HDC dc = port->pixels->dc;
  if (dc == nullptr) return;
  const PortPixelRecord* r = pattern->pixels;
  const int width = r->bounds.right - r->bounds.left, height = r->bounds.bottom - r->bounds.top;
  std::vector<uint8_t> dib = PackedDib(*pattern);
  if (pattern->brush == nullptr && !(TilesLargePatterns() && (width > 8 || height > 8)))
    pattern->brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
  const RECT box{rect.left, rect.top, rect.right, rect.bottom};
  if (pattern->brush != nullptr) {
    // The pattern is anchored to the port rather than to the rectangle, so neighbouring fills in
    // one port join up.
    SetBrushOrgEx(dc, -port->portRect.left, -port->portRect.top, nullptr);
    FillRect(dc, &box, pattern->brush);
    return;
  }
  // Reached when large patterns are tiled and also when the brush could not be made. Tiles start
  // at the rectangle's own corner.
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  const uint8_t* bits = dib.data() + sizeof(BITMAPINFOHEADER) + r->colorTable->entries.size() * 4;
  for (int y = rect.top; y < rect.bottom; y += height)
    for (int x = rect.left; x < rect.right; x += width)
      StretchDIBits(dc, x, y, width, height, 0, 0, width, height, bits, info, DIB_RGB_COLORS, SRCCOPY);
}

// Clearing the field lets the next fill make a new brush and makes a second call harmless.
void DeletePixelPatternBrush(PixelPatternRecord* pattern) {
  if (pattern != nullptr && pattern->brush != nullptr) {
    DeleteObject(pattern->brush);
    pattern->brush = nullptr;
  }
}

// The colour table goes before the pixel record that points to it.
void DisposePixelPattern(PixelPatternRecord* pattern) {
  if (pattern == nullptr) return;
  DeletePixelPatternBrush(pattern);
  if (pattern->pixels != nullptr) {
    DisposeColorTableHandle(pattern->pixels->colorTable);
    delete pattern->pixels;
  }
  delete pattern;
}

// Works in place; a count of zero or less changes nothing.
void ReverseBytes(void* address, int32_t count) {
  auto* p = static_cast<uint8_t*>(address);
  std::reverse(p, p + std::max(count, 0));
}

uint16_t SwapShortBytes(uint16_t value) { return uint16_t((value >> 8) | (value << 8)); }

// Each byte moves to its mirrored place: 0x12345678 gives 0x12, 0x3400, 0x560000 and 0x78000000,
// together 0x78563412.
uint32_t SwapLongBytes(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

void InitPatternRecord(PatternDescriptor& descriptor, int16_t number, uint8_t flag, int16_t kind,
                       const Rgb48Color& color) {
  // Kind 9 is given number 999, whatever number was passed.
  descriptor.number = kind == 9 ? 999 : number;
  descriptor.flag = flag;
  descriptor.kind = kind;
  descriptor.color = color;
}
