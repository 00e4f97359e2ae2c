/*
 * Converts HSL or HSB pixels in place by choosing the engine routine for the mode; the guarded
 * variant wraps the plain one in two scope objects.
 */
#include "color/HSxPixels.h"

#include "pixels/ConversionSuite.h"
#include "pixels/CoreSuite.h"
#include "toolbox/ProgressPolling.h"

namespace {
constexpr int16_t kHSLMode = 5;
constexpr int16_t kHSBMode = 6;

// Raises the converting state for its lifetime.
class ConvertingState {
 public:
  ConvertingState() { core::SetModeFlag::Call(1); }
  ~ConvertingState() { core::SetModeFlag::Call(0); }
  ConvertingState(const ConvertingState&) = delete;
  ConvertingState& operator=(const ConvertingState&) = delete;
};
}  // namespace

void ConvertHSxPixelsToRGBPlain(uint8_t* pixels, int32_t count, int16_t mode) {
  if (mode == kHSBMode) conv::HSBPixelsToRGB::Call(pixels, count);
  else if (mode == kHSLMode) conv::HSLPixelsToRGB::Call(pixels, count);
}

void ConvertHSxPixelsToRGB(uint8_t* pixels, int32_t count, int16_t mode) {
  if (mode != kHSBMode && mode != kHSLMode) return;
  // Scope objects end in reverse order, so the converting state is lowered before cancel checks
  // return, on an early exit too.
  TCancelBlocker noCancel;
  ConvertingState converting;
  ConvertHSxPixelsToRGBPlain(pixels, count, mode);
}
