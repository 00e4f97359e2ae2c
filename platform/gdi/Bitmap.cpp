/*
 * Makes bitmaps, holds their pixels and records which band of rows may have changed. The two
 * creation functions check the size, build a Bitmap and hand its ownership to the handle table;
 * the handle they return leads back to the object through BitmapFromHandle. Writers widen the
 * touched band through Row, Fill or Reset, and TakeTouchedRows reports it and starts afresh.
 */
#include "platform/gdi/Bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"

Bitmap::Bitmap(int width, int height, int bitsPixel) : GdiObject(kKind) {
  Reset(width, height, bitsPixel);
}

void Bitmap::Reset(int width, int height, int bitsPixel) {
  width_ = std::clamp(width, 0, kMaxBitmapSide);
  height_ = std::clamp(height, 0, kMaxBitmapSide);
  bitsPixel_ = bitsPixel;
  pixels_.assign(size_t(width_) * size_t(height_), 0u);
  // The whole bitmap counts as touched, since none of the old pixels survive. The selection in
  // selectedInto_ is left as it was.
  touchedTop_ = 0;
  touchedBottom_ = height_;
}

void Bitmap::Fill(uint32_t value) {
  std::fill(pixels_.begin(), pixels_.end(), Quantize(value));
  touchedTop_ = 0;
  touchedBottom_ = height_;
}

Bitmap::RowBand Bitmap::TakeTouchedRows() {
  const RowBand band = touchedTop_ < touchedBottom_ ? RowBand{touchedTop_, std::min(touchedBottom_, height_)}
                                                    : RowBand{0, 0};
  // An empty band has its top above any row and its bottom at 0, so the next Row(5) moves both
  // ends and gives {5, 6}.
  touchedTop_ = INT_MAX;
  touchedBottom_ = 0;
  return band;
}

uint32_t Bitmap::Quantize(uint32_t rgb) const {
  // Pure green weighs 255 * 59 = 15045, over the limit of 12800, and turns white; pure red weighs
  // 7650 and turns black.
  return IsMonochrome() ? MonochromeOf(rgb) : (rgb & 0xFFFFFFu);
}

Bitmap* BitmapFromHandle(HBITMAP bitmap) { return GdiFind<Bitmap>(bitmap); }

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
  if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
  const int depth = int(planes * bitsPixel);
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return nullptr;
  auto bitmap = std::make_unique<Bitmap>(std::max(width, 1), std::max(height, 1), depth);
  if (width == 0 || height == 0) bitmap->Reset(1, 1, 1);
  if (bits != nullptr && depth == 1) {
    // Word-aligned rows, bit 7 leftmost, a set bit white.
    const auto* src = static_cast<const uint8_t*>(bits);
    // A row 10 pixels wide takes 2 bytes; its pixel 9 is in byte 1 under the mask 0x40.
    const int rowBytes = bitmap->WidthBytes();
    for (int y = 0; y < bitmap->Height(); ++y) {
      uint32_t* row = bitmap->Row(y);
      for (int x = 0; x < bitmap->Width(); ++x)
        row[x] = (src[y * rowBytes + x / 8] & (0x80 >> (x & 7))) ? 0xFFFFFFu : 0u;
    }
  } else if (bits != nullptr && depth == 32) {
    const auto* src = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < bitmap->Height(); ++y)
      std::memcpy(bitmap->Row(y), src + size_t(y) * size_t(bitmap->WidthBytes()),
                  size_t(bitmap->Width()) * 4);
    // The spare byte is cleared because held pixels are compared as whole values, for instance
    // with a background colour.
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x) bitmap->Row(y)[x] &= 0xFFFFFFu;
  }
  return static_cast<HBITMAP>(GdiHandleTable::Add(std::move(bitmap)));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  DeviceContext* context = DcFromHandle(dc);
  if (context == nullptr || width < 0 || height < 0 || width > kMaxBitmapSide ||
      height > kMaxBitmapSide)
    return nullptr;
  if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  // A memory context makes bitmaps like the one it holds; others like the display.
  const bool mono = context->DcType() == DeviceContext::Type::Memory &&
                    context->SelectedBitmap() != nullptr && context->SelectedBitmap()->IsMonochrome();
  // A 16-bit display also gets 32-bit bitmaps; just 8 bits or fewer lead to 8.
  const int depth = mono ? 1 : (VirtualScreen::BitsPixel() <= 8 ? 8 : 32);
  return static_cast<HBITMAP>(GdiHandleTable::Add(std::make_unique<Bitmap>(width, height, depth)));
}
