#pragma once
// A layer: up to four colour planes, a transparency plane and a layer mask
// (the live planes, over the image rectangle), their saved full-extent
// copies while the layer reaches beyond the image, the layer's flags and its
// options. Layer lists hold layers bottom to top, each entry with its group
// flag, in chunks of 16 entries up to 128.
#include <array>
#include <cstdint>

#include "framework/objects/RefCounted.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/document/RenderCache.h"
#include "imagedata/document/SheetOptions.h"

class TImageDocument;
class TSheet;
class TSheetList;
using SheetRef = TRef<TSheet>;
using SheetListRef = TRef<TSheetList>;

// Plane slots of a layer.
enum : int16_t {
  kSheetTransparencySlot = 4,
  kSheetMaskSlot = 5,
  kSheetSavedColourSlot = 6,
  kSheetSavedTransparencySlot = 10,
  kSheetSavedMaskSlot = 11,
  kSheetPlaneSlots = 12,
};
// Channel indices of the by-index accessors.
inline constexpr int16_t kSheetMaskIndex = -2;
inline constexpr int16_t kSheetTransparencyIndex = -1;
// Kinds of plane: live; saved where the layer has saved planes; saved.
enum SheetPlaneKind : int16_t { kLivePlanes = 0, kSavedIfAny = 1, kSavedPlanes = 2 };

class TSheet : public TRefCounted {
 public:
  uint8_t visible = 1;
  uint8_t protectTransparency = 0;
  uint8_t maskLinked = 1;
  uint8_t maskDisabled = 0;
  uint8_t maskInverted = 0;
  int16_t groupNumber = 0;
  SheetOptions options;

  const PlaneRef& GetPlaneRef(int16_t slot) const { return planes_[size_t(slot)]; }
  const PlaneRef& GetColorRef(int16_t n, int16_t kind) const;
  const PlaneRef& GetTransparencyRef(int16_t kind) const;
  const PlaneRef& GetLayerMaskRef(int16_t kind) const;
  const PlaneRef& GetChannelRef(int16_t index, int16_t kind) const;
  const PlaneRef& GetLiveChannelRef(int16_t index) const { return GetChannelRef(index, kLivePlanes); }
  void GetLiveRefs(ChannelPlanes& array) const;
  void GetLiveRefsWithMask(ChannelPlanes& array, int16_t maskIndex) const;
  void GetChannelRefs(ChannelPlanes& array, int16_t kind) const;
  void SetChannelRef(int16_t n, const PlaneRef& plane) { planes_[size_t(n)] = plane; }
  void SetTransparencyRef(const PlaneRef& plane) { planes_[kSheetTransparencySlot] = plane; }
  void SetLayerMaskRef(const PlaneRef& plane) { planes_[kSheetMaskSlot] = plane; }
  void SetChannelRefByIndex(int16_t index, const PlaneRef& plane);
  void SetLiveRefs(const ChannelPlanes& array);
  void SetLiveRefsWithMask(const ChannelPlanes& array, int16_t maskIndex);
  bool HasTransparency() const { return bool(planes_[kSheetTransparencySlot]); }
  bool HasLayerMask() const { return bool(planes_[kSheetMaskSlot]); }
  bool HasSavedPlanes() const { return bool(planes_[kSheetSavedColourSlot]); }
  bool HasSavedMask() const { return bool(planes_[kSheetSavedMaskSlot]); }
  // The flags, group number and options; no planes.
  void CopyOptionsFrom(const TSheet& other);

  // The Layers palette's thumbnails of the layer's pixels and of its mask.
  TRenderCache& Thumbnail() { return thumbnail_; }
  TTrackedRenderCache& MaskThumbnail() { return maskThumbnail_; }

  // The saved colour plane 0's bounds; else the bounds of the non-zero
  // transparency (colour plane 0's bounds without transparency); else empty.
  void GetBounds(LongRect& rect) const;
  void GetLayerMaskBounds(LongRect& rect) const;

  // Fully transparent tiles become uniform white without memory.
  void WhitenTransparentAreas();
  // Scratch pages for every tile of the live planes (the current layer's).
  void AssignAllTilePages();
  // A copy with copies of every live plane (no saved planes).
  void Duplicate(SheetRef& out, bool whiten) const;
  // A layer with the same options and new planes over the rectangle for
  // exactly the planes this one has; contents not defined.
  void NewLike(SheetRef& out, const LongRect& rect, bool raw) const;

  // A copy for another document over the destination rectangle: the
  // destination's composite channels and depth (transparency when asked or
  // when this layer has it, the mask when it has one), its pixels moved by
  // the offset and converted into the destination's mode; what lies beyond
  // the rectangle goes to saved planes. The copy takes the options given.
  void CopyForDocument(SheetRef& out, LongPoint offset, const LongRect& destinationRect,
                       const TImageDocument& source, const TImageDocument& destination,
                       const SheetOptions& copyOptions, bool withTransparency, bool whiten) const;

  // Saved planes.
  void AllocateSavedPlanes(const LongRect& rect);
  void AllocateSavedMask(const LongRect& rect);
  void ClearSavedPlanes();
  void SwapSavedPlanes(ChannelPlanes& array, PlaneRef& mask, bool refresh, const TImageDocument* document);
  void RefreshFromSavedPlanes(const TImageDocument* document);
  void CopyToSavedPlanes(const TImageDocument* document);
  void OffsetSavedPlanes(LongPoint offset, const TImageDocument* document);
  void PruneSavedPlanes();

 private:
  std::array<PlaneRef, kSheetPlaneSlots> planes_;
  TRenderCache thumbnail_;
  TTrackedRenderCache maskThumbnail_;
};

void NewSheet(SheetRef& out);
// A layer over the document's bounds with its composite channels (plus
// transparency and a mask as asked), filled with the background of the
// options' blend mode, transparency 0 and mask 255, pages kept deferred.
void NewSheetFromOptions(SheetRef& out, const TImageDocument& document, const SheetOptions& options,
                         bool withTransparency, bool raw, bool withMask);
// Names equal, the same blend mode, and the same live planes present.
bool SheetsEqual(const TSheet& a, const TSheet& b);
// Transparent tiles of a set (transparency in slot 25) become uniform white
// in every colour plane, and idle pages are given back.
void WhitenTransparentTiles(ChannelPlanes& array);
// Fills a slot's plane keeping its pages deferred.
void FillChannelKeepingDeferral(ChannelPlanes& array, int16_t slot, uint8_t value);

inline constexpr int16_t kSheetListChunk = 16;
inline constexpr int16_t kSheetListCapacity = 128;

class TSheetList : public TRefCounted {
 public:
  ~TSheetList() override;
  // Room for the count, or raises.
  void Init(int16_t count);
  // Capacity for n entries, in whole chunks; past 128 entries raises -108
  // and leaves the list as it was.
  void Reserve(int16_t n);
  int16_t Count() const { return count_; }
  int16_t Capacity() const { return capacity_; }
  SheetRef& EntryAt(int16_t n);
  const SheetRef& EntryAt(int16_t n) const;
  uint8_t GetFlag(int16_t n) const;
  void SetFlag(int16_t n, uint8_t flag);
  void SetEntry(int16_t n, const SheetRef& layer, uint8_t flag);
  void Insert(int16_t index, const SheetRef& layer, uint8_t flag);

 private:
  struct Chunk {
    std::array<SheetRef, kSheetListChunk> layers;
    std::array<uint8_t, kSheetListChunk> flags{};
  };
  int16_t capacity_ = 0;
  int16_t count_ = 0;
  std::array<Chunk*, kSheetListCapacity / kSheetListChunk> chunks_{};
};

void NewSheetListRef(SheetListRef& out, int16_t count);
