#pragma once
// The computed brush: an ellipse of five numbers (diameter, roundness,
// angle, hardness, spacing), rendered by the painting routines' ellipse
// tip. All tip lengths are in quarter pixels.
#include <memory>

#include "painting/BrushTip.h"

// What the ellipse tip is drawn from.
struct TipGeometry {
  int32_t longRadius = 0;   // R
  int32_t shortRadius = 0;  // r
  int16_t cosine = 0, sine = 0;  // 2.14
  uint16_t edgeWidth = 0;   // W, 0.16
};

class TComputedBrush : public TBrush {
 public:
  // Sets the six numbers and rebuilds; a failed rebuild leaves no images
  // and passes on.
  void Init(int16_t spacing, int16_t diameter, int16_t roundness, int16_t angle, int16_t hardness,
            int16_t cellSize);
  void SetCellSize(int16_t size);

  void DrawThumbnail(const LongRect& cell, bool soft) override;
  // The options dialog; a cancel fails silently and changes nothing.
  void EditOptions(CommandNumber command) override;
  TBrush* Duplicate() const override;
  bool WantsSubPixel() const override { return diameter_ <= 32; }
  int16_t GetScatterRadius() const override;
  uint8_t GetMinimumSizeFraction() const override;
  LongRect RenderDabMasks(bool soft, bool subPixel, int16_t planes, const LongRect& margin) override;
  ErrorCode Validate() override;
  void Read(TStreamReader& reader) override;
  void Write(TStreamWriter& writer) const override;
  int16_t GetKind() const override { return 1; }
  void RebuildImages() override;
  int16_t GetSize() const override { return diameter_; }
  bool SetSize(int16_t size) override;
  int16_t GetShortSize() const override;

  TipGeometry ComputeTipGeometry(bool soft) const;
  // The tip's centre in quarter pixels: the middle of a pixel for a soft
  // rendering or an odd diameter, else a pixel corner.
  int32_t TipCentre(bool soft) const { return soft || (diameter_ & 1) ? 2 : 0; }

  int16_t Diameter() const { return diameter_; }
  int16_t Roundness() const { return roundness_; }
  int16_t Angle() const { return angle_; }
  int16_t Hardness() const { return hardness_; }
  int16_t CellSize() const { return cellSize_; }
  bool ShownReduced() const { return shownReduced_; }

 private:
  int16_t diameter_ = 1;
  int16_t roundness_ = 100;
  int16_t angle_ = 0;
  int16_t hardness_ = 100;
  int16_t cellSize_ = 29;
  bool shownReduced_ = false;
};

// Half extents (vertical, horizontal) of the tip in quarter pixels.
LongPoint TipExtents(const TipGeometry& tip);
// The pixel rectangle of the tip around a centre in quarter pixels.
LongRect TipRectFromExtents(LongPoint extents, int32_t centreV, int32_t centreH);

// Spacing 25, roundness 100, angle 0, cell size 29, images built.
std::unique_ptr<TComputedBrush> NewComputedBrush(int16_t diameter, int16_t hardness);
