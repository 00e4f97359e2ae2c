#pragma once
// A bitmap: the pixels a device context draws into. Every pixel is held as a
// 32-bit value 0x00RRGGBB (in memory: blue, green, red, unused, as a 32-bit
// DIB row). A monochrome bitmap holds only black and white.
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiObject.h"

class Bitmap : public GdiObject {
 public:
  static constexpr GdiKind kKind = GdiKind::Bitmap;
  // bitsPixel is what the bitmap reports; 1 makes it monochrome.
  Bitmap(int width, int height, int bitsPixel);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPixel() const { return bitsPixel_; }
  bool IsMonochrome() const { return bitsPixel_ == 1; }
  // Bytes per row as the bitmap reports it (word-aligned rows).
  int WidthBytes() const { return ((width_ * bitsPixel_ + 15) / 16) * 2; }

  // A row to write into: it counts as touched until TakeTouchedRows.
  uint32_t* Row(int y) {
    if (y < touchedTop_) touchedTop_ = y;
    if (y >= touchedBottom_) touchedBottom_ = y + 1;
    return pixels_.data() + size_t(y) * size_t(width_);
  }
  const uint32_t* Row(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  void Fill(uint32_t value);
  // Drops everything and becomes a new bitmap of this size (the screen resizes).
  void Reset(int width, int height, int bitsPixel);

  // The band of rows handed out for writing (or filled) since the last call,
  // as {top, bottom}; top == bottom when there were none. A display looks
  // for changes only there.
  struct RowBand {
    int top, bottom;
  };
  RowBand TakeTouchedRows();

  // A colour value 0x00RRGGBB as this bitmap holds it.
  uint32_t Quantize(uint32_t rgb) const;

  // The device context the bitmap is selected into, if any.
  HDC SelectedInto() const { return selectedInto_; }
  void SetSelectedInto(HDC dc) { selectedInto_ = dc; }

 private:
  int width_;
  int height_;
  int bitsPixel_;
  std::vector<uint32_t> pixels_;
  int touchedTop_ = INT_MAX;
  int touchedBottom_ = 0;
  HDC selectedInto_ = nullptr;
};

// The largest bitmap side this platform makes.
constexpr int kMaxBitmapSide = 32767;

// Black or white for a colour drawn on a monochrome surface.
inline uint32_t MonochromeOf(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (r * 30 + g * 59 + b * 11) >= 12800 ? 0xFFFFFFu : 0u;
}
inline uint32_t PixelFromColorRef(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ColorRefFromPixel(uint32_t p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

Bitmap* BitmapFromHandle(HBITMAP bitmap);
