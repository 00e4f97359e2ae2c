#pragma once
// A document's image data: the image rectangle and the document's own 26
// channel planes. Without layers those planes are the pixels and the
// target of every edit.
#include <cstdint>

#include "framework/objects/RefCounted.h"
#include "imagedata/ChannelPlanes.h"
#include "toolbox/CountedString.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TLayeredImage;
using LayeredImageRef = TRef<TLayeredImage>;

class TLayeredImage : public TRefCounted {
 public:
  TLayeredImage() = default;
  ~TLayeredImage() override;

  void SetDocument(TImageDocument* document) { document_ = document; }
  TImageDocument* Document() const { return document_; }
  // Empties the own and backup planes; current layer 0.
  void ReleaseAll();
  // Moves the image rectangle and every own and backup plane.
  virtual void Offset(LongPoint by);
  virtual void InvalidateCompositeRect(const LongRect& rect);
  virtual void InvalidateComposite();

  const LongRect& Bounds() const { return bounds_; }
  LongRect& BoundsRef() { return bounds_; }
  void SetBounds(const LongRect& rect) { bounds_ = rect; }

  // Layers.
  bool HasNoLayers() const { return true; }
  int16_t CountLayers() const { return 1; }
  int16_t LayerChannelCount() const { return 0; }
  int16_t GetCurrentLayerIndex() const { return current_; }
  bool IsPlainLayer(int16_t) const { return true; }
  int32_t CurrentLayerBlendMode() const { return 0; }
  bool CurrentLayerHasTransparency(bool) const { return false; }
  bool CurrentLayerHasMask() const { return false; }
  bool CurrentLayerTransparencyLocked() const { return true; }
  bool CurrentLayerMaskInverted() const { return false; }
  bool CurrentLayerMaskLinked() const { return false; }
  bool CanUseTransparency(ChannelMaskBits mask, bool includeProtected) const;
  const PlaneRef& GetUsableTransparency(ChannelMaskBits mask) const;
  bool MaskAffectsComposite(ChannelMaskBits mask) const;
  void GetLayerName(int16_t index, CountedString& name) const;
  // The index of the layer-mask slot: the document's stored channel count.
  int16_t MaskSlotIndex() const;
  bool HasFloat() const { return false; }

  // Channels.
  const PlaneRef& GetLayerChannelRef(int16_t layer, int16_t channel) const;
  const PlaneRef& GetCurrentLayerMaskRef() const;
  const PlaneRef& GetChannelRef(int16_t channel) const;
  void SetChannelRef(int16_t channel, const PlaneRef& plane);
  void SwapChannelRef(int16_t channel, PlaneRef& plane);
  void GetTargetChannels(ChannelPlanes& planes) const;
  void SetTargetChannels(const ChannelPlanes& planes);
  void SwapAllChannelRefs(ChannelPlanes& planes);
  void SwapChannelRefs(ChannelPlanes& planes);
  ChannelMaskBits TargetChannelsMask() const;
  void GetFirstChannelRef(PlaneRef& plane) const;
  void GetAllChannels(ChannelPlanes& planes) const;
  const PlaneRef& GetCompositeChannelRef(int16_t channel) const;
  void GetCompositeChannels(ChannelPlanes& planes) const;
  const PlaneRef& GetCompositeTransparency() const { return GetCompositeChannelRef(kTransparencySlot); }
  void InsertChannel(int16_t index, const PlaneRef& plane);
  void RemoveChannel(int16_t index);
  void GetBackupChannels(ChannelPlanes& planes) const { planes = backup_; }
  // Data bytes of the layers' planes (saved copies where a layer has them).
  int64_t LayerPlanesDataBytes() const { return 0; }

  // Composite cache.
  bool NeedsComposite(bool) const { return false; }
  bool CompositeMayBeTransparent() const { return false; }
  void EnsureCompositeRect(const LongRect&) {}
  void EnsureComposite() {}
  void GetFlattenedChannels(ChannelPlanes& planes, const LongRect& rect, bool forceCopy);
  void GetFlattenedImage(ChannelPlanes& planes, bool forceCopy);

 private:
  LongRect bounds_;
  TImageDocument* document_ = nullptr;
  ChannelPlanes own_;
  ChannelPlanes backup_;
  int16_t current_ = 0;
};

void NewLayeredImage(LayeredImageRef& out, TImageDocument* document);
void NewLayeredImageFromPlanes(LayeredImageRef& out, TImageDocument* document, const ChannelPlanes& planes);
// The shared reference standing for a plane that does not exist.
const PlaneRef& EmptyPlaneRef();
