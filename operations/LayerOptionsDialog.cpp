/*
 * Edits a layer's options through a Layer Options command while the document previews them. The
 * items have to be found by InitItems first, and SetCommand has to come before SetTargetView,
 * which fills nothing when no command is held. Values enter through SetValues and leave through
 * StoreSettings, which starts from the options it was last given. A change of the group box or the
 * mode popup restarts the preview.
 */
#include "operations/LayerOptionsDialog.h"

#include "framework/commands/EventRecord.h"
#include "framework/controls/Button.h"
#include "framework/controls/EditText.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/commands/LayerOptionsCommand.h"
#include "imagedata/document/BlendRangeCluster.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayerDialogs.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

void TSheetOptionsDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  items_ = FindSheetOptionItems(*this);
  ranges_ = DialogItemAs<TBlendRangeCluster>(*this, FourCC("rang"));
}

void TSheetOptionsDialog::SetCommand(TImageOpCommand* command) {
  // Any other kind of command gives null here, which the methods that read command_ test for.
  command_ = dynamic_cast<TLayerOptionsCommand*>(command);
  TPreviewFilterDialog::SetCommand(command);
}

void TSheetOptionsDialog::SetTargetView(TRasterView* view) {
  TPreviewFilterDialog::SetTargetView(view);
  if (command_ == nullptr) return;
  TImageDocument* document = command_->Document();
  SheetOptions options = command_->OldOptions();
  EnableBlendModeMenu(items_.mode->GetMenu(), document->Mode());
  // Only the local copy falls back to mode 0, so the command's old options keep their own mode.
  if (!IsBlendModeAllowed(options.blendMode, document->Mode(), 1)) options.blendMode = 0;
  SetValues(options, command_->OldGroupFlag(), command_->Layer(),
            document->GetLayeredImage()->IsBackgroundPlain(), false);
}

void TSheetOptionsDialog::SetValues(const SheetOptions& options, uint8_t groupFlag, int16_t layer,
                                    bool backgroundPlain, bool redraw) {
  options_ = options;
  group_ = groupFlag;
  layer_ = layer;
  backgroundPlain_ = backgroundPlain;
  bottom_ = layer == 0;
  CountedString name = options.name;
  // The default name goes into the local copy alone: options_.name stays empty, and StoreSettings
  // builds the same default again for reading the items.
  if (name.IsEmpty()) DefaultLayerName(layer, backgroundPlain, name);
  ShowSheetOptions(items_, options, name, redraw);
  // The bottom layer has nothing below to group with.
  items_.group->SetDimmed(bottom_, redraw);
  if (!bottom_) items_.group->SetChecked(groupFlag != 0, redraw);
  if (command_ != nullptr) ranges_->SetValues(*command_->Document(), options, redraw);
}

void TSheetOptionsDialog::StoreSettings(bool, TImageOpCommand* command) {
  auto* target = dynamic_cast<TLayerOptionsCommand*>(command);
  if (target == nullptr) return;
  SheetOptions options = options_;
  CountedString defaultName;
  DefaultLayerName(layer_, backgroundPlain_, defaultName);
  ReadSheetOptions(items_, options, defaultName);
  // The dimmed box of the bottom layer is not read. Layer 0 that came with flag 1 stores 1 again,
  // whatever the box shows.
  const uint8_t group = bottom_ ? group_ : uint8_t(items_.group->IsChecked() ? 1 : 0);
  ranges_->GetValues(options);
  target->SetNewOptions(options, group);
}

void TSheetOptionsDialog::RequestPreview() {
  // The items go back first, so settings read from them afterwards are the old ones.
  if (command_ != nullptr)
    SetValues(command_->OldOptions(), command_->OldGroupFlag(), layer_, backgroundPlain_, true);
  TPreviewFilterDialog::RequestPreview();
}

int32_t TSheetOptionsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if ((code == kControlKeyEventCode || code == kKeyDownEventCode) && data != nullptr) {
    // Ctrl with a digit chooses a band of the blend-if ranges.
    const auto* event = static_cast<const EventRecord*>(data);
    const char key = char(event->CharacterCode());
    // A digit the cluster does not take is not consumed and goes on to the base class.
    if ((event->modifiers & kControlModifier) != 0 && key >= '0' && key <= '9' && ranges_ != nullptr &&
        ranges_->SelectBandByDigit(key))
      return 1;
  }
  // There is no return here: the base class still gets the event after the restart.
  if ((code == kCheckBoxHitEvent && source == items_.group) || (code == kPopupChoiceEvent && source == items_.mode))
    RestartPreview();
  return TPreviewFilterDialog::DoEvent(code, source, data);
}

TDialogPosition& LayerOptionsDialogPosition() {
  static TDialogPosition position(FourCC("lyoL"));
  return position;
}

uint8_t& LayerOptionsPreviewSetting() {
  static uint8_t setting = 1;
  return setting;
}

void RunLayerOptionsPreviewDialog(TView* view, TLayerOptionsCommand* command) {
  auto* raster = dynamic_cast<TRasterView*>(view);
  // Failing before the dialog is opened leaves no dialog to close.
  FailIfNull(raster);
  auto* dialog = OpenPreviewDialogFromTemplate<TSheetOptionsDialog>(kLayerOptionsPreviewTemplate);
  // The dialog closes itself on every path from here.
  dialog->RunPreviewDialog(raster, command, LayerOptionsDialogPosition(), LayerOptionsPreviewSetting());
}

void InstallLayerOptionsDialog() {
  RegisterObjectClass<TSheetOptionsDialog>("TSheetOptionsDialog");
  // Called for its side effect: the static position is constructed at installation, not at the
  // first run.
  LayerOptionsDialogPosition();
  SetLayerOptionsDialogRunner(RunLayerOptionsPreviewDialog);
}
