#pragma once
// The brush painters' common base: it owns the brush geometry and the
// per-stroke paint values, steps along each segment at the brush spacing and
// lays each dab through the stroke applier.
#include <array>

#include "painting/Painter.h"

class TBrush;
class TBrushTool;

// The stroke steps: a stroke unit is a whole pixel, or a quarter pixel in
// sub-pixel mode.
constexpr int32_t kLongestSegment = 30000;

// The step along the major axis of a segment for a spacing, so dabs lie
// equally spaced along diagonals too: (spacing x T[i] + 8192) >> 14.
int32_t SpacingStep(int32_t spacing, int32_t major, int32_t minor);
// l x d / major, rounded to the nearest (halves away from zero).
int32_t RoundedShare(int32_t product, int32_t major);
// (sqrt(A / z^2 + e^2) + e)^2 with e = max(S - sp, 0), rounded; z < 0 is 1/-z.
int32_t FlushArea(int32_t area, int32_t dabSize, int32_t spacing, int16_t zoom);

class TStrokePainter : public TPainter {
 public:
  ~TStrokePainter() override;
  void Initialize(const PainterSetup& setup) override;

  bool HasSpacing() override;
  int32_t GetSpacing32() override;
  void PrepareStroke() override;
  int32_t UndoFlushArea() override;
  int32_t DisplayFlushArea() override;
  void LayDabInMask(const PlaneRef& coverage, const LongRect& piece) override;
  void LayDabInChannels(const ChannelPlanes& planes, const LongRect& piece) override;
  void BeginAt(LongPoint point, uint8_t pressure, bool scatter) override;
  void LineTo(LongPoint point, uint8_t pressure) override;
  uint8_t BufferValue(int16_t channel) override { return PaintValue(channel); }

  // Whether this stroke paints with soft edges: the tool's answer for the
  // document.
  virtual bool AllowsSoftPainting();
  virtual int16_t ExtraPlaneCount() { return 0; }
  virtual LongRect GetExtraMargin() { return {}; }
  // Point in stroke units.
  virtual void LayDab(LongPoint unitPoint, uint8_t pressure);
  // Hands a prepared dab's changed rectangle to the applier.
  virtual void SubmitDab(const LongRect& changed);

  TBrush* Brush() const { return brush_; }
  bool Soft() const { return soft_; }
  bool SubPixel() const { return subPixel_; }
  int32_t Spacing() const { return spacing_; }
  int16_t DabCount() const { return dabCount_; }
  uint8_t DabStrength() const { return dabStrength_; }
  uint8_t DabCoverage() const { return dabCoverage_; }
  const LongRect& DabRect() const { return dabRect_; }
  const LongRect& ChangedRect() const { return changedRect_; }
  uint8_t PaintValue(int16_t channel) const { return paintValues_[size_t(channel)]; }
  LongPoint LastPoint() const { return lastPoint_; }
  int16_t MaskPlane() const { return maskPlane_; }
  int16_t WorkPlane() const { return workPlane_; }
  int16_t FirstFreePlane() const { return firstFreePlane_; }

 protected:
  // A 1/32-pixel point in stroke units.
  LongPoint ToUnits(LongPoint point) const;
  void PrepareDab(LongPoint unitPoint, uint8_t pressure);
  // Paint values from the foreground and background values at weight w.
  void MixPaintValues(uint8_t weight);
  // The union of the mask (scaled by the strength) with a plane's piece,
  // toward the coverage value: the work plane gets the dab's share of the
  // new value and is answered as the mask that follows.
  int16_t LayUnion(int16_t mask, uint8_t strength, uint8_t coverage, uint8_t* pixels, int16_t stride,
                   const LongRect& piece);
  // The mask cell under the piece's top-left.
  LongPoint MaskOffset(const LongRect& piece) const;
  // The mask and strength the next LayDabInChannels uses.
  int16_t LayMask() const { return layMask_; }
  uint8_t LayStrength() const { return layStrength_; }
  // The stroke's step in stroke units (0: no spacing).
  void SetSpacing(int32_t spacing) { spacing_ = spacing; }

 private:
  TBrush* brush_ = nullptr;
  bool ownsDabBuffer_ = false;
  bool soft_ = false;
  bool subPixel_ = false;
  int16_t scatterRadius_ = 0;
  bool stylusSize_ = false, stylusColour_ = false, stylusOpacity_ = false, stylusStrength_ = false;
  int16_t fadeout_ = 0;
  bool strengthTool_ = false;
  uint8_t baseStrength_ = 255;
  int16_t dabCount_ = 0;
  int32_t spacing_ = 0;
  LongPoint lastPoint_;
  uint8_t lastPressure_ = 255;
  int32_t carry_ = 1;
  int32_t previousStep_ = 1;
  uint8_t minimumSize_ = 32;
  int32_t cacheScale_ = -1, cacheV_ = 0, cacheH_ = 0;
  LongRect brushRect_;  // the dab masks' rectangle, relative to the dab position
  LongRect dabRect_;
  LongRect changedRect_;
  int16_t phasePlanes_ = 1;
  int16_t maskPlane_ = 0;
  int16_t workPlane_ = -1;
  int16_t firstFreePlane_ = 1;
  uint8_t dabStrength_ = 255;
  uint8_t dabCoverage_ = 255;
  // The mask and strength LayDabInMask used, for LayDabInChannels.
  int16_t layMask_ = 0;
  uint8_t layStrength_ = 255;
  std::array<uint8_t, kChannelSlotCount> paintValues_{};
  std::array<uint8_t, kChannelSlotCount> foreground_{};
  std::array<uint8_t, kChannelSlotCount> background_{};
};
