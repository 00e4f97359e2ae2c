#pragma once
// The stock objects every device context starts with.
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Palette.h"
#include "platform/gdi/Pen.h"

// Until fonts are made by the text layer, the stock fonts are placeholders
// that carry their stock number.
class StockFont : public GdiObject {
 public:
  explicit StockFont(int id) : GdiObject(GdiKind::Font), stockId(id) {}
  int stockId;
};

// The 1 x 1 monochrome bitmap of a fresh memory device context.
Bitmap* DefaultMemoryBitmap();
// The palette of the 20 static colours (DEFAULT_PALETTE).
Palette* DefaultPalette();
HGDIOBJ GetStockObjectHandle(int id);
template <class T>
T* StockObject(int id) {
  return static_cast<T*>(GdiHandleTable::Find(GetStockObjectHandle(id)));
}
