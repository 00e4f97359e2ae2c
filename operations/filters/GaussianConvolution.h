#pragma once
// The Gaussian convolution that the blur, unsharp mask and feather share.
// Small deviations (up to the filter suite's direct-kernel limit, 2.0
// pixels) run one exact kernel of integer weights; larger ones a cascade of
// box means in one two-dimensional pass, or, when the cascade reaches too far
// for the memory at hand, two one-dimensional passes through a temporary
// plane (rows then columns, or the reverse, whichever keeps the temporary
// plane smaller).
#include <cstdint>
#include <vector>

#include "operations/filters/FilterChannel.h"
#include "pixels/FilterSuite.h"
#include "toolbox/LongRect.h"

using Deviation = int32_t;  // 16.16 pixels

// What a convolution runs: the filter-suite key its parameters are set
// under, the routine that mixes the blur with the unfiltered pixels (none
// for a plain blur), and the band-engine kinds of its three methods.
class TConvolutionKernel {
 public:
  TConvolutionKernel() = default;
  TConvolutionKernel(int32_t parameterKind, bool combines, int32_t directKind, int32_t cascadeKind,
                     int32_t separableKind)
      : parameterKind_(parameterKind),
        combines_(combines),
        directKind_(directKind),
        cascadeKind_(cascadeKind),
        separableKind_(separableKind) {}
  virtual ~TConvolutionKernel() = default;

  // The filter parameters of a run at the deviation.
  virtual FilterParameters Parameters(Deviation deviation) const;
  // The combine routine over a finished piece with the run's parameters:
  // `blurred` holds the blur and becomes the result.
  void Combine(const FilterParameters& parameters, const uint8_t* unfiltered, uint8_t* blurred, int16_t rows,
               int16_t columns, int16_t unfilteredStride, int16_t blurredStride) const;

  int32_t ParameterKind() const { return parameterKind_; }
  bool Combines() const { return combines_; }
  int32_t DirectKind() const { return directKind_; }
  int32_t CascadeKind() const { return cascadeKind_; }
  int32_t SeparableKind() const { return separableKind_; }

 private:
  int32_t parameterKind_ = 14;
  bool combines_ = false;
  int32_t directKind_ = 17;
  int32_t cascadeKind_ = 20;
  int32_t separableKind_ = 23;
};

// The plain Gaussian kernel (keys 14, 17, 20, 23).
TConvolutionKernel GaussianKernel();

// The unsharp kernel (keys 16, 19, 22, 25): the blur, then the unsharp
// combine with the amount (percent) and threshold (levels).
class TUnsharpKernel final : public TConvolutionKernel {
 public:
  TUnsharpKernel(int16_t amount, int16_t threshold)
      : TConvolutionKernel(16, true, 19, 22, 25), amount_(amount), threshold_(threshold) {}
  // P1 the deviation, P2 the amount, P3 the threshold.
  FilterParameters Parameters(Deviation deviation) const override;

 private:
  int16_t amount_;
  int16_t threshold_;
};

// The integer weights of the exact kernel, summing to the filter suite's
// weight total, and the centre index (the kernel's radius).
struct GaussianWeights {
  std::vector<int32_t> weights;
  int16_t radius = 0;
};
GaussianWeights ComputeGaussianWeights(Deviation deviation, int32_t total);

// The convolution of the source channel into the destination over the area.
// The box-count flag chooses three boxes (set) or five for the cascade. A
// selection mask keeps the unfiltered pixels where it is 0.
void ConvolveWithKernel(const TConvolutionKernel& kernel, const FilterChannel& source,
                        const FilterChannel& destination, const LongRect& area, Deviation deviation, bool threeBoxes,
                        const PlaneRef& selectionMask);
void RunConvolution(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                    Deviation deviation, bool threeBoxes, const PlaneRef& selectionMask);
void RunConvolutionWithKernel(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                              Deviation deviation, bool threeBoxes, int16_t amount, int16_t threshold,
                              const PlaneRef& selectionMask);
// The radius the convolution of that deviation reaches.
int16_t KernelSize(Deviation deviation, bool threeBoxes);
