// The document's channels: counts and indices, plane references, channel
// records and names, inserting and deleting channels, the quick mask and the
// memory the pixels take.
#include <algorithm>
#include <cmath>
#include <string>

#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"
#include "toolbox/TextCompare.h"

namespace {

constexpr uint16_t kGeneralList = 1002;
constexpr ErrorCode kParamError = -50;

// The record handed out for the layer-mask slot (overwritten by the next call).
ChannelInfo gMaskSlotRecord;

// Gives an empty name when there is no layered image or it has no layers; otherwise the current
// layer's name is set between two entries of the string list.
CountedString LayerChannelName(const TImageDocument& document, uint16_t before, uint16_t after) {
  const TLayeredImage* image = document.GetLayeredImage();
  if (image == nullptr || image->HasNoLayers()) return {};
  CountedString layer;
  image->GetLayerName(image->GetCurrentLayerIndex(), layer);
  return CountedString(IndexedString(kGeneralList, before) + layer.ToString() + IndexedString(kGeneralList, after));
}

template <class Body>
void EachDocumentView(const TImageDocument& document, Body&& body) {
  document.EachView([&](TView* view) { body(view); });
}

}  // namespace

// Also the index of the first extra channel: with 0 for multichannel, each stored channel there
// counts as an extra one with its own record and name.
int16_t TImageDocument::ColorChannelCount() const {
  switch (mode_) {
    case kModeRGB:
    case kModeLab: return 3;
    case kModeCMYK: return 4;
    case kModeMultichannel: return 0;
    default: return 1;
  }
}

int16_t TImageDocument::CompositeChannel() const { return ModeCompositeChannel(mode_); }

int16_t TImageDocument::LayerChannelCount() const { return image_ ? image_->LayerChannelCount() : 0; }

ChannelMaskBits TImageDocument::LayerChannelsMask() const { return FirstChannelsMask(LayerChannelCount()); }

// Selector 1 adds the current layer's mask, 2 leaves just the colour channels when the document is
// limited to them, and 3 adds the mask and the layer's transparency. An RGB document storing 4
// channels, whose current layer has both, answers 5 for selector 1 and 6 for selector 3.
int16_t TImageDocument::CountChannels(int16_t selector) const {
  const bool layerMask = !IsFlat() && image_ && image_->CurrentLayerHasMask();
  switch (selector) {
    case 1: return int16_t(channelCount_ + (layerMask ? 1 : 0));
    case 2: return colorOnly_ ? ColorChannelCount() : channelCount_;
    case 3:
      return int16_t(channelCount_ + (layerMask ? 1 : 0) +
                     (!IsFlat() && image_ && image_->CurrentLayerHasTransparency(true) ? 1 : 0));
    default: return channelCount_;
  }
}

bool TImageDocument::CanAddChannel() const { return channelCount_ < kMaxStoredChannels && depth_ == 8; }

// While on, the quick mask is the last stored channel; while off, the answer is the slot it would
// be inserted at. With 3 channels and no quick mask that is 3, and after EnterQuickMask the count
// is 4 and the index still 3.
int16_t TImageDocument::QuickMaskChannelIndex() const {
  return quickMaskOn_ ? int16_t(channelCount_ - 1) : channelCount_;
}

// Plane references ------------------------------------------------------------

const PlaneRef& TImageDocument::GetChannelRef(int16_t i) const {
  // Limited to colour, the document answers for its extra channels as if they had no plane. A flat
  // document checks the slot range itself; a layered one leaves the index to the image.
  if (colorOnly_ && i >= ColorChannelCount()) return EmptyPlaneRef();
  if (flat_) return i >= 0 && i < kChannelSlotCount ? ownPlanes_[i] : EmptyPlaneRef();
  return image_->GetChannelRef(i);
}

void TImageDocument::SetChannelRef(int16_t i, const PlaneRef& plane) { image_->SetChannelRef(i, plane); }

void SwapDocumentChannelRef(TImageDocument& document, int16_t i, PlaneRef& plane) {
  document.GetLayeredImage()->SwapChannelRef(i, plane);
}

void TImageDocument::ClearForColorOnly(ChannelPlanes& planes) const {
  if (!colorOnly_) return;
  // The lower bound of 1 keeps slot 0 in multichannel mode, where the colour count is 0.
  ClearChannelPlanesRange(planes, std::max<int16_t>(ColorChannelCount(), 1), kTransparencySlot);
}

void TImageDocument::GetTargetChannelRefs(ChannelPlanes& planes) const {
  if (flat_)
    planes = ownPlanes_;
  else
    image_->GetTargetChannels(planes);
  ClearForColorOnly(planes);
}

void TImageDocument::SetLayerChannelRefs(const ChannelPlanes& planes) { image_->SetTargetChannels(planes); }

void TImageDocument::SwapAllChannelRefs(ChannelPlanes& planes) { image_->SwapAllChannelRefs(planes); }

void TImageDocument::GetCompositeChannelRefs(ChannelPlanes& planes) const {
  if (flat_)
    planes = ownPlanes_;
  else
    image_->GetCompositeChannels(planes);
  ClearForColorOnly(planes);
}

const PlaneRef& TImageDocument::GetCompositeChannelRef(int16_t i) const {
  if (colorOnly_ && i >= ColorChannelCount()) return EmptyPlaneRef();
  if (flat_) return i >= 0 && i < kChannelSlotCount ? ownPlanes_[i] : EmptyPlaneRef();
  return image_->GetCompositeChannelRef(i);
}

void TImageDocument::GetFlattenedChannelRefs(ChannelPlanes& planes, bool force) {
  // With force set, even a flat document goes through the layered image instead of handing out its
  // own planes.
  if (flat_ && !force)
    planes = ownPlanes_;
  else
    image_->GetFlattenedImage(planes, force);
  ClearForColorOnly(planes);
}

void TImageDocument::GetFlattenedChannelRefsRect(ChannelPlanes& planes, const LongRect& rect, bool force) {
  if (flat_ && !force)
    planes = ownPlanes_;
  else
    image_->GetFlattenedChannels(planes, rect, force);
  ClearForColorOnly(planes);
}

void TImageDocument::EnsureComposite() {
  if (!flat_) image_->EnsureComposite();
}

void TImageDocument::EnsureCompositeRect(const LongRect& rect) {
  if (!flat_) image_->EnsureCompositeRect(rect);
}

void TImageDocument::PrepareCompositeRect(const LongRect& rect) { EnsureCompositeRect(rect); }

int32_t TImageDocument::PixelMemoryUsed() const {
  // Summed in 64 bits: a large layered document passes 2 GB.
  int64_t total = 0;
  ChannelPlanes planes;
  image_->GetAllChannels(planes);
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (planes[i]) total += planes[i]->DataBytes();
  total += image_->LayerPlanesDataBytes();
  // A larger total is reported as INT32_MAX; a plain cast could turn it negative.
  return int32_t(std::min<int64_t>(total, INT32_MAX));
}

uint32_t TImageDocument::GetMemorySize() const {
  const LongRect& bounds = image_->Bounds();
  // Rows are rounded up to whole bytes: 10 pixels of depth 1 give (10 + 7) / 8 = 2 bytes. The
  // figure covers the mode's composite channels alone, without layers or extra channels.
  const double rowBytes = double((int64_t(depth_) * (bounds.right - bounds.left) + 7) / 8);
  const double bytes = rowBytes * double(bounds.bottom - bounds.top) * CountBits(ChannelMask(CompositeChannel()));
  // Sizes beyond the signed 32-bit range all give the same marker value, so it must not be taken
  // for a byte count.
  if (bytes > 2147483647.0) return 0xFFFFFFFFu;
  return uint32_t(std::lround(bytes));
}

// Records and names -------------------------------------------------------------

const ChannelInfo* TImageDocument::GetChannelInfo(int16_t i) const {
  if (i < 0 || i >= kChannelSlotCount) return nullptr;
  // In a layered document the mask slot's kind depends on the current layer, so a filled-in copy
  // is handed out. The other slots give the stored record itself, which changes when channels are
  // inserted or deleted; copy it to keep it.
  if (IsMaskSlot(i) && !IsFlat()) {
    gMaskSlotRecord = channels_[size_t(i)];
    gMaskSlotRecord.kind = ChannelKind(i);
    return &gMaskSlotRecord;
  }
  return &channels_[size_t(i)];
}

void TImageDocument::SetChannelInfo(int16_t i, const ChannelInfo& record) {
  // An index outside the slots is ignored without a failure.
  if (i >= 0 && i < kChannelSlotCount) channels_[size_t(i)] = record;
}

void TImageDocument::SwapChannelInfos(std::array<ChannelInfo, kChannelSlotCount>& block) { std::swap(channels_, block); }

void TImageDocument::GetMaskSlotColor(TColorValue& colour, int16_t& opacity) const {
  // The mask's record lies just past the stored channels: with 4 channels it is record 4. The
  // limit keeps the index from passing the transparency slot.
  const ChannelInfo& record = channels_[size_t(std::min<int16_t>(channelCount_, kTransparencySlot))];
  colour = record.colour;
  opacity = record.opacity;
}

void TImageDocument::SetMaskSlotColor(const TColorValue& colour, int16_t opacity) {
  ChannelInfo& record = channels_[size_t(std::min<int16_t>(channelCount_, kTransparencySlot))];
  record.colour = colour;
  record.opacity = opacity;
}

int32_t TImageDocument::ChannelKind(int16_t i) const {
  // The layer mask is asked first, since its kind comes from the layer: 0 when inverted, otherwise
  // 1. Extra channels use their record, and whatever is left, colour channels included, is 1.
  if (IsMaskSlot(i) && !IsFlat() && image_->CurrentLayerHasMask()) return image_->CurrentLayerMaskInverted() ? 0 : 1;
  if (i >= ColorChannelCount() && i < channelCount_) return channels_[size_t(i)].kind;
  return 1;
}

void TImageDocument::GetChannelName(int16_t i, CountedString& name) const {
  name = CountedString();
  const int16_t ink = mode_ == kModeDuotone ? duotoneInks_ : 2;
  if (i == -5) {
    ::GetChannelName(mode_, channelCount_, name, ink);
    return;
  }
  if (i >= ColorChannelCount() && i < channelCount_)
    name = channels_[size_t(i)].name;
  else if (IsMaskSlot(i))
    name = LayerChannelName(*this, 118, 119);
  else if (i == kTransparencySlot)
    name = LayerChannelName(*this, 125, 126);
  // A stored channel with a blank name takes the mode's default name for its index. A blank record
  // name therefore means "use the default", which DeleteChannel relies on.
  if (name.IsEmpty() && i >= 0 && i < channelCount_) ::GetChannelName(mode_, i, name, ink);
}

void TImageDocument::InsertChannel(int16_t index, const PlaneRef& plane, const ChannelInfo& record) {
  // A full document has no room: the new channel would land in the
  // transparency slot or push a plane out.
  if (channelCount_ >= kMaxStoredChannels || index < 0 || index > channelCount_) RaiseFailure(kParamError, 0);
  image_->InsertChannel(index, plane);
  ++channelCount_;
  // Goes from the top down, so each record is copied before it is overwritten: inserting at 3
  // moves record 3 to 4 only after 4 has gone to 5. The transparency slot's record stays in place.
  for (int16_t k = kTransparencySlot - 1; k > index; --k) channels_[size_t(k)] = channels_[size_t(k - 1)];
  channels_[size_t(index)] = record;
  const ImageViewServices& services = GetImageViewServices();
  // The views hear of the channel once planes, count and records agree, and their visible masks
  // are remapped because the channels from the index on have moved.
  EachDocumentView(*this, [&](TView* view) {
    if (services.channelInserted) services.channelInserted(view, index);
    if (services.visibleMask && services.setVisibleMask)
      services.setVisibleMask(view, RemapMaskForInsertion(index, false, services.visibleMask(view)));
  });
}

void TImageDocument::DeleteChannel(int16_t index) {
  if (index < 0 || index >= channelCount_) RaiseFailure(kParamError, 0);
  const int16_t first = ColorChannelCount();
  // Freeze every display name, so custom and default names stay with their
  // channels while the records move.
  std::array<CountedString, kChannelSlotCount> defaults;
  for (int16_t k = first; k < kChannelSlotCount; ++k) {
    CountedString name;
    GetChannelName(k, name);
    channels_[size_t(k)].SetName(name);
    // The name is blanked for a moment so that GetChannelName gives the default for this position;
    // the record with its frozen name is then put back.
    const ChannelInfo saved = channels_[size_t(k)];
    channels_[size_t(k)].name = CountedString();
    GetChannelName(k, defaults[size_t(k)]);
    channels_[size_t(k)] = saved;
  }
  image_->RemoveChannel(index);
  // Records and defaults move down together, so the comparison below still sets each name against
  // the default of its old position. An unnamed channel matches there, is blanked again and takes
  // the default of its new index.
  for (int16_t k = index; k < kTransparencySlot - 1; ++k) {
    channels_[size_t(k)] = channels_[size_t(k + 1)];
    defaults[size_t(k)] = defaults[size_t(k + 1)];
  }
  --channelCount_;
  // A frozen name that was the channel's default name is cleared, so
  // default names renumber; every other name stays with its channel.
  for (int16_t k = first; k < kChannelSlotCount; ++k) {
    if (CompareCountedStrings(channels_[size_t(k)].name, defaults[size_t(k)], true) == 0)
      channels_[size_t(k)].name = CountedString();
  }
  const ImageViewServices& services = GetImageViewServices();
  EachDocumentView(*this, [&](TView* view) {
    if (services.channelDeleted) services.channelDeleted(view, index);
    if (services.visibleMask && services.setVisibleMask)
      services.setVisibleMask(view, RemapMaskForRemoval(index, services.visibleMask(view)));
  });
}

void TImageDocument::EnterQuickMask(const PlaneRef& plane, const ChannelInfo& record, uint8_t kind) {
  // The plane goes in before the flag is set, because a quick mask that is on is taken to be the
  // last stored channel. If the insertion fails, the flag stays off.
  InsertChannel(channelCount_, plane, record);
  SetQuickMask(true, kind);
}

void TImageDocument::ExitQuickMask() {
  // The index must be read before the flag is cleared. With 4 channels it is 3; afterwards it
  // would be 4, which DeleteChannel refuses.
  const int16_t index = QuickMaskChannelIndex();
  SetQuickMask(false, 0);
  DeleteChannel(index);
}

void TImageDocument::SetQuickMask(bool on, uint8_t kind) {
  // Asking for the state already in force does nothing, so a different kind passed while the mask
  // is on is not stored.
  if (on == quickMaskOn_) return;
  quickMaskOn_ = on;
  quickMaskKind_ = kind;
  const ImageViewServices& services = GetImageViewServices();
  if (services.updateMaskModeForActiveView) services.updateMaskModeForActiveView();
}
