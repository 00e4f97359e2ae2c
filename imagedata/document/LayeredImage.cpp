#include "imagedata/document/LayeredImage.h"

#include "imagedata/document/DocumentUpdatePasses.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/SheetOptions.h"

namespace {
const PlaneRef gNoPlane;
}  // namespace

const PlaneRef& EmptyPlaneRef() { return gNoPlane; }

void NewLayeredImage(LayeredImageRef& out, TImageDocument* document) {
  LayeredImageRef image(new TLayeredImage);
  image->SetDocument(document);
  out = image;
}

void NewLayeredImageFromPlanes(LayeredImageRef& out, TImageDocument* document, const ChannelPlanes& planes) {
  LayeredImageRef image;
  NewLayeredImage(image, document);
  image->SetBounds(ChannelPlanesBounds(planes));
  image->SetTargetChannels(planes);
  out = image;
}

TLayeredImage::~TLayeredImage() { ReleaseAll(); }

void TLayeredImage::ReleaseAll() {
  ClearChannelPlanes(own_);
  ClearChannelPlanes(backup_);
  current_ = 0;
}

void TLayeredImage::Offset(LongPoint by) {
  bounds_.Offset(by);
  for (int16_t i = 0; i < kChannelSlotCount; ++i) {
    if (own_[i]) own_[i]->Offset(by);
    if (backup_[i]) backup_[i]->Offset(by);
  }
  SetRedrawPending();
}

void TLayeredImage::InvalidateCompositeRect(const LongRect&) {}
void TLayeredImage::InvalidateComposite() {}

int16_t TLayeredImage::MaskSlotIndex() const {
  return document_ != nullptr ? document_->GetStoredChannelCount() : kTransparencySlot - 1;
}

bool TLayeredImage::CanUseTransparency(ChannelMaskBits mask, bool includeProtected) const {
  const ChannelMaskBits layers = FirstChannelsMask(LayerChannelCount());
  return CurrentLayerHasTransparency(includeProtected) && (mask & layers) == layers;
}

const PlaneRef& TLayeredImage::GetUsableTransparency(ChannelMaskBits mask) const {
  return CanUseTransparency(mask, false) ? GetChannelRef(kTransparencySlot) : gNoPlane;
}

bool TLayeredImage::MaskAffectsComposite(ChannelMaskBits) const { return !HasNoLayers(); }

void TLayeredImage::GetLayerName(int16_t index, CountedString& name) const {
  name = CountedString();
  DefaultLayerName(index, IsPlainLayer(0), name);
}

const PlaneRef& TLayeredImage::GetLayerChannelRef(int16_t layer, int16_t channel) const {
  if (layer == -1 || (layer == 0 && HasNoLayers())) return GetCompositeChannelRef(channel);
  return gNoPlane;
}

const PlaneRef& TLayeredImage::GetCurrentLayerMaskRef() const { return gNoPlane; }

const PlaneRef& TLayeredImage::GetChannelRef(int16_t channel) const {
  if (channel < 0 || channel >= kChannelSlotCount) return gNoPlane;
  return own_[channel];
}

void TLayeredImage::SetChannelRef(int16_t channel, const PlaneRef& plane) {
  if (channel >= 0 && channel < kChannelSlotCount) own_[channel] = plane;
}

void TLayeredImage::SwapChannelRef(int16_t channel, PlaneRef& plane) {
  PlaneRef old = GetChannelRef(channel);
  SetChannelRef(channel, plane);
  plane = old;
}

void TLayeredImage::GetTargetChannels(ChannelPlanes& planes) const { planes = own_; }

void TLayeredImage::SetTargetChannels(const ChannelPlanes& planes) { own_ = planes; }

void TLayeredImage::SwapAllChannelRefs(ChannelPlanes& planes) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i) SwapChannelRef(i, planes[i]);
}

void TLayeredImage::SwapChannelRefs(ChannelPlanes& planes) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (planes[i]) SwapChannelRef(i, planes[i]);
}

ChannelMaskBits TLayeredImage::TargetChannelsMask() const {
  ChannelPlanes planes;
  GetTargetChannels(planes);
  return ChannelPlanesMask(planes);
}

void TLayeredImage::GetFirstChannelRef(PlaneRef& plane) const {
  plane.Clear();
  for (int16_t i = 0; i < kChannelSlotCount && !plane; ++i) plane = GetChannelRef(i);
}

void TLayeredImage::GetAllChannels(ChannelPlanes& planes) const { planes = own_; }

const PlaneRef& TLayeredImage::GetCompositeChannelRef(int16_t channel) const {
  if (channel < 0 || channel >= kChannelSlotCount) return gNoPlane;
  return own_[channel];
}

void TLayeredImage::GetCompositeChannels(ChannelPlanes& planes) const {
  for (int16_t i = 0; i < kChannelSlotCount; ++i) planes[i] = GetCompositeChannelRef(i);
}

void TLayeredImage::InsertChannel(int16_t index, const PlaneRef& plane) {
  InsertChannelPlane(own_, index, plane);
  InsertChannelPlane(backup_, index, PlaneRef());
}

void TLayeredImage::RemoveChannel(int16_t index) {
  RemoveChannelPlane(own_, index);
  RemoveChannelPlane(backup_, index);
}

void TLayeredImage::GetFlattenedChannels(ChannelPlanes& planes, const LongRect&, bool) {
  GetCompositeChannels(planes);
  if (document_ != nullptr) ClearChannelPlanesRange(planes, document_->GetStoredChannelCount(), kTransparencySlot);
}

void TLayeredImage::GetFlattenedImage(ChannelPlanes& planes, bool forceCopy) {
  GetFlattenedChannels(planes, bounds_, forceCopy);
}
