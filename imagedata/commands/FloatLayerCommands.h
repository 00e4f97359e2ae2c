#pragma once
// The floating selection turned into a new layer above the current one,
// and moved onto another layer.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"

inline constexpr CommandNumber kFloatToLayerCommand = 1099;
inline constexpr CommandNumber kMoveFloatToLayerCommand = 5050;

class TFloatToLayerCommand : public TImageCommand {
 public:
  ~TFloatToLayerCommand() override;

 protected:
  // Takes the float's planes, shape, layer mask and mask sense.
  void Prepare() override;
  // Fills the new current layer from them (39966 when the float's area is
  // empty or outside the image).
  void DoImage() override;
  // The sub-commands (Delete, then New Layer) undo and redo the structure.
  void UndoImage() override {}
  void RedoImage() override {}

 private:
  ChannelPlanes planes_;
  PlaneRef shape_;
  PlaneRef layerMask_;
  bool maskInverted_ = false;
};

// None unless a layer can be added and a float exists.
TFloatToLayerCommand* NewLayerFromFloatCommand(TView* view, bool ask = false);

class TMoveFloatToLayerCommand : public TImageCommand {
 public:
  void InitMoveFloat(TView* view, int16_t toLayer);

 protected:
  // Also undo and redo: the float leaves one layer for the other.
  void DoImage() override;

 private:
  int16_t from_ = 0;
  int16_t to_ = 0;
  ChannelMaskBits targetMask_ = 0;
  int32_t savedMode_ = 0;
  bool modeSaved_ = false;
};

TMoveFloatToLayerCommand* NewMoveFloatToLayerCommand(TView* view, int16_t toLayer);
