/*
 * Fills a colour bar whose chosen component, or all of them, runs from one end of the scale to the
 * other across the width. BuildRamp turns the frame width and direction into a table with one
 * value per column. The setters choose the mode, the varying band and the values of the components
 * that stay fixed. ComputePixels then sets the colour mode and combines table and fixed values
 * into four-byte pixels.
 */
#include "framework/controls/BandRamp.h"

#include <cmath>

#include "framework/controls/NumberText.h"

namespace {
// Negative, so it cannot be mistaken for a component index.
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
    // A count of 0 makes SetBandAndMode turn any band into all components.
    default: return 0;
  }
}
}  // namespace

std::vector<uint8_t> BuildRampTable(int32_t n, bool ascending) {
  std::vector<uint8_t> table(size_t(std::max(n, 0)));
  // A single column is set apart because the step below divides by n - 1. A negative width gives
  // an empty table.
  if (n == 1) table[0] = ascending ? 0 : 255;
  if (n < 2) return table;
  // Five ascending columns have a step of 63.75 and become 0, 64, 128, 191, 255, so both ends are
  // exact.
  const double step = (ascending ? 255.0 : -255.0) / double(n - 1);
  const double start = ascending ? 0 : 255;
  for (int32_t i = 0; i < n; ++i) table[size_t(i)] = uint8_t(RoundHalfAway(start + i * step));
  return table;
}

void TBandRamp::FinishBuild(TBaseDocument* document) {
  TColorCube::FinishBuild(document);
  bitmap_ = false;
  custom_ = false;
  mode_ = kRGBMode;
  ascending_ = true;
  band_ = kAllComponents;
  // Comes after ascending_ is set, since the table depends on it, just as SetFixedComponents
  // depends on mode_.
  BuildRamp();
  SetFixedComponents();
}

void TBandRamp2::FinishBuild(TBaseDocument* document) {
  TBandRamp::FinishBuild(document);
  // Must follow the base call, which sets the direction to ascending; this builds the table again
  // in reverse.
  SetAscending(false);
}

void TBandRamp::BuildRamp() {
  const LongRect f = GetFrame();
  ramp_ = BuildRampTable(int32_t(f.right - f.left), ascending_);
}

void TBandRamp::SetAscending(bool ascending) {
  ascending_ = ascending;
  BuildRamp();
  Invalidate(true);
}

// Loads the values that ComputeRamp writes for components that do not vary. They depend on the
// mode, so this runs again when the mode changes, unless custom values are in use.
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
  // Checked against the mode as adjusted above: band 3 is kept in mode 4, which has four
  // components, but means all components in mode 3.
  if (band < 0 || band >= ComponentCount(mode)) band = kAllComponents;
  band_ = band;
  if (!custom_) SetFixedComponents();
  Invalidate(redraw);
}

void TBandRamp::SetBitmapDrawing(bool flag, bool redraw) {
  bitmap_ = flag;
  Invalidate(redraw);
}

void TBandRamp::SetCustomComponents(bool flag, bool redraw) {
  custom_ = flag;
  // Leaving custom values brings back the mode's own; entering keeps the present ones until
  // SetComponents replaces them.
  if (!flag) SetFixedComponents();
  Invalidate(redraw);
}

void TBandRamp::SetComponents(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth) {
  if (!custom_) return;
  components_[0] = first;
  components_[1] = second;
  components_[2] = third;
  components_[3] = fourth;
  Invalidate(false);
}

// With all components varying, the same ramp goes into three RGB channels and shows as grey,
// whatever mode_ says. Mode 2 is also drawn as RGB, but may still vary a single band.
int16_t TBandRamp::DrawingMode() const { return band_ == kAllComponents || mode_ == 2 ? kRGBMode : mode_; }

void TBandRamp::ComputeRamp(uint8_t* buffer, int32_t width, int32_t height) const {
  const int16_t mode = DrawingMode();
  const int count = mode == 3 || mode == 6 || mode == 9 ? 3 : mode == 4 ? 4 : 1;
  // Four components fill the whole pixel; three take bytes 1 to 3 and leave byte 0 unwritten.
  const int first = mode == kCMYKMode ? 0 : 1;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = buffer + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      // Columns beyond the end of the table get 0 instead of reading past it.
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

void TBandRamp::ComputePixels(uint8_t* buffer, const ShortRect& rect) {
  // Uses the same DrawingMode as ComputeRamp, so the mode set here matches the byte layout written
  // next.
  SetColorMode(DrawingMode());
  ComputeRamp(buffer, rect.right - rect.left, rect.bottom - rect.top);
}

// The bitmap form draws in black and white.
void TBandRamp::AdjustDepth(int16_t& depth, bool& grey) {
  if (!bitmap_) return;
  depth = 1;
  grey = true;
}
