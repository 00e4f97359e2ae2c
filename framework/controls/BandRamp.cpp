#include "framework/controls/BandRamp.h"

#include <cmath>

#include "framework/controls/NumberText.h"
#include "platform/gdi/Gdi.h"
#include "toolbox/DrawingPort.h"

namespace {
constexpr int16_t kAllComponents = -7;
constexpr int16_t kRGBMode = 3;
constexpr int16_t kCMYKMode = 4;
constexpr int16_t kLabMode = 9;

int ComponentCount(int16_t mode) {
  switch (mode) {
    case 2:
    case 3:
    case 6:
    case 9: return 3;
    case 4: return 4;
    default: return 0;
  }
}
}  // namespace

std::vector<uint8_t> BuildRampTable(int32_t n, bool ascending) {
  std::vector<uint8_t> table(size_t(std::max(n, 0)));
  if (n == 1) table[0] = ascending ? 0 : 255;
  if (n < 2) return table;
  const double step = (ascending ? 255.0 : -255.0) / double(n - 1);
  const double start = ascending ? 0 : 255;
  for (int32_t i = 0; i < n; ++i) table[size_t(i)] = uint8_t(RoundHalfAway(start + i * step));
  return table;
}

void TBandRamp::FinishBuild(TBaseDocument* document) {
  TView::FinishBuild(document);
  bitmap_ = false;
  custom_ = false;
  mode_ = kRGBMode;
  ascending_ = true;
  band_ = kAllComponents;
  BuildRamp();
  SetFixedComponents();
}

void TBandRamp2::FinishBuild(TBaseDocument* document) {
  TBandRamp::FinishBuild(document);
  SetAscending(false);
}

void TBandRamp::BuildRamp() {
  const LongRect f = GetFrame();
  ramp_ = BuildRampTable(int32_t(f.right - f.left), ascending_);
}

void TBandRamp::SetAscending(bool ascending) {
  ascending_ = ascending;
  BuildRamp();
  InvalidateRect(GetExtent());
}

void TBandRamp::SetFixedComponents() {
  switch (mode_) {
    case kCMYKMode: components_[0] = components_[1] = components_[2] = components_[3] = 255; break;
    case 5:
    case 6:
      components_[0] = 0;
      components_[1] = components_[2] = 255;
      break;
    case kLabMode:
      components_[0] = 185;
      components_[1] = components_[2] = 128;
      break;
    default: components_[0] = components_[1] = components_[2] = 0; break;
  }
}

void TBandRamp::SetBandAndMode(int16_t mode, int16_t band, bool redraw) {
  if (mode == 0 || mode == 7 || mode == 8) {
    mode = 1;
    band = kAllComponents;
  }
  mode_ = mode;
  if (band < 0 || band >= ComponentCount(mode)) band = kAllComponents;
  band_ = band;
  if (!custom_) SetFixedComponents();
  if (redraw) InvalidateRect(GetExtent());
}

void TBandRamp::SetBitmapDrawing(bool flag, bool redraw) {
  bitmap_ = flag;
  if (redraw) InvalidateRect(GetExtent());
}

void TBandRamp::SetCustomComponents(bool flag, bool redraw) {
  custom_ = flag;
  if (!flag) SetFixedComponents();
  if (redraw) InvalidateRect(GetExtent());
}

void TBandRamp::SetComponents(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth) {
  if (!custom_) return;
  components_[0] = first;
  components_[1] = second;
  components_[2] = third;
  components_[3] = fourth;
}

void TBandRamp::ComputePixels(std::vector<uint8_t>& buffer, int32_t width, int32_t height) const {
  const int16_t mode = band_ == kAllComponents || mode_ == 2 ? kRGBMode : mode_;
  const int count = mode == 3 || mode == 6 || mode == 9 ? 3 : mode == 4 ? 4 : 1;
  const int first = mode == kCMYKMode ? 0 : 1;
  buffer.resize(size_t(width) * size_t(height) * 4);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = buffer.data() + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t ramp = x < int32_t(ramp_.size()) ? ramp_[size_t(x)] : 0;
      for (int c = 0; c < count; ++c) {
        const bool varies = band_ == kAllComponents || band_ == c;
        row[x * 4 + first + c] = varies ? ramp : components_[c];
      }
      // The neutral point of a Lab a or b band is marked by a dark line.
      if (mode_ == kLabMode && (band_ == 1 || band_ == 2) && x == width / 2) row[x * 4 + first] = 0;
    }
  }
}

void TBandRamp::Draw(const LongRect&) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr) return;
  const ShortRect r = GetExtentInWindow();
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  std::vector<uint8_t> pixels;
  ComputePixels(pixels, width, height);
  // Shown as RGB: the drawing mode's components, grey for one component and
  // black and white for the bitmap form.
  const int16_t mode = band_ == kAllComponents || mode_ == 2 ? kRGBMode : mode_;
  std::vector<uint32_t> bgr(size_t(width) * size_t(height));
  for (size_t i = 0; i < bgr.size(); ++i) {
    const uint8_t* p = &pixels[i * 4];
    uint8_t red = p[1], green = p[2], blue = p[3];
    if (mode == kCMYKMode) {
      red = uint8_t(255 - std::min(255, 255 - p[0] + 255 - p[3]));
      green = uint8_t(255 - std::min(255, 255 - p[1] + 255 - p[3]));
      blue = uint8_t(255 - std::min(255, 255 - p[2] + 255 - p[3]));
    } else if (mode != kRGBMode) {
      green = blue = red;
    }
    if (bitmap_) red = green = blue = (red + green + blue) / 3 >= 128 ? 255 : 0;
    bgr[i] = uint32_t(blue) | (uint32_t(green) << 8) | (uint32_t(red) << 16);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  StretchDIBits(port->pixels->dc, r.left, r.top, width, height, 0, 0, width, height, bgr.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
}
