#pragma once
// The Layer Options dialog with a live preview (template 2502): the layer's
// name, blend mode, opacity, group flag and blend-if ranges, shown in the
// document while they are edited. It edits a Layer Options command, which
// the caller posts after OK.
#include <cstdint>

#include "imagedata/document/LayerDialogs.h"
#include "imagedata/document/SheetOptions.h"
#include "operations/PreviewFilterDialog.h"

class TBlendRangeCluster;
class TLayerOptionsCommand;

constexpr int16_t kLayerOptionsPreviewTemplate = 2502;

class TSheetOptionsDialog : public TPreviewFilterDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void InitItems() override;
  // Reset: the layer's options from before the dialog, then a new preview.
  void RequestPreview() override;
  // The dialog's values into the Layer Options command.
  void StoreSettings(bool final, TImageOpCommand* command) override;
  void SetCommand(TImageOpCommand* command) override;
  using TPreviewFilterDialog::SetTargetView;
  void SetTargetView(TRasterView* view) override;

  void SetValues(const SheetOptions& options, uint8_t groupFlag, int16_t layer, bool backgroundPlain, bool redraw);

 private:
  TLayerOptionsCommand* command_ = nullptr;
  SheetOptions options_;
  int16_t layer_ = 0;
  uint8_t group_ = 0;
  bool bottom_ = false;
  bool backgroundPlain_ = false;
  SheetOptionItems items_;
  TBlendRangeCluster* ranges_ = nullptr;
};

// Where the dialog was last ('lyoL').
TDialogPosition& LayerOptionsDialogPosition();
// Whether the dialog previews in the document (on at start, kept for the run).
uint8_t& LayerOptionsPreviewSetting();
// Runs the dialog for the command on the view; anything but OK raises the
// silent failure. The dialog is freed on every path.
void RunLayerOptionsPreviewDialog(TView* view, TLayerOptionsCommand* command);
// Registers the dialog's class and makes it the one Layer Options runs.
void InstallLayerOptionsDialog();
