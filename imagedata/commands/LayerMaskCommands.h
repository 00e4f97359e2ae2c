#pragma once
// Layer-mask commands (add, remove with or without applying it, enable)
// and the layer change with or without the channels a view targets.
#include <cstdint>

#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/ChannelInfo.h"
#include "imagedata/document/Sheet.h"

inline constexpr CommandNumber kAddLayerMaskCommand = 5058;
inline constexpr CommandNumber kRemoveLayerMaskCommand = 5059;
inline constexpr CommandNumber kLayerChangeCommand = 5049;

class TLayerMaskFlagCommand : public TImageCommand {
 public:
  void InitFlag(TImageDocument* document, int16_t layer, bool disabled, bool canUndo);

 protected:
  // Exchanges the layer's mask-disabled flag with the command's value.
  void DoImage() override;

 private:
  int16_t layer_ = 0;
  uint8_t value_ = 0;
};

TLayerMaskFlagCommand* NewLayerFlagCommand(TImageDocument* document, int16_t layer, bool disabled, bool canUndo);

class TAddLayerMaskCommand : public TImageCommand {
 public:
  ~TAddLayerMaskCommand() override;
  void InitAddMask(TImageDocument* document, bool targetMask);

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { DoImage(); }

 private:
  PlaneRef mask_;
  ChannelInfo record_;
  int16_t layer_ = 0;
  bool targetMask_ = false;
};

// Add Layer Mask after Defloat and an empty snapshot.
TAddLayerMaskCommand* NewAddLayerMaskCommand(TImageDocument* document, bool targetMask);

class TRemoveLayerMaskCommand : public TImageCommand {
 public:
  ~TRemoveLayerMaskCommand() override;
  void InitRemoveMask(TImageDocument* document, int16_t layer, bool apply);

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { DoImage(); }
  void CommitImage() override;

 private:
  void Invalidate();

  PlaneRef mask_;
  PlaneRef previous_;
  PlaneRef next_;
  int16_t layer_ = -1;
  bool apply_ = false;
};

// Alert 3068: item 1 applies the mask, item 3 discards it, anything else
// fails silently.
bool AskApplyLayerMask();
// Remove Layer Mask (layer -1: the current one) after Defloat and an empty
// snapshot.
TRemoveLayerMaskCommand* NewRemoveLayerMaskCommand(TImageDocument* document, int16_t layer, bool apply);

// Layer Change: selects a layer; with solo, onto a hidden layer, only that
// layer stays visible. Undo and redo select the other layer again; the
// visibility the solo rule changed stays.
class TSelectLayerCommand : public TImageCommand {
 public:
  void InitSelect(TView* view, int16_t layer, bool solo);

 protected:
  void DoImage() override;

 private:
  int16_t layer_ = 0;
  bool solo_ = false;
};

// None when the layer is already current.
TSelectLayerCommand* NewSelectLayerCommand(TView* view, int16_t layer, bool solo);

// Layer Change with the channels the view targets and shows.
class TSelectLayerTargetCommand : public TImageCommand {
 public:
  void InitSelectTarget(TView* view, int16_t layer, ChannelMaskBits target, ChannelMaskBits shown);

 protected:
  void Prepare() override;
  void DoImage() override;

 private:
  int16_t layer_ = 0;
  ChannelMaskBits target_ = 0;
  ChannelMaskBits shown_ = 0;
};

TSelectLayerTargetCommand* NewSelectLayerAndTargetCommand(TView* view, int16_t layer, ChannelMaskBits target,
                                                          ChannelMaskBits shown);
