// Drawing a brush's image into a cell of the brush list: the 8-bit
// thumbnail through the grey table (white at 0, black at 255) or the 1-bit
// outline, centred on the cell and cut to it; the computed brush adds its
// diameter under a reduced image, or an oval with the number when it has
// no image.
#include <algorithm>
#include <string>

#include "painting/BrushTip.h"
#include "painting/ComputedBrush.h"
#include "pixels/DisplaySuite.h"
#include "toolbox/ColorTable.h"
#include "toolbox/CountedString.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/StandardColorTables.h"
#include "toolbox/TextDrawing.h"

namespace {

constexpr int16_t kNumberFont = 999;
constexpr int16_t kNumberSize = 9;

}  // namespace

ColorTable* BrushGreyTable() {
  static ColorTable* table = [] {
    uint8_t planes[768];
    for (int i = 0; i < 256; ++i) planes[i] = planes[256 + i] = planes[512 + i] = uint8_t(255 - i);
    return NewColorTableFromPlanes(planes, 256, 0);
  }();
  return table;
}

void TBrush::DrawImage(const LongRect& cell, bool soft) const {
  const BrushImage& image = soft ? thumbnail_ : outline_;
  DrawingPort* port = GetCurrentPort();
  if (image.Empty() || port == nullptr || port->pixels == nullptr) return;
  PortPixelRecord record;
  record.baseAddress = const_cast<uint8_t*>(image.pixels.data());
  record.rowBytes = uint16_t(kPixelRecordFlag | uint16_t(image.rowBytes));
  record.bounds = {0, 0, image.height, image.width};
  record.pixelSize = soft ? 8 : 1;
  record.componentSize = record.pixelSize;
  record.colorTable = soft ? BrushGreyTable() : GetStandardColorTable(StandardTable::OneBit);
  // Centred: moved by the difference of the two centres.
  const int32_t dv = (cell.top + cell.bottom) / 2 - image.height / 2;
  const int32_t dh = (cell.left + cell.right) / 2 - image.width / 2;
  const LongRect placed = LongRect{0, 0, image.height, image.width}.OffsetCopy({dv, dh});
  const LongRect shown = placed.Intersect(cell);
  if (shown.IsEmpty()) return;
  const ShortRect from = shown.OffsetBackCopy({dv, dh}).ToShortRect(), to = shown.ToShortRect();
  disp::TransferPixels::Call(&record, port->pixels, &from, &to, 0, nullptr);
}

void TBrush::DrawThumbnail(const LongRect& cell, bool soft) { DrawImage(cell, soft); }

void TComputedBrush::DrawThumbnail(const LongRect& cell, bool soft) {
  const BrushImage& image = soft ? thumbnail_ : outline_;
  const CountedString number(std::to_string(diameter_));
  SetPortFontNumber(kNumberFont);
  SetPortTextSize(kNumberSize);
  SetPortTextStyle(0);
  const int16_t width = MeasureCountedString(number);
  const int16_t centred = int16_t((cell.left + cell.right - width + 1) / 2);
  if (image.Empty()) {
    PaintOvalWithPen({int16_t(cell.top + 1), int16_t(cell.left + 1), int16_t(cell.bottom - 1), int16_t(cell.right - 1)});
    MovePenTo(centred, int16_t((cell.top + cell.bottom + 7) / 2));
    DrawCountedStringAtPen(number);
    return;
  }
  if (!shownReduced_) {
    DrawImage(cell, soft);
    return;
  }
  const int32_t h = (cell.left + cell.right) / 2 - 19 / 2;
  DrawImage({cell.top + 1, h, cell.top + 20, h + 19}, soft);
  MovePenTo(int16_t(centred - (diameter_ >= 100 && diameter_ <= 199 ? 1 : 0)), int16_t(cell.bottom - 3));
  DrawCountedStringAtPen(number);
}
