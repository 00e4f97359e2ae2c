/*
 * Draws a view from pixels its subclass computes. FinishBuild may set up a buffer; Draw then picks
 * that or the shared row buffer, has ComputePixels fill it when the cached result no longer fits,
 * converts the four-byte pixels into display_ and copies those to the port's device context. An
 * undisturbed redraw reuses display_ as it stands, so a change in what the subclass would compute
 * has to be announced through Invalidate.
 */
#include "framework/controls/ColorCube.h"

#include <algorithm>
#include <optional>

#include "framework/objects/RowBuffer.h"
#include "platform/gdi/Gdi.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ScreenDeviceUnderView.h"

namespace {
constexpr int16_t kGreyMode = 1;
constexpr int16_t kRGBMode = 3;
constexpr int16_t kCMYKMode = 4;

// Each side is widened before the multiplication, so the product is not formed in int32_t.
size_t PixelBytes(int32_t width, int32_t height) { return size_t(width) * size_t(height) * 4; }
}  // namespace

void TColorCube::FinishBuild(TBaseDocument* document) {
  TView::FinishBuild(document);
  const LongRect f = GetFrame();
  const auto width = int32_t(f.right - f.left), height = int32_t(f.bottom - f.top);
  if (noBuffer_ || (useSharedBuffer_ && RowBufferSize() >= PixelBytes(width, height))) return;
  MakeBuffer(width, height);
}

void TColorCube::MakeBuffer(int32_t width, int32_t height) {
  buffer_.assign(PixelBytes(std::max(width, 0), std::max(height, 0)), 0);
  dirty_ = true;
}

void TColorCube::Invalidate(bool redraw) {
  dirty_ = true;
  if (redraw) InvalidateRect(GetExtent());
}

void TColorCube::AttachPixmap(const ShortRect&, int16_t, bool, bool, uint8_t*) {}

void TColorCube::AdjustDepth(int16_t&, bool&) {}

void TColorCube::ConvertForDisplay(const uint8_t* pixels, int32_t count, int16_t depth, bool grey) {
  display_.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + size_t(i) * 4;
    uint8_t red = p[1], green = p[2], blue = p[3];
    if (colorMode_ == kCMYKMode) {
      // The four inks are stored inverted, 255 meaning none. With p[0] = 200 and p[3] = 225 the
      // ink is 55 + 30 = 85 and red becomes 170; the limit of 255 stops heavy ink at black.
      red = uint8_t(255 - std::min(255, 255 - p[0] + 255 - p[3]));
      green = uint8_t(255 - std::min(255, 255 - p[1] + 255 - p[3]));
      blue = uint8_t(255 - std::min(255, 255 - p[2] + 255 - p[3]));
    } else if (colorMode_ != kRGBMode) {
      green = blue = red;
    }
    if (depth == 1) {
      red = green = blue = (red + green + blue) / 3 >= 128 ? 255 : 0;
    } else if (grey) {
      // The weights add up to 100 and the 50 rounds to nearest: pure green gives 15095 / 100 =
      // 150.
      red = green = blue = uint8_t((red * 30 + green * 59 + blue * 11 + 50) / 100);
    }
    display_[size_t(i)] = uint32_t(blue) | (uint32_t(green) << 8) | (uint32_t(red) << 16);
  }
}

void TColorCube::Draw(const LongRect&) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr) return;
  const ShortRect r = GetExtentInWindow();
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  const ScreenDepthInfo screen = GetViewColorTable(this);
  int16_t depth = screen.depth;
  bool grey = screen.grey || colorMode_ == kGreyMode;
  // Asked before the cache is compared, so a depth changed by the subclass also triggers a
  // recompute.
  AdjustDepth(depth, grey);

  const size_t bytes = PixelBytes(width, height);
  const bool sizeChanged = r.bottom - r.top != cachedRect_.bottom - cachedRect_.top ||
                           r.right - r.left != cachedRect_.right - cachedRect_.left;
  // Our own buffer follows the view's size; without one the shared row buffer
  // serves when it is free and large enough, and nothing is drawn otherwise.
  uint8_t* pixels = nullptr;
  std::optional<TRowBufferLock> shared;
  if (!buffer_.empty() || (!noBuffer_ && !useSharedBuffer_)) {
    // MakeBuffer also sets dirty_, so the new, zeroed buffer is filled below.
    if (buffer_.size() != bytes) MakeBuffer(width, height);
    pixels = buffer_.data();
  } else {
    if (IsRowBufferBusy() || RowBufferSize() < bytes) return;
    pixels = shared.emplace().Buffer();
  }
  // What the shared buffer held after the last draw cannot be relied on, so using it forces a
  // recompute.
  const bool recompute = shared.has_value() || useSharedBuffer_ || dirty_ || depth != cachedDepth_ || grey != cachedGrey_ ||
                         sizeChanged || r.top != cachedRect_.top || r.left != cachedRect_.left;
  if (recompute) {
    cachedDepth_ = depth;
    cachedGrey_ = grey;
    cachedRect_ = r;
    ComputePixels(pixels, r);
    AttachPixmap(r, depth, grey, true, pixels);
    ConvertForDisplay(pixels, width * height, depth, grey);
    dirty_ = false;
  } else {
    AttachPixmap(r, depth, grey, false, pixels);
  }
  // The lock can go before the copy because the blit reads display_, not the buffer.
  shared.reset();

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so the first row computed is the top one.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  StretchDIBits(port->pixels->dc, r.left, r.top, width, height, 0, 0, width, height, display_.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
}
