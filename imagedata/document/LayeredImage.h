#pragma once
// A document's image data: the image rectangle, the document's own 26
// channel planes and the layer list with its current layer. Without layers
// the own planes are the pixels and the target of every edit; with layers
// their colour slots and slot 25 are a cache of the composite, built tile by
// tile from the visible layers when someone reads it, and the slots after
// the layer channels hold the document's extra channels.
#include <cstdint>

#include "framework/objects/RefCounted.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/document/Sheet.h"
#include "toolbox/CountedString.h"
#include "toolbox/LongRect.h"

class TColorValue;
struct MouseSnapshot;
class TFloatImage;
class TImageDocument;
class TLayeredImage;
using LayeredImageRef = TRef<TLayeredImage>;
using FloatImageRef = TRef<TFloatImage>;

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

  // Layers (a single-layer image answers as one plain layer).
  bool HasNoLayers() const { return !sheets_; }
  int16_t CountLayers() const;
  int16_t LayerChannelCount() const { return sheets_ ? layerChannelCount_ : 0; }
  int16_t GetCurrentLayerIndex() const { return sheets_ ? current_ : 0; }
  const SheetListRef& LayerList() const { return sheets_; }
  const SheetRef& GetSheet(int16_t index) const;
  const SheetRef& GetCurrentSheet() const { return GetSheet(GetCurrentLayerIndex()); }
  bool IsLayerVisible(int16_t index) const;
  void SetLayerVisible(int16_t index, bool visible);
  void GetLayerName(int16_t index, CountedString& name) const;
  void GetLayerOptions(int16_t index, SheetOptions& options) const;
  void SetLayerOptions(int16_t index, const SheetOptions& options);
  uint8_t GetLayerListFlag(int16_t index) const;
  void SetLayerListFlag(int16_t index, uint8_t flag);
  bool IsPlainLayer(int16_t index) const;
  bool IsBackgroundPlain() const { return IsPlainLayer(0); }
  bool LayerHasTransparency(int16_t index) const;
  bool LayerHasMask(int16_t index) const;
  bool IsLayerMaskDisabled(int16_t index) const;
  bool CurrentLayerHasTransparency(bool includeProtected) const;
  bool CurrentLayerHasMask() const;
  bool LayerTransparencyLocked(int16_t index) const;
  bool CurrentLayerTransparencyLocked() const;
  int32_t CurrentLayerBlendMode() const;
  bool CurrentLayerMaskInverted() const;
  bool CanUseTransparency(ChannelMaskBits mask, bool includeProtected) const;
  const PlaneRef& GetUsableTransparency(ChannelMaskBits mask) const;
  bool TargetsCompositeOnly(ChannelMaskBits mask) const;
  bool IsInGroup(int16_t a, int16_t b) const;
  bool MaskAffectsComposite(ChannelMaskBits mask) const;
  void WhitenLayerTransparentAreas(int16_t index);
  void AssignLayerTilePages(int16_t index);
  // With a list: inserts and empties the cache. The first layer of a
  // single-layer image makes the list, and the own planes become the cache.
  void InsertLayer(int16_t index, const SheetRef& layer, uint8_t groupFlag);
  // keepOnly: the index alone; else the old current layer is whitened and
  // the new one gets its scratch pages.
  void SetCurrentLayer(int16_t index, bool keepOnly);
  // Exchanges the list, the current index and the own planes with the
  // caller's (the layer-structure commands' do and undo).
  void ExchangeLayerStructure(SheetListRef& list, int16_t& current, ChannelPlanes& planes, bool refresh);
  void ExchangeLayerList(SheetListRef& list, int16_t& current, bool refresh);
  // The index of the layer-mask slot: the document's stored channel count.
  int16_t MaskSlotIndex() const;

  // The floating selection and the target pixels kept under it.
  bool HasFloat() const;
  TFloatImage* GetFloat() const;
  const FloatImageRef& FloatRef() const;
  // The float becomes this image's, with a copy of the backup planes.
  void SetFloat(const FloatImageRef& floatImage, const ChannelPlanes& backup);
  // Hands out the float and the backup planes and empties both here.
  void TakeFloat(FloatImageRef& floatImage, ChannelPlanes& backup);
  void SwapFloat(FloatImageRef& floatImage);
  void SwapFloatState(FloatImageRef& floatImage, ChannelPlanes& backup);
  // Backup tiles still empty over the rectangle receive the target's blocks.
  void SaveUnderFloat(const LongRect& rect);
  // Backup tiles with data over the rectangle are copied back into the target.
  void RestoreUnderFloat(const LongRect& rect);
  // Restores (when asked, and unless the float will cover the whole area),
  // saves and blends the float again over the rectangle.
  void RecompositeFloat(const LongRect& rect, bool refresh);

  // Channels.
  const PlaneRef& GetLayerChannelRef(int16_t layer, int16_t channel) const;
  const PlaneRef& GetLayerMaskRefAt(int16_t index) const;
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
  void GetLayerChannels(int16_t layer, ChannelPlanes& planes) const;
  const PlaneRef& GetCompositeChannelRef(int16_t channel) const;
  void GetCompositeChannels(ChannelPlanes& planes) const;
  const PlaneRef& GetCompositeTransparency() const { return GetCompositeChannelRef(kTransparencySlot); }
  void InsertChannel(int16_t index, const PlaneRef& plane);
  void RemoveChannel(int16_t index);
  void GetBackupChannels(ChannelPlanes& planes) const { planes = backup_; }
  // Data bytes of the layers' planes (saved copies where a layer has them).
  int64_t LayerPlanesDataBytes() const;

  // Composite cache: built tile by tile from the visible layers when read,
  // emptied when layers change.
  bool NeedsComposite(bool ignoreMasks) const;
  bool CompositeMayBeTransparent() const;
  void CompositeTile(const LongRect& rect);
  // The composite of the rectangle's pieces; with an interrupt record, user
  // input noticed through it stops the build, the unfinished piece is
  // emptied again and the answer is false.
  bool BuildCompositeTiles(const LongRect& rect, MouseSnapshot* interrupt);
  // CompositeTile that user input since its start may interrupt.
  bool CompositeTileInterruptible(const LongRect& rect);
  void EnsureCompositeRect(const LongRect& rect);
  void EnsureCompositeTile(const LongRect& rect);
  // EnsureCompositeTile through the interruptible build: false when
  // interrupted, true when done or nothing was needed.
  bool EnsureCompositeTileEx(const LongRect& rect);
  void EnsureComposite();
  void GetFlattenedChannels(ChannelPlanes& planes, const LongRect& rect, bool forceCopy);
  void GetFlattenedImage(ChannelPlanes& planes, bool forceCopy);
  // The average colour of the composite over the rectangle for the channels
  // of the mask; alpha is the average transparency (-1 without one). A
  // fully transparent area answers false with alpha 0.
  bool AverageColor(const LongRect& rect, ChannelMaskBits mask, TColorValue& colour, int16_t& alpha);
  // Reduced working copies for previews at a reduced zoom (a negative
  // factor): a copy of the rectangle with empty planes for the own planes,
  // the visible and current layers (hidden ones keep only their options)
  // and, with the float flag, the float chain with reduced shape and mask.
  void MakeReducedCopy(LayeredImageRef& out, const LongRect& rect, int16_t factor, bool withFloat) const;
  // Samples the full image over the rectangle into the copy: backup and
  // target channels, then every other layer's planes.
  void UpdateReducedCopy(TLayeredImage& copy, const LongRect& rect, int16_t factor) const;
  // Composite tile pieces built since the image was made (for tests and
  // measurements).
  int32_t CompositePiecesBuilt() const { return piecesBuilt_; }

 private:
  LongRect bounds_;
  TImageDocument* document_ = nullptr;
  ChannelPlanes own_;
  ChannelPlanes backup_;
  FloatImageRef float_;
  SheetListRef sheets_;
  int16_t layerChannelCount_ = 0;
  int16_t current_ = 0;
  bool compositeHasTiles_ = false;
  int32_t piecesBuilt_ = 0;
};

void NewLayeredImage(LayeredImageRef& out, TImageDocument* document);
void NewLayeredImageFromPlanes(LayeredImageRef& out, TImageDocument* document, const ChannelPlanes& planes);
// A working copy of an area of the document for an image operation: its
// channels (and transparency when layered) and a twin of every layer over the
// rectangle, all with contents still to be filled.
void NewLayeredImageForArea(LayeredImageRef& out, TImageDocument* document, const LongRect& rect);
// The shared reference standing for a plane that does not exist.
const PlaneRef& EmptyPlaneRef();
