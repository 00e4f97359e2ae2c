/*
 * Turns a brightness and a contrast value into one 256-entry table and maps image planes through
 * it. The pivot is the mean level found by a histogram of the target, and it reaches the command
 * through SetSettings together with the two values. BuildTables fills the table from those
 * settings and ApplyToPlane reads it, so settings come first, then tables, then planes.
 */
#include "operations/adjustments/BrightnessContrast.h"

#include <algorithm>

#include "color/LookupTableBuilders.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/Histogram.h"

namespace {

uint8_t Clamped(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

void BuildBrightnessContrastTable(int16_t pivot, int16_t brightness, int16_t contrast, bool forDisplayRamp,
                                  uint8_t* table) {
  const int32_t p = pivot, b = brightness, c = contrast;
  if (c < 0) {
    // Less contrast: the ramp flattens around the pivot, then shifts.
    const int32_t s = c * 255 / 100 + 255;
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t sign = i >= p ? 1 : -1;
      // The division truncates toward zero, so about half the divisor is added with the sign of
      // the distance to round to nearest. With pivot 100, contrast -50 and brightness 0, s is 128
      // and level 200 gives (12800 + 127) / 255 = 50, hence 150.
      table[i] = Clamped(((i - p) * s + 127 * sign) / 255 + p + b);
    }
  } else {
    // More contrast: brightness moves the level that maps to the pivot.
    const int32_t s = 255 - c * 255 / 100;
    const int32_t n = p - b;
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t sign = i >= n ? 1 : -1;
      // Contrast 100 makes s 0, so the table becomes a step at n instead of dividing by zero. With
      // contrast 50, pivot 100 and brightness 0, s is 128 and level 150 lands 100 above the pivot,
      // at 200.
      table[i] = s == 0 ? uint8_t(i < n ? 0 : 255) : Clamped(((i - n) * 255 + (s >> 1) * sign) / s + p);
    }
  }
  if (forDisplayRamp) KeepTableContrast(table);
}

bool LightnessOnlyTarget(const TImageDocument& document, ChannelMaskBits target) {
  return document.Mode() == kModeLab && target == ModeCompositeMask(kModeLab);
}

int16_t BrightnessContrastPivot(TView* view, ChannelMaskBits target, bool lightnessOnly) {
  HistogramCounts counts = NewHistogramCounts();
  // For Lab lightness the sum is switched off, which leaves slot 0 free for the first channel;
  // otherwise slot 0 holds luminosity or the sum. The loop can therefore read slot 0 in each case.
  ComputeHistogram(view, counts, target, true, !lightnessOnly, false);
  double sum = 0, weighted = 0;
  for (int i = 0; i < 256; ++i) {
    sum += counts[size_t(i)];
    weighted += double(i) * counts[size_t(i)];
  }
  if (sum == 0) return 128;
  return int16_t(weighted / sum + 0.5);
}

void TBrightnessContrastCommand::Init(TView* view, TImageOpCommand* source) {
  TAdjustmentCommand::Init(kBrightnessContrastCommand, view, source);
  brightness_ = contrast_ = 0;
}

void TBrightnessContrastCommand::SetSettings(int16_t pivot, int16_t brightness, int16_t contrast,
                                             bool lightnessOnly) {
  if (brightness == brightness_ && contrast == contrast_) return;
  ClearComputed();
  pivot_ = pivot;
  brightness_ = brightness;
  contrast_ = contrast;
  lightnessOnly_ = lightnessOnly;
}

void TBrightnessContrastCommand::BuildTables(bool forDisplayRamp) {
  BuildBrightnessContrastTable(pivot_, brightness_, contrast_, forDisplayRamp, table_);
}

void TBrightnessContrastCommand::ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination,
                                              int16_t rows, int16_t columns, int32_t sourceRowBytes,
                                              int32_t destinationRowBytes) {
  if (lightnessOnly_ && channel != 0)
    TAdjustmentCommand::ApplyToPlane(channel, source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
  else
    MapPlaneThroughTable(table_, source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

TImageOpCommand* TBrightnessContrastCommand::NewReducedScaleCommand() {
  auto* clone = new TBrightnessContrastCommand;
  // Init sets brightness and contrast back to 0, so the clone needs its own SetSettings call
  // before it shows the current values.
  clone->Init(View(), this);
  return clone;
}
