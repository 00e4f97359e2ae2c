#pragma once
// Layer Options: the undoable change of a layer's options (name, blend
// mode, opacity, blend-if ranges) and of its group flag. The command sits on
// the image-operation base, so a live preview applies the new options while
// the dialog is open and takes them back out; do and redo apply them, undo
// restores the old ones. Also the quick forms the Layers palette uses for
// its opacity keys and mode menu, and the dialog's entry point.
#include <cstdint>
#include <functional>

#include "imagedata/commands/ImageOpCommand.h"
#include "imagedata/document/SheetOptions.h"

inline constexpr CommandNumber kLayerOptionsCommand = 1102;

class TLayerOptionsCommand : public TImageOpCommand {
 public:
  // Old and new options and group flag are the layer's. A layer without
  // opaque pixels is not refused.
  // Frees the command when it fails (the image-operation initialiser does).
  void InitLayerOptions(TView* view, int16_t layer, TImageOpCommand* source = nullptr);

  // Stores new options (nothing when they equal the current new ones), so
  // that the next preview applies them.
  void SetNewOptions(const SheetOptions& options, uint8_t groupFlag);
  // Takes a preview back out: the old options again.
  void Revert();

  int16_t Layer() const { return layer_; }
  const SheetOptions& OldOptions() const { return oldOptions_; }
  uint8_t OldGroupFlag() const { return oldGroup_; }
  const SheetOptions& NewOptions() const { return newOptions_; }
  uint8_t NewGroupFlag() const { return newGroup_; }

  void PrepareTarget() override;
  TImageOpCommand* NewReducedScaleCommand() override;
  bool CanMakeReducedScaleCommand() const override { return true; }

 protected:
  void Apply() override { ApplyLayerOptions(newOptions_, newGroup_); }
  void Unapply() override { ApplyLayerOptions(oldOptions_, oldGroup_); }

 private:
  void ApplyLayerOptions(const SheetOptions& options, uint8_t groupFlag);

  int16_t layer_ = 0;
  SheetOptions oldOptions_;
  uint8_t oldGroup_ = 0;
  SheetOptions newOptions_;
  uint8_t newGroup_ = 0;
};

TLayerOptionsCommand* NewLayerOptionsCommand(TView* view, int16_t layer);
// A Layer Options command with these new options, handed to the
// application.
void PostLayerOptionsCommand(TView* view, int16_t layer, const SheetOptions& options, uint8_t groupFlag);
// Nothing for a single-layer image or when the layer has the value already.
void SetLayerOpacity(TView* view, int16_t layer, uint8_t opacity);
void SetLayerBlendMode(TView* view, int16_t layer, BlendMode mode);

// The Layer Options dialog with live preview for the layer: OK posts the
// change, Cancel (a silent failure that passes on) leaves the document as
// it was. The dialog lives with the image operations, which install its
// runner at start-up; the runner raises when the dialog is not confirmed.
// Without a runner, and for a single-layer image, nothing happens.
void DoLayerOptions(TView* view, int16_t layer);
using LayerOptionsDialogRunner = std::function<void(TView* view, TLayerOptionsCommand* command)>;
void SetLayerOptionsDialogRunner(LayerOptionsDialogRunner runner);
