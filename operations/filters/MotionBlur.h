#pragma once
// The motion blur: a box average along rows or columns, the image sheared
// first when the direction is oblique, so that no direction costs more than
// two shears and one box pass, whatever the distance.
#include <cstdint>

#include "operations/filters/BuiltInFilter.h"
#include "pixels/FilterSuite.h"

class TMotionBlurCommand final : public TBuiltInFilterCommand {
 public:
  // Angle in degrees (0 along the rows, positive counter-clockwise as
  // shown), distance in pixels.
  void SetMotion(int16_t angle, int16_t distance);
  int16_t DisplacementV() const { return dy_; }
  int16_t DisplacementH() const { return dx_; }
  // A preview always computes the whole image.
  void AdjustComputeArea(LongRect& area) override;
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 private:
  void Box(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, bool rows, int16_t length,
           const PlaneRef& selectionMask);
  void Sheared(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, bool alongRows,
               const PlaneRef& selectionMask);
  // The box kernels' lengths: P1 down the columns, P2 along the rows.
  FilterParameters BoxParameters() const { return {dy_, dx_, 0}; }

  int16_t angle_ = 0;
  int16_t distance_ = 0;
  int16_t dy_ = 0;
  int16_t dx_ = 0;
};

