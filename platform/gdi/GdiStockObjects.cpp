/*
 * Makes the stock drawing objects once, on the first request, and keeps their handles in an array
 * indexed by stock number. Each goes into the handle table with the stock flag set, so a later
 * delete leaves it in place. The default palette and the bitmap for memory contexts are then
 * looked up again through their handles.
 */
#include "platform/gdi/GdiStockObjects.h"

#include <array>

#include "platform/gdi/Gdi.h"

namespace {

// One more than the highest stock number, DEFAULT_GUI_FONT at 17. Number 9 has no object, so its
// slot stays null.
constexpr int kStockCount = 18;

struct Stock {
  std::array<HGDIOBJ, kStockCount> objects{};
  // Kept apart from the array because this bitmap has no stock number.
  HGDIOBJ memoryBitmap = nullptr;
  Stock() {
    auto brush = [](UINT style, COLORREF color) {
      auto b = std::make_unique<Brush>();
      b->style = style;
      b->color = color;
      return GdiHandleTable::Add(std::move(b), true);
    };
    auto pen = [](int style, COLORREF color) {
      auto p = std::make_unique<Pen>();
      p->style = style;
      p->color = color;
      return GdiHandleTable::Add(std::move(p), true);
    };
    objects[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
    objects[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
    objects[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
    objects[NULL_BRUSH] = brush(BS_NULL, 0);
    objects[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
    objects[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
    objects[NULL_PEN] = pen(PS_NULL, 0);
    for (int id : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                   SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT})
      objects[id] = GdiHandleTable::Add(std::make_unique<StockFont>(id), true);
    auto palette = std::make_unique<Palette>();
    const auto& statics = StaticSystemColors();
    palette->entries.assign(statics.begin(), statics.end());
    objects[DEFAULT_PALETTE] = GdiHandleTable::Add(std::move(palette), true);
    memoryBitmap = GdiHandleTable::Add(std::make_unique<Bitmap>(1, 1, 1), true);
  }
};

// The local static is built by the first caller, so no other file's static initialisation can
// reach it too early.
Stock& TheStock() {
  static Stock stock;
  return stock;
}

}  // namespace

HGDIOBJ GetStockObjectHandle(int id) {
  if (id < 0 || id >= kStockCount) return nullptr;
  return TheStock().objects[size_t(id)];
}

HGDIOBJ GetStockObject(int id) { return GetStockObjectHandle(id); }

Bitmap* DefaultMemoryBitmap() {
  return static_cast<Bitmap*>(GdiHandleTable::Find(TheStock().memoryBitmap));
}

Palette* DefaultPalette() { return StockObject<Palette>(DEFAULT_PALETTE); }
