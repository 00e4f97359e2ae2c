#pragma once
// The floating selection: pixels being moved, pasted or typed, held as a
// small layered image of their own with a shape plane (which pixels exist),
// an optional layer-mask plane and blend settings, and blended live into
// its target (the current layer, or the image's own planes). The target's
// pixels under it are kept in the layered image's backup planes.
#include <array>
#include <cstdint>

#include "imagedata/BlendIfTables.h"
#include "imagedata/BlendMode.h"
#include "imagedata/document/LayeredImage.h"

struct FloatBlendSettings {
  BlendMode blendMode = 0;
  uint8_t protectTransparency = 0;
  uint8_t optionFlag = 0;
  uint8_t opacity = 255;
  // Two 16-bit halves (vertical high, horizontal low) that shift the
  // Dissolve pattern.
  int32_t dissolveOrigin = 0;
  std::array<BlendIfRange, kBlendIfSlotCount> ranges{};
  bool operator==(const FloatBlendSettings&) const = default;
};

// Mode, opacity, protect transparency and the ten ranges alike; the option
// flag and the dissolve origin do not count.
bool EqualFloatBlendSettings(const FloatBlendSettings& a, const FloatBlendSettings& b);
// Normal, opaque, both flags clear, dissolve origin from the engine's
// current one, every range full.
void ResetFloatBlendSettings(FloatBlendSettings& settings);
// The engine's dissolve origin that new floats start from.
int32_t& GlobalDissolveOrigin();
// Mode 0, opacity 255, both flags clear and all ten ranges full.
bool FloatBlendIsPlain(const FloatBlendSettings& settings);
// Whether blending changes the target's transparency.
bool BlendStateModeTest(const FloatBlendSettings& settings);

class TFloatImage : public TLayeredImage {
 public:
  TFloatImage();

  // Moves the shape plane, then the planes and rectangle (the layer-mask
  // plane stays).
  void Offset(LongPoint by) override;
  // The float's own area, then the target's area under it.
  void InvalidateCompositeRect(const LongRect& rect) override;
  void InvalidateComposite() override;

  const PlaneRef& ShapePlane() const { return shape_; }
  void SetShapePlane(const PlaneRef& plane) { shape_ = plane; }
  const PlaneRef& LayerMaskPlane() const { return layerMask_; }
  void SetLayerMaskPlane(const PlaneRef& plane) { layerMask_ = plane; }
  FloatBlendSettings& Blend() { return blend_; }
  const FloatBlendSettings& Blend() const { return blend_; }
  bool MaskInverted() const { return maskInverted_ != 0; }
  void SetMaskInverted(bool inverted) { maskInverted_ = inverted ? 1 : 0; }
  TLayeredImage* Target() const { return target_; }
  void SetTarget(TLayeredImage* target) { target_ = target; }
  int16_t ChannelMapEntry(int16_t channel) const { return channelMap_[size_t(channel)]; }
  bool UsesGreyRanges() const { return compositeGrey_ != 0; }
  bool UsesBlendIf() const { return blendIf_ != 0; }

  // Which blend-if pair each channel uses, from the document's mode and the
  // float's channels.
  void UpdateChannelMap();
  // A new float over this one's area within the shape's bounds, with copies
  // of its planes, its settings and layer mask, cut by the shape.
  void CloneWithMask(TRef<TFloatImage>& out, const PlaneRef& shape) const;
  // Blends the float into the target planes over the rectangle; t is the
  // target's transparency when the blend may change it (else empty), c the
  // number of layer colour channels.
  void BlendInto(const ChannelPlanes& target, const PlaneRef& t, int16_t c, const LongRect& rect);

 private:
  PlaneRef shape_;
  PlaneRef layerMask_;
  FloatBlendSettings blend_;
  std::array<int16_t, 25> channelMap_{};
  uint8_t compositeGrey_ = 0;
  uint8_t blendIf_ = 0;
  uint8_t maskInverted_ = 0;
  TLayeredImage* target_ = nullptr;
};
using FloatImageRef = TRef<TFloatImage>;

void NewFloatImage(FloatImageRef& out, TImageDocument* document, const LongRect& rect);
// Over the bounds of the array's first plane; the array becomes its planes.
void NewFloatFromPlanes(FloatImageRef& out, TImageDocument* document, const ChannelPlanes& planes);
// The float into the image's target channels over the rectangle ∩ the
// image's rectangle, with the target layer's usable transparency when the
// blend may change it.
void BlendFloatIntoTarget(TFloatImage& floatImage, TLayeredImage& target, const LongRect& rect);
