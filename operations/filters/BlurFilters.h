#pragma once
// The Gaussian blur and the unsharp mask, which run the Gaussian convolution
// through the convolution cells of the channel-port suite.
#include <cstdint>

#include "operations/filters/BuiltInFilter.h"
#include "operations/filters/GaussianConvolution.h"

// A filter whose neighbourhood follows a deviation.
class TRadiusFilterCommand : public TBuiltInFilterCommand {
 public:
  virtual int16_t KernelRadius() = 0;
};

class TGaussianBlurCommand final : public TRadiusFilterCommand {
 public:
  void SetDeviation(Deviation deviation);
  Deviation GetDeviation() const { return deviation_; }
  int16_t KernelRadius() override;
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 private:
  Deviation deviation_ = 0;
};

class TUnsharpMaskCommand final : public TBuiltInFilterCommand {
 public:
  void SetUnsharp(Deviation deviation, int16_t amount, int16_t threshold);
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 private:
  Deviation deviation_ = 0;
  int16_t amount_ = 0;
  int16_t threshold_ = 0;
};

// A radius stored in tenths of a pixel, as a deviation.
Deviation DeviationFromTenths(int16_t tenths);

// A recompute threshold the engine may be asked for ('8RUZ' and the key),
// else 0.
int32_t EngineRecomputeThreshold(FourCharCode key);
