#pragma once
// Commands that change the structure of a document's layers: flatten,
// merge, make a layer from the background, new layer, delete and reorder.
// Each builds its replacement (a layer list, image planes) when prepared
// and exchanges it with the layered image; undo and redo exchange again,
// and nothing copies pixels back. Commands that exchange the list keep the
// current layer visible and, on the next run, hide again the layer they
// showed.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"

inline constexpr CommandNumber kFlattenImageCommand = 1141;
inline constexpr CommandNumber kMergeLayersCommand = 1139;
inline constexpr CommandNumber kMakeLayerCommand = 5063;
inline constexpr CommandNumber kLayerOrderCommand = 5050;
inline constexpr CommandNumber kNewLayerCommand = 1099;
inline constexpr CommandNumber kDeleteLayerCommand = 5064;
inline constexpr int16_t kMaxAddableLayers = 6;

// The shown-layer bookkeeping of the list exchanges.
void HideShownLayer(TImageDocument& document, int16_t& shown);
void ShowCurrentLayer(TImageDocument& document, int16_t& shown);

// Flatten Image: the flattened image replaces the list.
class TLayerStructureCommand : public TImageCommand {
 public:
  ~TLayerStructureCommand() override;

 protected:
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override;

 private:
  SheetListRef list_;
  int16_t current_ = 0;
  int16_t shown_ = -1;
  ChannelPlanes planes_;
};

// Flatten (number 0: 1141) after Deselect or Defloat; without layers the
// sub-command alone.
TImageCommand* NewLayerStructureCommand(CommandNumber number, TView* view, bool deselectFirst);

// Exchanges the list and the current index.
class TLayerOrderCommand : public TImageCommand {
 public:
  ~TLayerOrderCommand() override;
  void InitLayerOrder(CommandNumber number, TView* view, const SheetListRef& list, int16_t current, bool refresh);

 protected:
  void DoImage() override;

 private:
  SheetListRef list_;
  int16_t current_ = 0;
  int16_t shown_ = -1;
  bool refresh_ = true;
};

// Moves a layer (a group base outside its group: the whole group) to the
// index; the current layer stays current.
TLayerOrderCommand* NewLayerOrderCommand(TView* view, int16_t from, int16_t to);
// The merged layer at the place of the lowest visible one, or (new layer)
// a merged copy on top; a plain background with every layer visible (or
// current) and no new layer gives a flatten numbered 1139.
TImageCommand* NewMergeLayersCommand(TView* view, bool newLayer);
TLayerOrderCommand* NewMergedLayerCommand(TView* view, bool newLayer);

// Turns the background into a layer with transparency.
class TMakeLayerCommand : public TImageCommand {
 public:
  ~TMakeLayerCommand() override;
  void InitMakeLayer(TView* view, const SheetOptions& options);

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { DoImage(); }

 private:
  void Exchange(bool flat);

  SheetOptions options_;
  SheetListRef list_;
  int16_t current_ = 0;
  int16_t shown_ = -1;
  bool hadNoList_ = false;
  ChannelPlanes planes_;
};

// None when the view's document cannot take a layer. With ask, the Layer
// Options dialog edits the options first (a cancel fails silently).
TMakeLayerCommand* NewMakeLayerCommand(TView* view, bool ask = false);

class TNewLayerCommand : public TImageCommand {
 public:
  ~TNewLayerCommand() override;
  // A layer with the options (blend mode 26: a background layer at 0
  // without transparency), or the layer given, inserted at the index (-1:
  // on top) with the group flag; fill-with-neutral fills it with its blend
  // mode's neutral colour.
  void InitNewLayer(CommandNumber number, TView* view, const SheetOptions& options, uint8_t groupFlag,
                    int16_t insertIndex, const SheetRef& layer, bool fillNeutral);

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { DoImage(); }

 private:
  void Exchange(bool flat);

  int16_t shown_ = -1;
  int16_t insert_ = 0;
  SheetOptions options_;
  uint8_t groupFlag_ = 0;
  SheetRef layer_;
  SheetListRef list_;
  ChannelMaskBits targetMask_ = 0;
  ChannelMaskBits shownMask_ = 0;
  bool hadNoList_ = false;
  bool fillNeutral_ = false;
  ChannelPlanes planes_;
};

// New Layer with options (none: defaults named uniquely). With ask, the New
// Layer dialog edits options, group and fill first (a cancel fails silently).
TNewLayerCommand* NewAddLayerCommand(TView* view, const SheetOptions* options, uint8_t groupFlag,
                                     int16_t insertIndex, bool fillNeutral, bool ask = false);
TNewLayerCommand* NewAddLayerCommandForSheet(TView* view, const SheetRef& layer, uint8_t groupFlag,
                                             CommandNumber number, int16_t insertIndex);

class TDeleteLayerCommand : public TImageCommand {
 public:
  ~TDeleteLayerCommand() override;
  void InitDeleteLayer(TView* view, int16_t index);

 protected:
  void Prepare() override;
  void DoImage() override;

 private:
  int16_t shown_ = -1;
  int16_t deleted_ = 0;
  int16_t current_ = 0;
  SheetListRef list_;
  bool flatten_ = false;
  ChannelPlanes planes_;
};

// Delete Layer after Defloat.
TDeleteLayerCommand* NewDeleteLayerCommand(TView* view, int16_t index);

// Whether a layer can be added: 8 bits, not indexed nor multichannel,
// fewer than 6 layers (and, with the test, the view targets the composite).
bool ModeAllowsLayers(ImageMode mode, int16_t depth);
bool CanAddLayer(TView* view, bool compositeTargetTest);
// The base layer name made unique among the layers.
void MakeUniqueLayerName(CountedString& name, const TLayeredImage& image);
void MakeUniqueLayerNameFrom(CountedString& name, const TLayeredImage& image);
// Layers whose non-zero group number no other layer shares lose it.
bool ClearLonelyGroups(TLayeredImage& image);
// Alerts 3065/3066/3067 about hidden layers; a cancel fails silently.
void WarnAboutHiddenLayers(TImageDocument& document, bool ask);
