#include "imagedata/document/Sheet.h"

#include "imagedata/TileIterator.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"

namespace {
const PlaneRef gNoPlane;
}  // namespace

void NewSheet(SheetRef& out) { out = SheetRef(new TSheet); }

const PlaneRef& TSheet::GetColorRef(int16_t n, int16_t kind) const {
  if (n < 0 || n > 3) return gNoPlane;
  if (kind == kSavedPlanes || (kind == kSavedIfAny && HasSavedPlanes())) return planes_[size_t(kSheetSavedColourSlot + n)];
  return planes_[size_t(n)];
}

const PlaneRef& TSheet::GetTransparencyRef(int16_t kind) const {
  if (kind == kSavedPlanes || (kind == kSavedIfAny && planes_[kSheetSavedTransparencySlot]))
    return planes_[kSheetSavedTransparencySlot];
  return planes_[kSheetTransparencySlot];
}

const PlaneRef& TSheet::GetLayerMaskRef(int16_t kind) const {
  if (kind == kSavedPlanes || (kind == kSavedIfAny && HasSavedMask())) return planes_[kSheetSavedMaskSlot];
  return planes_[kSheetMaskSlot];
}

const PlaneRef& TSheet::GetChannelRef(int16_t index, int16_t kind) const {
  if (index == kSheetMaskIndex) return GetLayerMaskRef(kind);
  if (index == kSheetTransparencyIndex) return GetTransparencyRef(kind);
  return GetColorRef(index, kind);
}

void TSheet::GetLiveRefs(ChannelPlanes& array) const {
  for (int16_t n = 0; n < 4; ++n) array[n] = planes_[size_t(n)];
  array[kTransparencySlot] = planes_[kSheetTransparencySlot];
}

void TSheet::GetLiveRefsWithMask(ChannelPlanes& array, int16_t maskIndex) const {
  GetLiveRefs(array);
  if (maskIndex >= 0 && maskIndex < kTransparencySlot) array[maskIndex] = planes_[kSheetMaskSlot];
}

void TSheet::GetChannelRefs(ChannelPlanes& array, int16_t kind) const {
  if (kind == kLivePlanes || (kind == kSavedIfAny && !HasSavedPlanes())) {
    GetLiveRefs(array);
    return;
  }
  for (int16_t n = 0; n < 4; ++n) array[n] = planes_[size_t(kSheetSavedColourSlot + n)];
  array[kTransparencySlot] = planes_[kSheetSavedTransparencySlot];
}

void TSheet::SetChannelRefByIndex(int16_t index, const PlaneRef& plane) {
  if (index == kSheetMaskIndex)
    SetLayerMaskRef(plane);
  else if (index == kSheetTransparencyIndex)
    SetTransparencyRef(plane);
  else if (index >= 0 && index < 4)
    planes_[size_t(index)] = plane;
}

void TSheet::SetLiveRefs(const ChannelPlanes& array) {
  for (int16_t n = 0; n < 4; ++n) planes_[size_t(n)] = array[n];
  planes_[kSheetTransparencySlot] = array[kTransparencySlot];
}

void TSheet::SetLiveRefsWithMask(const ChannelPlanes& array, int16_t maskIndex) {
  SetLiveRefs(array);
  if (maskIndex >= 0 && maskIndex < kTransparencySlot) planes_[kSheetMaskSlot] = array[maskIndex];
}

void TSheet::CopyOptionsFrom(const TSheet& other) {
  visible = other.visible;
  protectTransparency = other.protectTransparency;
  maskLinked = other.maskLinked;
  maskDisabled = other.maskDisabled;
  maskInverted = other.maskInverted;
  groupNumber = other.groupNumber;
  options = other.options;
}

void TSheet::GetBounds(LongRect& rect) const {
  rect = LongRect{};
  if (HasSavedPlanes()) {
    rect = planes_[kSheetSavedColourSlot]->Bounds();
  } else if (planes_[0]) {
    if (HasTransparency()) {
      TProgressSuspension suspension;
      planes_[kSheetTransparencySlot]->GetContentBounds(rect, 0);
    } else {
      rect = planes_[0]->Bounds();
    }
  }
}

void TSheet::GetLayerMaskBounds(LongRect& rect) const {
  rect = LongRect{};
  if (HasSavedMask())
    rect = planes_[kSheetSavedMaskSlot]->Bounds();
  else if (HasLayerMask())
    planes_[kSheetMaskSlot]->GetContentBounds(rect, 255);
}

void WhitenTransparentTiles(ChannelPlanes& array) {
  const PlaneRef transparency = array[kTransparencySlot];
  if (transparency) {
    TProgressSuspension suspension;
    TTileIterator pieces;
    pieces.InitOnPlane(transparency.Get(), transparency->Bounds(), false);
    TilePiece piece;
    while (pieces.Next(piece)) {
      if (!transparency->TileIsUniformWith(piece.rect.top, piece.rect.left, 0)) continue;
      for (int16_t n = 0; n < 4; ++n)
        if (array[n] && !array[n]->TileIsUniformAt(piece.rect.top, piece.rect.left)) array[n]->FillRect(piece.rect, 255);
    }
  }
  ReleaseIdleChannelPages(array);
}

void TSheet::WhitenTransparentAreas() {
  ChannelPlanes array;
  GetLiveRefsWithMask(array, 24);
  WhitenTransparentTiles(array);
}

void TSheet::AssignAllTilePages() {
  ChannelPlanes array;
  GetLiveRefsWithMask(array, 24);
  FailureFrame frame;
  if (!frame.Try([&] { AssignChannelPages(array); })) ReleaseIdleChannelPages(array);
  frame.Pop();
}

void TSheet::Duplicate(SheetRef& out, bool whiten) const {
  SheetRef copy;
  NewSheet(copy);
  copy->CopyOptionsFrom(*this);
  for (int16_t index = kSheetMaskIndex; index <= 3; ++index) {
    const PlaneRef& plane = GetLiveChannelRef(index);
    if (!plane) continue;
    PlaneRef duplicate;
    plane->Duplicate(duplicate, false);
    copy->SetChannelRefByIndex(index, duplicate);
  }
  if (whiten) copy->WhitenTransparentAreas();
  copy->thumbnail_.CopyFrom(thumbnail_);
  copy->maskThumbnail_.CopyFrom(maskThumbnail_);
  out = copy;
}

void TSheet::NewLike(SheetRef& out, const LongRect& rect, bool raw) const {
  SheetRef copy;
  NewSheet(copy);
  copy->CopyOptionsFrom(*this);
  ChannelMaskBits mask = 0;
  for (int16_t n = 0; n < 4; ++n)
    if (planes_[size_t(n)]) mask |= ChannelMask(n);
  if (HasTransparency()) mask |= ChannelMask(kTransparencySlot);
  if (HasLayerMask()) mask |= ChannelMask(24);
  ChannelPlanes array;
  if (raw)
    AllocateChannelPlanesRaw(array, mask, rect, 8);
  else
    AllocateChannelPlanes(array, mask, rect, 8);
  copy->SetLiveRefsWithMask(array, 24);
  out = copy;
}

void TSheet::AllocateSavedPlanes(const LongRect& rect) {
  ChannelMaskBits mask = 0;
  for (int16_t n = 0; n < 4; ++n)
    if (planes_[size_t(n)]) mask |= ChannelMask(n);
  if (HasTransparency()) mask |= ChannelMask(kTransparencySlot);
  if (mask == 0) {
    ClearSavedPlanes();
    return;
  }
  ChannelPlanes array;
  AllocateChannelPlanes(array, mask, rect, 8);
  for (int16_t n = 0; n < 4; ++n) planes_[size_t(kSheetSavedColourSlot + n)] = array[n];
  planes_[kSheetSavedTransparencySlot] = array[kTransparencySlot];
}

void TSheet::AllocateSavedMask(const LongRect& rect) {
  planes_[kSheetSavedMaskSlot].Clear();
  if (!HasLayerMask()) return;
  PlaneRef plane = NewTiledPlane(rect, 8);
  planes_[kSheetSavedMaskSlot] = plane;
}

void TSheet::ClearSavedPlanes() {
  planes_[kSheetSavedTransparencySlot].Clear();
  planes_[kSheetSavedMaskSlot].Clear();
  for (int16_t n = 0; n < 4; ++n) planes_[size_t(kSheetSavedColourSlot + n)].Clear();
}

void TSheet::SwapSavedPlanes(ChannelPlanes& array, PlaneRef& mask, bool refresh, const TImageDocument* document) {
  for (int16_t n = 0; n < 4; ++n) std::swap(planes_[size_t(kSheetSavedColourSlot + n)], array[n]);
  std::swap(planes_[kSheetSavedTransparencySlot], array[kTransparencySlot]);
  std::swap(planes_[kSheetSavedMaskSlot], mask);
  if (refresh) RefreshFromSavedPlanes(document);
}

void TSheet::RefreshFromSavedPlanes(const TImageDocument* document) {
  const bool lab = document != nullptr && document->Mode() == kModeLab;
  for (int16_t slot = kSheetSavedColourSlot; slot <= kSheetSavedMaskSlot; ++slot) {
    const PlaneRef& saved = planes_[size_t(slot)];
    const PlaneRef& live = planes_[size_t(slot - kSheetSavedColourSlot)];
    if (!saved || !live) continue;
    uint8_t value = 255;
    if (slot == kSheetSavedTransparencySlot) value = 0;
    if (lab && (slot == kSheetSavedColourSlot + 1 || slot == kSheetSavedColourSlot + 2)) value = 128;
    live->FillAll(value);
    saved->CopyOverlapAllTo(live, false);
  }
}

void TSheet::CopyToSavedPlanes(const TImageDocument*) {
  ChannelPlanes copies;
  PlaneRef maskCopy;
  if (HasSavedPlanes()) {
    GetChannelRefs(copies, kSavedPlanes);
  } else {
    LongRect bounds;
    GetBounds(bounds);
    if (!bounds.IsEmpty()) {
      for (int16_t n = 0; n < 4; ++n)
        if (planes_[size_t(n)]) planes_[size_t(n)]->CopyRectToNew(copies[n], bounds, false);
      if (HasTransparency()) planes_[kSheetTransparencySlot]->CopyRectToNew(copies[kTransparencySlot], bounds, false);
      WhitenTransparentTiles(copies);
    }
  }
  if (HasSavedMask()) {
    maskCopy = planes_[kSheetSavedMaskSlot];
  } else if (maskLinked && HasLayerMask()) {
    LongRect bounds;
    GetLayerMaskBounds(bounds);
    if (!bounds.IsEmpty()) {
      planes_[kSheetMaskSlot]->CopyRectToNew(maskCopy, bounds, false);
      ChannelPlanes single;
      single[0] = maskCopy;
      ReleaseIdleChannelPages(single);
    }
  }
  SwapSavedPlanes(copies, maskCopy, false, nullptr);
}

void TSheet::OffsetSavedPlanes(LongPoint offset, const TImageDocument* document) {
  if (offset == LongPoint{}) return;
  for (int16_t slot = maskLinked ? kSheetSavedMaskSlot : kSheetSavedTransparencySlot; slot >= kSheetSavedColourSlot;
       --slot)
    if (planes_[size_t(slot)]) planes_[size_t(slot)]->Offset(offset);
  RefreshFromSavedPlanes(document);
}

void TSheet::PruneSavedPlanes() {
  for (int16_t slot = kSheetSavedColourSlot; slot <= kSheetSavedMaskSlot; ++slot) {
    PlaneRef& saved = planes_[size_t(slot)];
    const PlaneRef& live = planes_[size_t(slot - kSheetSavedColourSlot)];
    if (saved && live && live->Bounds().ContainsRect(saved->Bounds())) saved.Clear();
  }
}

void FillChannelKeepingDeferral(ChannelPlanes& array, int16_t slot, uint8_t value) {
  const PlaneRef& plane = array[slot];
  if (!plane) return;
  const bool deferred = plane->PagesDeferred();
  plane->SetPagesDeferred(false);
  plane->FillAll(value);
  plane->SetPagesDeferred(deferred);
}

void NewSheetFromOptions(SheetRef& out, const TImageDocument& document, const SheetOptions& options,
                         bool withTransparency, bool raw, bool withMask) {
  SheetRef layer;
  NewSheet(layer);
  layer->options = options;
  ChannelMaskBits mask = ChannelMask(document.CompositeChannel());
  if (withTransparency) mask |= ChannelMask(kTransparencySlot);
  if (withMask) mask |= ChannelMask(24);
  ChannelPlanes array;
  if (raw)
    AllocateChannelPlanesRaw(array, mask, document.BoundsRef(), 8);
  else
    AllocateChannelPlanes(array, mask, document.BoundsRef(), 8);
  layer->SetLiveRefsWithMask(array, 24);
  FillChannelKeepingDeferral(array, kTransparencySlot, 0);
  FillChannelKeepingDeferral(array, 24, 255);
  for (int16_t i = 0; i < 4; ++i)
    FillChannelKeepingDeferral(array, i, document.ChannelBackgroundValue(options.blendMode, i));
  out = layer;
}

bool SheetsEqual(const TSheet& a, const TSheet& b) {
  if (!(a.options.name == b.options.name) || a.options.blendMode != b.options.blendMode) return false;
  for (int16_t index = kSheetMaskIndex; index <= 3; ++index)
    if (bool(a.GetLiveChannelRef(index)) != bool(b.GetLiveChannelRef(index))) return false;
  return true;
}

// Layer lists ---------------------------------------------------------------------

void NewSheetListRef(SheetListRef& out, int16_t count) {
  SheetListRef list(new TSheetList);
  list->Init(count);
  out = list;
}

TSheetList::~TSheetList() {
  for (Chunk*& chunk : chunks_) {
    delete chunk;
    chunk = nullptr;
  }
}

void TSheetList::Init(int16_t count) {
  Reserve(count);
  count_ = count;
}

void TSheetList::Reserve(int16_t n) {
  if (n <= capacity_) return;
  // The list holds 128 entries at most: a larger request would write past
  // its chunk table.
  if (n > kSheetListCapacity) RaiseFailure(kMemFullErr, 0);
  const int16_t needed = int16_t((n + kSheetListChunk - 1) / kSheetListChunk);
  const int16_t had = int16_t(capacity_ / kSheetListChunk);
  for (int16_t c = had; c < needed; ++c) {
    chunks_[size_t(c)] = new (std::nothrow) Chunk;
    if (chunks_[size_t(c)] == nullptr) {
      for (int16_t made = had; made < c; ++made) {
        delete chunks_[size_t(made)];
        chunks_[size_t(made)] = nullptr;
      }
      RaiseFailure(kMemFullErr, 0);
    }
  }
  capacity_ = int16_t(needed * kSheetListChunk);
}

SheetRef& TSheetList::EntryAt(int16_t n) { return chunks_[size_t(n / kSheetListChunk)]->layers[size_t(n % kSheetListChunk)]; }

const SheetRef& TSheetList::EntryAt(int16_t n) const {
  return chunks_[size_t(n / kSheetListChunk)]->layers[size_t(n % kSheetListChunk)];
}

uint8_t TSheetList::GetFlag(int16_t n) const { return chunks_[size_t(n / kSheetListChunk)]->flags[size_t(n % kSheetListChunk)]; }

void TSheetList::SetFlag(int16_t n, uint8_t flag) { chunks_[size_t(n / kSheetListChunk)]->flags[size_t(n % kSheetListChunk)] = flag; }

void TSheetList::SetEntry(int16_t n, const SheetRef& layer, uint8_t flag) {
  EntryAt(n) = layer;
  SetFlag(n, flag);
}

void TSheetList::Insert(int16_t index, const SheetRef& layer, uint8_t flag) {
  Reserve(int16_t(count_ + 1));
  ++count_;
  for (int16_t n = int16_t(count_ - 1); n > index; --n) {
    EntryAt(n) = EntryAt(int16_t(n - 1));
    SetFlag(n, GetFlag(int16_t(n - 1)));
  }
  SetEntry(index, layer, flag);
}
