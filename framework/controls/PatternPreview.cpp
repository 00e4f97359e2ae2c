/*
 * Builds a two-colour checkerboard as a one-bit pixel pattern, and fills a view with whatever
 * pattern it has been given. A pattern passed to SetPattern belongs to the view from then on: it
 * is disposed when another one replaces it or when the view is destroyed, so the caller must not
 * dispose it.
 */
#include "framework/controls/PatternPreview.h"

#include "toolbox/ColorTable.h"
#include "toolbox/PatternPixels.h"
#include "toolbox/ShapeDrawing.h"

namespace {

constexpr int kPatternSide = 32;
constexpr int kPatternRowBytes = kPatternSide / 8;

// Times 257 widens 8 bits to 16 with both ends exact: 0 stays 0 and 255 becomes 65535. Byte 0 of
// the colour is ignored.
ColorSpec Entry(uint16_t value, const uint8_t (&colour)[4]) {
  return {value, uint16_t(colour[1] * 257), uint16_t(colour[2] * 257), uint16_t(colour[3] * 257)};
}

}  // namespace

PixelPatternRecord* NewCheckerPattern(int16_t gridSize, const uint8_t (&first)[4], const uint8_t (&second)[4]) {
  if (gridSize != 4 && gridSize != 8 && gridSize != 16) return nullptr;
  PixelPatternRecord* pattern = NewPixelPatternRecord();
  PortPixelRecord* pixels = pattern->pixels;
  pixels->rowBytes = uint16_t(kPixelRecordFlag | kPatternRowBytes);
  pixels->bounds = {0, 0, kPatternSide, kPatternSide};
  pixels->pixelSize = 1;
  pixels->componentCount = 1;
  pixels->componentSize = 1;
  auto* table = new ColorTable{};
  table->countField = 1;
  table->entries = {Entry(0, first), Entry(1, second)};
  pixels->colorTable = table;
  pattern->data.assign(size_t(kPatternSide * kPatternRowBytes), 0);
  // The data starts as zeros, so only odd cells are written. With cells of 8, pixel x = 8, y = 0
  // has the sum 1 and sets bit 0x80 of byte 1.
  for (int y = 0; y < kPatternSide; ++y)
    for (int x = 0; x < kPatternSide; ++x)
      if (((x / gridSize) + (y / gridSize)) & 1)
        pattern->data[size_t(y * kPatternRowBytes + x / 8)] |= uint8_t(0x80 >> (x % 8));
  return pattern;
}

TPatternPreview::~TPatternPreview() { DisposePixelPattern(pattern_); }

void TPatternPreview::SetPattern(PixelPatternRecord* pattern, bool redraw) {
  // Setting the pattern already shown must not dispose it, because it is stored again just below.
  if (pattern != pattern_) DisposePixelPattern(pattern_);
  pattern_ = pattern;
  if (redraw) InvalidateRect(GetExtent());
}

void TPatternPreview::Draw(const LongRect&) {
  const ShortRect rect = GetExtentInWindow();
  if (pattern_ != nullptr)
    FillRectWithPixelPattern(rect, pattern_);
  else
    PaintRectWithForeColor(rect);
}
