/*
 * Holds an image either flat, with all planes in own_, or as a list of layers, where own_ keeps
 * the cached composite and the channels that belong to no layer. Channel access goes through one
 * slot numbering: layer colours first, then further channels, then the layer mask, with
 * transparency in its own slot. The target methods read and write the current layer through it,
 * the composite methods the visible result. Changes to the layers' structure or options discard
 * the cache, which is rebuilt on demand, so composite tiles must be ensured before their pixels
 * are read.
 */
#include "imagedata/document/LayeredImage.h"

#include "imagedata/document/DocumentUpdatePasses.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/SheetOptions.h"
#include "toolbox/Failure.h"

namespace {
// Shared empty references, so that the getters can answer by reference even when there is nothing
// to refer to.
const PlaneRef gNoPlane;
const SheetRef gNoSheet;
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
  // A new image has no layer list, so the planes go straight into own_. The caller's reference is
  // set last and is untouched if an earlier step fails.
  image->SetBounds(ChannelPlanesBounds(planes));
  image->SetTargetChannels(planes);
  out = image;
}

TLayeredImage::~TLayeredImage() { ReleaseAll(); }

void TLayeredImage::ReleaseAll() {
  ClearChannelPlanes(own_);
  ClearChannelPlanes(backup_);
  // The float may outlive the image through other references, so its pointer back is cleared
  // before ours is dropped.
  if (float_) float_->SetTarget(nullptr);
  float_.Clear();
  sheets_.Clear();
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

// The layer mask takes the slot right after the stored channels. With three layer channels and
// five stored ones, slots 3 and 4 are further channels and the mask is slot 5.
int16_t TLayeredImage::MaskSlotIndex() const {
  return document_ != nullptr ? document_->GetStoredChannelCount() : int16_t(kTransparencySlot - 1);
}

// Layers ------------------------------------------------------------------------

int16_t TLayeredImage::CountLayers() const { return sheets_ ? sheets_->Count() : 1; }

// Any index outside the list, and any index in a flat image, gives the empty reference, so callers
// test the result instead of the range.
const SheetRef& TLayeredImage::GetSheet(int16_t index) const {
  if (!sheets_ || index < 0 || index >= sheets_->Count()) return gNoSheet;
  return sheets_->EntryAt(index);
}

bool TLayeredImage::IsLayerVisible(int16_t index) const {
  const SheetRef& sheet = GetSheet(index);
  return !sheets_ || (sheet && sheet->visible != 0);
}

void TLayeredImage::SetLayerVisible(int16_t index, bool visible) {
  const SheetRef& sheet = GetSheet(index);
  // Leaving early when nothing changes keeps the composite, which would otherwise be thrown away
  // and built again.
  if (!sheet || (sheet->visible != 0) == visible) return;
  sheet->visible = visible ? 1 : 0;
  InvalidateComposite();
}

void TLayeredImage::GetLayerName(int16_t index, CountedString& name) const {
  name = CountedString();
  if (const SheetRef& sheet = GetSheet(index)) name = sheet->options.name;
  if (name.IsEmpty()) DefaultLayerName(index, IsBackgroundPlain(), name);
}

void TLayeredImage::GetLayerOptions(int16_t index, SheetOptions& options) const {
  if (const SheetRef& sheet = GetSheet(index)) options = sheet->options;
}

void TLayeredImage::SetLayerOptions(int16_t index, const SheetOptions& options) {
  if (const SheetRef& sheet = GetSheet(index)) {
    sheet->options = options;
    InvalidateComposite();
  }
}

uint8_t TLayeredImage::GetLayerListFlag(int16_t index) const { return sheets_ ? sheets_->GetFlag(index) : 0; }

// The composite is not discarded here, so a changed flag shows only in tiles built afterwards.
void TLayeredImage::SetLayerListFlag(int16_t index, uint8_t flag) {
  if (sheets_) sheets_->SetFlag(index, flag);
}

bool TLayeredImage::IsPlainLayer(int16_t index) const {
  if (!sheets_) return true;
  const SheetRef& sheet = GetSheet(index);
  return sheet && sheet->options.blendMode == 0 && sheet->options.opacity == 255 && !sheet->HasTransparency() &&
         !sheet->HasLayerMask();
}

// Goes through GetLayerChannelRef, so index -1 asks about the composite, as does index 0 in a flat
// image.
bool TLayeredImage::LayerHasTransparency(int16_t index) const {
  return bool(GetLayerChannelRef(index, kTransparencySlot));
}

bool TLayeredImage::LayerHasMask(int16_t index) const { return bool(GetLayerChannelRef(index, MaskSlotIndex())); }

bool TLayeredImage::IsLayerMaskDisabled(int16_t index) const {
  const SheetRef& sheet = GetSheet(index);
  return sheet && sheet->maskDisabled != 0;
}

// Protected transparency counts only when the caller includes it. A flat image answers false even
// if it has a transparency plane.
bool TLayeredImage::CurrentLayerHasTransparency(bool includeProtected) const {
  if (!sheets_) return false;
  const SheetRef& sheet = GetCurrentSheet();
  if (!includeProtected && sheet && sheet->protectTransparency != 0) return false;
  return LayerHasTransparency(current_);
}

bool TLayeredImage::CurrentLayerHasMask() const { return sheets_ && LayerHasMask(current_); }

// True whenever the transparency cannot be changed: a flat image, no such layer, a layer without
// transparency, or one that is protected.
bool TLayeredImage::LayerTransparencyLocked(int16_t index) const {
  if (!sheets_) return true;
  const SheetRef& sheet = GetSheet(index);
  return !sheet || !sheet->HasTransparency() || sheet->protectTransparency != 0;
}

bool TLayeredImage::CurrentLayerTransparencyLocked() const { return !sheets_ || LayerTransparencyLocked(current_); }

int32_t TLayeredImage::CurrentLayerBlendMode() const {
  const SheetRef& sheet = GetCurrentSheet();
  return sheet ? sheet->options.blendMode : 0;
}

bool TLayeredImage::CurrentLayerMaskInverted() const {
  const SheetRef& sheet = GetCurrentSheet();
  return sheet && sheet->maskInverted != 0;
}

// The mask must contain every layer channel. With three of them, a mask of channels 0 and 1 is
// refused, since a partial edit may not touch the shared transparency.
bool TLayeredImage::CanUseTransparency(ChannelMaskBits mask, bool includeProtected) const {
  const ChannelMaskBits layers = FirstChannelsMask(LayerChannelCount());
  return CurrentLayerHasTransparency(includeProtected) && (mask & layers) == layers;
}

const PlaneRef& TLayeredImage::GetUsableTransparency(ChannelMaskBits mask) const {
  return CanUseTransparency(mask, false) ? GetChannelRef(kTransparencySlot) : gNoPlane;
}

bool TLayeredImage::TargetsCompositeOnly(ChannelMaskBits mask) const {
  const SheetRef& sheet = GetCurrentSheet();
  if (!GetChannelRef(kTransparencySlot) || (sheet && sheet->protectTransparency != 0)) return false;
  const ChannelMaskBits composite = document_ != nullptr ? ChannelMask(document_->CompositeChannel()) : 0;
  return (mask & composite) == composite;
}

// With two different indices, asks whether both layers carry the same group number. With the same
// index twice, asks whether that layer shares its group with any other. Number 0 means no group.
bool TLayeredImage::IsInGroup(int16_t a, int16_t b) const {
  if (!sheets_) return false;
  const SheetRef& base = GetSheet(b);
  if (!base || base->groupNumber == 0) return false;
  if (a != b) {
    const SheetRef& other = GetSheet(a);
    return other && other->groupNumber == base->groupNumber;
  }
  for (int16_t i = 0; i < sheets_->Count(); ++i)
    if (i != b && sheets_->EntryAt(i) && sheets_->EntryAt(i)->groupNumber == base->groupNumber) return true;
  return false;
}

bool TLayeredImage::MaskAffectsComposite(ChannelMaskBits mask) const {
  if (!sheets_) return false;
  const ChannelMaskBits composite = document_ != nullptr ? ChannelMask(document_->CompositeChannel()) : 0;
  return (mask & composite) != 0 || ChannelInMask(kTransparencySlot, mask) || ChannelInMask(MaskSlotIndex(), mask);
}

void TLayeredImage::WhitenLayerTransparentAreas(int16_t index) {
  if (const SheetRef& sheet = GetSheet(index)) sheet->WhitenTransparentAreas();
}

void TLayeredImage::AssignLayerTilePages(int16_t index) {
  if (const SheetRef& sheet = GetSheet(index)) sheet->AssignAllTilePages();
}

void TLayeredImage::InsertLayer(int16_t index, const SheetRef& layer, uint8_t groupFlag) {
  if (sheets_) {
    sheets_->Insert(index, layer, groupFlag);
  } else {
    // The first layer turns a flat image into a layered one, so the index is ignored and the layer
    // becomes entry 0. The composite gets a transparency plane if it has none. On failure the list
    // is dropped and the image is flat again.
    FailureFrame frame;
    if (!frame.Try([&] {
          layerChannelCount_ = document_ != nullptr ? LayerChannelCountOf(*document_) : 1;
          NewSheetListRef(sheets_, 1);
          current_ = 0;
          if (!own_[kTransparencySlot]) own_[kTransparencySlot] = NewTiledPlane(bounds_, 8);
          sheets_->SetEntry(0, layer, groupFlag);
        })) {
      sheets_.Clear();
    }
    frame.Pop();
  }
  // Forces the discard. The planes in own_ may still hold the pixels of the flat image, which
  // would pass for finished composite tiles.
  compositeHasTiles_ = true;
  InvalidateComposite();
}

void TLayeredImage::SetCurrentLayer(int16_t index, bool keepOnly) {
  if (keepOnly || !sheets_) {
    current_ = index;
    return;
  }
  // Exchanges the list with itself, so only the current index changes, but the pages and the views
  // are still brought up to date. Choosing another layer does not alter the picture, so the
  // composite stays.
  SheetListRef list = sheets_;
  ExchangeLayerList(list, index, false);
}

// List, current index and planes trade places with the arguments, which then hold the old state.
// Calling again with them undoes the exchange.
void TLayeredImage::ExchangeLayerStructure(SheetListRef& list, int16_t& current, ChannelPlanes& planes, bool refresh) {
  // Both sheets are held by value, because the lists they come from are swapped below.
  const SheetRef old = sheets_ && current_ >= 0 ? GetSheet(current_) : SheetRef();
  const SheetRef incoming = list && current >= 0 && current < list->Count() ? list->EntryAt(current) : SheetRef();
  if (incoming.Get() != old.Get()) {
    if (old) old->WhitenTransparentAreas();
    FailureFrame frame;
    // Done before the swaps, so a failure finds the old structure still in place and only the old
    // layer's pages have to be assigned again.
    if (!frame.Try([&] {
          if (incoming) incoming->AssignAllTilePages();
          AssignChannelPages(planes);
        })) {
      if (old) old->AssignAllTilePages();
    }
    frame.Pop();
  } else if (incoming) {
    incoming->AssignAllTilePages();
  }
  std::swap(sheets_, list);
  std::swap(current_, current);
  SwapChannelPlanes(own_, planes);
  // Has to follow the swap and come before the discard, which goes by this count.
  if (sheets_ && document_ != nullptr) layerChannelCount_ = LayerChannelCountOf(*document_);
  if (refresh) {
    compositeHasTiles_ = true;
    InvalidateComposite();
  }
  // Views are updated only when the document is showing this image, and only if the display
  // service has been installed.
  if (document_ != nullptr && document_->GetLayeredImage() == this) {
    const ImageViewServices& services = GetImageViewServices();
    if (services.updateDisplay) document_->EachView([&](TView* view) { services.updateDisplay(view, true); });
  }
}

void TLayeredImage::ExchangeLayerList(SheetListRef& list, int16_t& current, bool refresh) {
  // These are the image's own planes, so the swap inside leaves own_ unchanged and only list and
  // index are exchanged.
  ChannelPlanes planes = own_;
  ExchangeLayerStructure(list, current, planes, refresh);
}

// Channels ------------------------------------------------------------------------

const PlaneRef& TLayeredImage::GetLayerChannelRef(int16_t layer, int16_t channel) const {
  // Layer -1 stands for the composite, and so does layer 0 of a flat image. For a real layer, the
  // further channels give nothing because they belong to the image.
  if (layer == -1 || (layer == 0 && !sheets_)) return GetCompositeChannelRef(channel);
  if (!sheets_) return gNoPlane;
  const SheetRef& sheet = GetSheet(layer);
  if (!sheet) return gNoPlane;
  if (channel == kTransparencySlot) return sheet->GetTransparencyRef(kLivePlanes);
  if (channel >= 0 && channel < layerChannelCount_) return sheet->GetColorRef(channel, kLivePlanes);
  if (channel == MaskSlotIndex()) return sheet->GetLayerMaskRef(kLivePlanes);
  return gNoPlane;
}

const PlaneRef& TLayeredImage::GetLayerMaskRefAt(int16_t index) const {
  const SheetRef& sheet = GetSheet(index);
  return sheet ? sheet->GetLayerMaskRef(kLivePlanes) : gNoPlane;
}

const PlaneRef& TLayeredImage::GetCurrentLayerMaskRef() const { return GetLayerMaskRefAt(GetCurrentLayerIndex()); }

const PlaneRef& TLayeredImage::GetChannelRef(int16_t channel) const {
  if (channel < 0 || channel >= kChannelSlotCount) return gNoPlane;
  // Channels between the layer colours and the mask slot are shared by all layers and come from
  // own_. The others come from the current layer.
  if (!sheets_ || (channel >= layerChannelCount_ && channel < MaskSlotIndex())) return own_[channel];
  return GetLayerChannelRef(current_, channel);
}

void TLayeredImage::SetChannelRef(int16_t channel, const PlaneRef& plane) {
  if (channel < 0 || channel >= kChannelSlotCount) return;
  const SheetRef& sheet = GetCurrentSheet();
  if (sheets_ && sheet) {
    if (channel == kTransparencySlot) return sheet->SetTransparencyRef(plane);
    if (channel < layerChannelCount_) return sheet->SetChannelRef(channel, plane);
    if (channel == MaskSlotIndex()) return sheet->SetLayerMaskRef(plane);
  }
  own_[channel] = plane;
}

void TLayeredImage::SwapChannelRef(int16_t channel, PlaneRef& plane) {
  // Has to be a copy: GetChannelRef answers a reference to the very slot that the next line
  // overwrites.
  PlaneRef old = GetChannelRef(channel);
  SetChannelRef(channel, plane);
  plane = old;
}

void TLayeredImage::GetTargetChannels(ChannelPlanes& planes) const {
  if (!sheets_) {
    planes = own_;
    return;
  }
  for (int16_t i = 0; i < kChannelSlotCount; ++i) planes[i] = GetChannelRef(i);
}

void TLayeredImage::SetTargetChannels(const ChannelPlanes& planes) {
  if (!sheets_) {
    own_ = planes;
    return;
  }
  // Empty entries are written as well, so a slot missing from the given planes is cleared in the
  // target.
  for (int16_t i = 0; i < kChannelSlotCount; ++i) SetChannelRef(i, planes[i]);
}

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

void TLayeredImage::GetAllChannels(ChannelPlanes& planes) const {
  planes = own_;
  if (sheets_) {
    // With layers, the colour and transparency slots of own_ are only the composite cache, so they
    // are left out.
    ClearChannelPlanesRange(planes, 0, layerChannelCount_);
    planes[kTransparencySlot].Clear();
  }
}

void TLayeredImage::GetLayerChannels(int16_t layer, ChannelPlanes& planes) const {
  ClearChannelPlanes(planes);
  if (layer == -1 || (layer == 0 && !sheets_)) {
    GetCompositeChannels(planes);
    return;
  }
  const SheetRef& sheet = GetSheet(layer);
  if (!sheet) return;
  sheet->GetLiveRefs(planes);
  const int16_t maskSlot = MaskSlotIndex();
  if (maskSlot >= 0 && maskSlot < kTransparencySlot) planes[maskSlot] = sheet->GetLayerMaskRef(kLivePlanes);
}

const PlaneRef& TLayeredImage::GetCompositeChannelRef(int16_t channel) const {
  if (channel < 0 || channel >= kChannelSlotCount) return gNoPlane;
  if (!sheets_) return own_[channel];
  // Callers take a missing transparency plane as opaque, which spares them the blending.
  if (channel == kTransparencySlot && !CompositeMayBeTransparent()) return gNoPlane;
  if (channel < layerChannelCount_ || channel == kTransparencySlot) {
    if (!NeedsComposite(false)) {
      // The only visible layer stands in for the composite without any copying, so these are the
      // layer's live planes.
      for (int16_t i = 0; i < sheets_->Count(); ++i) {
        const SheetRef& sheet = sheets_->EntryAt(i);
        if (sheet && sheet->visible != 0)
          return channel == kTransparencySlot ? sheet->GetTransparencyRef(kLivePlanes)
                                              : sheet->GetColorRef(channel, kLivePlanes);
      }
    }
    // The cache plane may still lack tiles. EnsureCompositeRect or one of its relatives has to run
    // before the pixels are read.
    return own_[channel];
  }
  if (channel == MaskSlotIndex()) return GetCurrentLayerMaskRef();
  return own_[channel];
}

void TLayeredImage::GetCompositeChannels(ChannelPlanes& planes) const {
  for (int16_t i = 0; i < kChannelSlotCount; ++i) planes[i] = GetCompositeChannelRef(i);
}

void TLayeredImage::InsertChannel(int16_t index, const PlaneRef& plane) {
  InsertChannelPlane(own_, index, plane);
  // The backup gets an empty slot at the same index, so that both sets keep the same numbering.
  InsertChannelPlane(backup_, index, PlaneRef());
}

void TLayeredImage::RemoveChannel(int16_t index) {
  RemoveChannelPlane(own_, index);
  RemoveChannelPlane(backup_, index);
}

// Adds up mask, transparency and up to four colour planes of each layer. Planes that are absent
// add nothing, and a flat image gives 0.
int64_t TLayeredImage::LayerPlanesDataBytes() const {
  if (!sheets_) return 0;
  int64_t total = 0;
  auto add = [&](const PlaneRef& plane) {
    if (plane) total += plane->DataBytes();
  };
  for (int16_t i = 0; i < sheets_->Count(); ++i) {
    const SheetRef& sheet = sheets_->EntryAt(i);
    if (!sheet) continue;
    add(sheet->GetLayerMaskRef(kSavedIfAny));
    add(sheet->GetTransparencyRef(kSavedIfAny));
    for (int16_t n = 0; n < 4; ++n) add(sheet->GetColorRef(n, kSavedIfAny));
  }
  return total;
}
