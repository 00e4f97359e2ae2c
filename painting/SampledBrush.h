#pragma once
// The sampled brush: an 8-bit grey picture (0 no paint, 255 full paint)
// taken from a selection; the picture's bounds give the brush's size.
#include <memory>

#include "imagedata/TiledPlane.h"
#include "painting/BrushTip.h"

class TSampledBrush : public TBrush {
 public:
  // Spacing 25; rebuilds the images.
  void Init(const PlaneRef& sample, bool antiAliased);

  bool WantsSubPixel() const override;
  LongRect RenderDabMasks(bool soft, bool subPixel, int16_t planes, const LongRect& margin) override;
  void Read(TStreamReader& reader) override;
  void Write(TStreamWriter& writer) const override;
  int16_t GetKind() const override { return 2; }
  void RebuildImages() override;
  int16_t GetSize() const override;
  int16_t GetShortSize() const override;

  void EditOptions(CommandNumber command) override;
  const PlaneRef& Sample() const { return sample_; }
  bool AntiAliased() const { return antiAliased_; }
  // The images do not change: only small brushes paint anti-aliased.
  void SetAntiAliased(bool on) { antiAliased_ = on; }
  // At most 32 pixels each way.
  bool IsSmall() const;

 private:
  LongRect SampleRect() const;
  // Copies the sample's rows into an 8-bit buffer of the given stride.
  void CopySample(uint8_t* destination, int32_t stride, const LongRect& part) const;

  PlaneRef sample_;
  bool antiAliased_ = true;
};

// A sample of at most this many pixels each way is accepted from a record
// (the largest that Define Brush makes).
constexpr int32_t kMaxSampleSide = 1024;

std::unique_ptr<TSampledBrush> NewSampledBrush(const PlaneRef& sample);
