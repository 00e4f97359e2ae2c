/*
 * Runs a Gaussian blur or an unsharp mask on one channel at a time by handing its planes to a
 * convolution service. The setters store the settings and size the neighbourhood from the
 * deviation, so they belong before the compute area is worked out.
 */
#include "operations/filters/BlurFilters.h"

#include "operations/filters/ImageServices.h"
#include "pixels/CoreSuite.h"
#include "pixels/MathRoutines.h"

int32_t EngineRecomputeThreshold(FourCharCode key) {
  PropertyValue value = 0;
  if (!core::QueryEngineProperty::Call(FourCC("8RUZ"), key, &value)) return 0;
  return int32_t(value);
}

// ---- Gaussian blur ----

void TGaussianBlurCommand::SetDeviation(Deviation deviation) {
  // An unchanged deviation returns here and keeps what was computed.
  if (deviation == deviation_) return;
  ClearComputed();
  deviation_ = deviation;
  // KernelRadius reads deviation_, so the new value must be stored first.
  SetSquareNeighbourhood(KernelRadius());
}

int16_t TGaussianBlurCommand::KernelRadius() { return CallKernelSizeService(deviation_, false); }

void TGaussianBlurCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination,
                                            const LongRect& area, const PlaneRef& selectionMask, int16_t) {
  ConvolveThroughService(Source(source), Destination(destination), area, deviation_, false, selectionMask);
}

// ---- Unsharp mask ----

void TUnsharpMaskCommand::SetUnsharp(Deviation deviation, int16_t amount, int16_t threshold) {
  if (deviation == deviation_ && amount == amount_ && threshold == threshold_) return;
  ClearComputed();
  deviation_ = deviation;
  amount_ = amount;
  threshold_ = threshold;
  // Amount and threshold do not affect the neighbourhood; only the deviation does.
  SetSquareNeighbourhood(CallKernelSizeService(deviation_, false));
}

void TUnsharpMaskCommand::FilterOneChannel(const PlaneRef& source, const PlaneRef& destination,
                                           const LongRect& area, const PlaneRef& selectionMask, int16_t) {
  UnsharpThroughService(Source(source), Destination(destination), area, deviation_, false, amount_, threshold_,
                        selectionMask);
}

// For example, 15 tenths become 1.5 as a fixed-point number.
Deviation DeviationFromTenths(int16_t tenths) { return PixFixedDivide(tenths, 10); }
