#pragma once
// Floating-selection commands: lifting the selected pixels of the target
// into a new float (the move tool, free transform, the selection commands),
// and the layer-command base of the commands that build a new float from
// elsewhere (paste, paste into, drags between documents, type placement).
#include "framework/objects/RefCounted.h"
#include "imagedata/BlendRecord.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/commands/MaskSource.h"
#include "imagedata/document/FloatImage.h"

// Nothing left to lift into a float or a layer.
constexpr ErrorCode kNothingToLiftError = ErrorCode(uint16_t(39966));

class TFloatSelectionCommand : public TImageCommand {
 public:
  ~TFloatSelectionCommand() override;
  void InitFloatSelection(CommandNumber number, TImageDocument* document, ChannelMaskBits mask,
                          const FloatImageRef& floatImage, const PlaneRef& eraseMask, bool allocateBackup,
                          bool addDeselect, TImageCommand* sub);
  const FloatImageRef& Float() const { return float_; }
  void SetFloat(const FloatImageRef& floatImage) { float_ = floatImage; }

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { DoImage(); }

 private:
  FloatImageRef float_;
  ChannelPlanes newBackup_;
  ChannelPlanes cleared_;
  ChannelPlanes exchanged_;
  PlaneRef erase_;
  ChannelMaskBits mask_ = 0;
  bool allocateBackup_ = false;
  bool addDeselect_ = false;
};

// Lifts the selection of the view's target (the whole image without one)
// into a float; copy only leaves the target's pixels where they are. A float
// that already holds exactly the target channels is taken as it is. Raises
// 39966 when the selection covers no pixel of a layer with transparency.
TFloatSelectionCommand* NewFloatSelectionCommand(CommandNumber number, TView* view, bool copyOnly,
                                                 FloatImageRef& out);
// The given sub-command is freed when the command cannot be made.
TFloatSelectionCommand* MakeFloatSelectionCommand(CommandNumber number, TImageDocument* document,
                                                  ChannelMaskBits mask, const FloatImageRef& floatImage,
                                                  const PlaneRef& eraseMask, bool allocateBackup, bool addDeselect,
                                                  TImageCommand* sub);

class TLayerCommand : public TImageCommand {
 public:
  ~TLayerCommand() override;
  // For the view: a channel snapshot, then Delete over the area (delete
  // first) or Deselect, so any earlier float is committed first. A failure
  // frees the command.
  void InitLayerCommand(CommandNumber number, TView* view, bool deleteFirst, const LongRect* area);
  void DoIt() override;
  // A new float over the rectangle with new planes for the view's targets.
  void SaveLayerArea(const LongRect& rect);
  // Replaces the float the command will install.
  void SetUndoImage(const FloatImageRef& floatImage) { newFloat_ = floatImage; }
  const FloatImageRef& NewFloat() const { return newFloat_; }

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  // Makes and fills the new float (none in the base).
  virtual void BuildFloat() {}
  // Cuts the float to its shape's non-zero pixels (dropping it when none).
  virtual void TrimFloatToShape();

  FloatImageRef newFloat_;
  ChannelPlanes backup_;
  ChannelMaskBits targetMask_ = 0;
  bool backupAllocated_ = false;
};

// A float filled with the foreground colour through the source's mask,
// blended as the state says and limited by the selection of the moment.
class TMaskFillLayerCommand : public TLayerCommand {
 public:
  ~TMaskFillLayerCommand() override;
  void InitMaskFill(CommandNumber number, TView* view, const MaskSourceRef& source, const BlendState& state);

 protected:
  void Prepare() override;
  void BuildFloat() override;
  void TrimFloatToShape() override {}

 private:
  MaskSourceRef source_;
  BlendState state_;
  PlaneRef selection_;
};

TMaskFillLayerCommand* NewSourcedLayerCommand(CommandNumber number, TView* view, const MaskSourceRef& source,
                                              const BlendState& state);

// A failure raised to stop a command silently.
[[noreturn]] void FailSilently();
