/*
 * Edits the blend settings of the floating selection while a preview shows them in the document.
 * CompositingOptions creates one change command and runs the dialog on it; the controls start from
 * the command's old settings, and StoreSettings turns them into its new settings. After OK that
 * same command is posted, and on Cancel or a failure it is reverted and freed. The preference unit
 * enables and starts the menu command and keeps the state of the preview box. SetCommand has to
 * come before SetTargetView, which fills the controls from the command.
 */
#include "operations/CompositingOptionsDialog.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/commands/MenuServices.h"
#include "framework/controls/Button.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/commands/CompositingChangeCommand.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/BlendRangeCluster.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayerDialogs.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

// The float's modes, in the order of the mode popup's menu.
const BlendMode* const kModeList = BlendModeListWithClear;

// Separators count too, because the popup's item numbers run over them; the end mark does not.
int16_t ModeListLength() {
  int16_t n = 0;
  while (kModeList[n] != kBlendListEnd) ++n;
  return n;
}

// The blend-if cluster reads and writes the ranges of layer options.
SheetOptions RangesAsOptions(const FloatBlendSettings& settings) {
  // Just the ranges are carried over; the other options keep their defaults, and callers take
  // nothing but the ranges back.
  SheetOptions options;
  options.ranges = settings.ranges;
  return options;
}

}  // namespace

// ---- The dialog ----

void TCompositingOptionsDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  mode_ = DialogItemAs<TPopup>(*this, FourCC("mode"));
  opacity_ = DialogItemAs<TFixedPoint>(*this, FourCC("opac"));
  // Zero is not offered: StoreSettings clamps to the same 1..100.
  opacity_->SetRange(1, 100);
  opacity_->SetActive(true);
  protect_ = DialogItemAs<TCheckBox>(*this, FourCC("prot"));
  // Only the template for a float that takes part in blend-if has them.
  ranges_ = dynamic_cast<TBlendRangeCluster*>(FindSubView(FourCC("rang")));
}

void TCompositingOptionsDialog::SetCommand(TImageOpCommand* command) {
  // A command of another class gives null, and the methods that use command_ test for that.
  command_ = dynamic_cast<TCompositingChangeCommand*>(command);
  TPreviewFilterDialog::SetCommand(command);
}

void TCompositingOptionsDialog::SetTargetView(TRasterView* view) {
  TPreviewFilterDialog::SetTargetView(view);
  // Without a command there is no document to judge the modes by and no settings to show.
  if (command_ == nullptr) return;
  TImageDocument* document = command_->Document();
  const TLayeredImage* image = document->GetLayeredImage();
  // Behind, Clear and protection need a target that can be transparent.
  transparencyUsable_ = !image->HasNoLayers() && image->CurrentLayerHasTransparency(true);
  const ControlServices& services = GetControlServices();
  // The menu services are optional; without them the items keep their state and the values are
  // still set.
  if (services.menuItemCount && services.enableMenuItem) {
    const PopupMenuRef menu = mode_->GetMenu();
    const int16_t length = ModeListLength();
    // Items count from 1. Taking the smaller of the two lengths keeps the loop inside both the
    // menu and the mode list.
    for (int n = std::min<int>(services.menuItemCount(menu), length); n >= 1; --n) {
      const BlendMode mode = BlendModeListItem(int16_t(n), kModeList);
      if (mode == kBlendListSeparator) continue;
      services.enableMenuItem(menu, n,
                              IsBlendModeAllowed(mode, document->Mode(), 1) &&
                                  (!IsClearOrBehindMode(mode) || transparencyUsable_));
    }
  }
  // No redraw here; the old settings are the starting point, and RequestPreview goes back to the
  // same ones.
  SetValues(command_->OldSettings(), false);
}

BlendMode TCompositingOptionsDialog::ChosenMode() {
  const int16_t item = mode_->GetCurrentItem();
  // No choice, an item past the list or a separator falls back to the mode last set by SetValues.
  if (item < 1 || item > ModeListLength()) return settings_.blendMode;
  const BlendMode mode = BlendModeListItem(item, kModeList);
  return mode == kBlendListSeparator ? settings_.blendMode : mode;
}

void TCompositingOptionsDialog::UpdateProtectBox(BlendMode mode, bool value, bool redraw) {
  SetupBlendControls(protect_, mode, value, transparencyUsable_, false, redraw);
}

void TCompositingOptionsDialog::SetValues(const FloatBlendSettings& settings, bool redraw) {
  // Kept whole, because StoreSettings starts from this copy: whatever has no usable control passes
  // through unchanged, such as the ranges in the plain template.
  settings_ = settings;
  BlendMode mode = settings.blendMode;
  mode_->SetCurrentItem(FindBlendModeInList(mode, kModeList), redraw);
  opacity_->SetValue(OpacityPercent(settings.opacity), redraw);
  UpdateProtectBox(settings.blendMode, settings.protectTransparency != 0, redraw);
  if (ranges_ != nullptr && command_ != nullptr) ranges_->SetValues(*command_->Document(), RangesAsOptions(settings), redraw);
}

void TCompositingOptionsDialog::StoreSettings(bool, TImageOpCommand* command) {
  // The values go into the command handed in, which need not be command_; another class is
  // ignored.
  auto* target = dynamic_cast<TCompositingChangeCommand*>(command);
  if (target == nullptr) return;
  FloatBlendSettings settings = settings_;
  settings.blendMode = ChosenMode();
  // Takes in digits typed but not yet committed by the field; without it the opacity could lag
  // behind what is shown.
  opacity_->ParseText();
  const int32_t percent = std::clamp(opacity_->GetValue(), int32_t(1), int32_t(100));
  // Percent to 0..255, rounded to nearest: 50 gives (12750 + 50) / 100 = 128, 1 gives 3 and 100
  // gives 255.
  settings.opacity = uint8_t((percent * 255 + 50) / 100);
  // A dimmed box shows what the mode forces, not a choice.
  if (!protect_->IsDimmed()) settings.protectTransparency = protect_->IsChecked() ? 1 : 0;
  if (ranges_ != nullptr) {
    SheetOptions options = RangesAsOptions(settings);
    // The cluster works on layer options, so the ranges go through a temporary one and come back
    // alone.
    ranges_->GetValues(options);
    settings.ranges = options.ranges;
  }
  target->SetNewSettings(settings);
}

void TCompositingOptionsDialog::RequestPreview() {
  // The controls must hold the old values before the base class asks for the new preview.
  if (command_ != nullptr) SetValues(command_->OldSettings(), true);
  TPreviewFilterDialog::RequestPreview();
}

int32_t TCompositingOptionsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The data pointer is read as an event record for key events alone, so the code is tested before
  // the cast.
  if ((code == kControlKeyEventCode || code == kKeyDownEventCode) && data != nullptr && ranges_ != nullptr) {
    // Ctrl with a digit chooses a band of the blend-if ranges.
    const auto* event = static_cast<const EventRecord*>(data);
    const char key = char(event->CharacterCode());
    // A digit the cluster does not accept is not swallowed; it goes on to the base class like any
    // other key.
    if ((event->modifiers & kControlModifier) != 0 && key >= '0' && key <= '9' && ranges_->SelectBandByDigit(key))
      return 1;
  }
  if (code == kPopupChoiceEvent && source == mode_) {
    // The box is set up again for the new mode before the preview restarts, since a mode may force
    // its state and dim it. Passing the present check mark keeps the user's choice where the mode
    // allows one.
    UpdateProtectBox(ChosenMode(), protect_->IsChecked(), true);
    RestartPreview();
  } else if (code == kCheckBoxHitEvent && source == protect_) {
    RestartPreview();
  }
  return TPreviewFilterDialog::DoEvent(code, source, data);
}

// ---- The preference units ----

TCompositingPrefsUnit::TCompositingPrefsUnit() : TLinkedPrefsUnit(FourCC("cmpc"), 1, "cmpc") {}

void TCompositingPrefsUnit::ReadBlock(TStreamReader* reader) {
  // Any stored nonzero value becomes 1, and no stored block means on.
  preview_ = reader != nullptr ? (reader->ReadBoolean() != 0 ? 1 : 0) : 1;
}

void TCompositingPrefsUnit::WriteBlock(TStreamWriter& writer) { writer.WriteBoolean(preview_); }

void TCompositingPrefsUnit::SetupMenus(PrefsViewContext& context) {
  // While a modal dialog runs the command's enabled state is left as it is.
  if (gApplication != nullptr && gApplication->IsModal()) return;
  if (const ViewMenuState* state = AsViewMenuState(context))
    GetMenuServices().SetCommandEnabled(kCompositingOptionsCommand, state->floatMatches);
}

bool TCompositingPrefsUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  if (command != kCompositingOptionsCommand) return false;
  const ViewMenuState* state = AsViewMenuState(context);
  // The condition of SetupMenus is tested again, so a command that arrives without a fresh menu
  // still does nothing. False leaves it to other handlers.
  if (state == nullptr || !state->floatMatches) return false;
  CompositingOptions(state->rasterView);
  return true;
}

TCompositingPrefsUnit& CompositingPrefsUnit() {
  static TCompositingPrefsUnit unit;
  return unit;
}

TDialogPosition& CompositingDialogPosition() {
  static TDialogPosition position(FourCC("pcsL"));
  return position;
}

// ---- Running it ----

namespace {

void RunCompositingDialog(TRasterView* view, TCompositingChangeCommand* command) {
  // Used without a null test: CompositingOptions has already made sure that the document has a
  // float.
  TFloatImage* floating = command->Document()->GetLayeredImage()->GetFloat();
  floating->UpdateChannelMap();
  // No blend-if range can take part for some floats: no ranges to offer.
  const int16_t templateId = floating->UsesBlendIf() ? kCompositingOptionsTemplate : kCompositingOptionsPlainTemplate;
  auto* dialog = OpenPreviewDialogFromTemplate<TCompositingOptionsDialog>(templateId);
  // The dialog closes itself on every path from here.
  dialog->RunPreviewDialog(view, command, CompositingDialogPosition(), CompositingPrefsUnit().PreviewOn());
}

}  // namespace

void CompositingOptions(TView* view) {
  auto* raster = dynamic_cast<TRasterView*>(view);
  TImageDocument* document = ImageDocumentOfView(view);
  if (raster == nullptr || document == nullptr || !document->GetLayeredImage()->HasFloat()) return;
  // Created outside the frame, so the failure branch can still reach it.
  TCompositingChangeCommand* command = NewCompositingChangeCommand(kCompositingOptionsCommand, view, true);
  FailureFrame frame;
  if (!frame.Try([&] { RunCompositingDialog(raster, command); })) {
    // Cancel or a failure: the float keeps its settings.
    command->Revert();
    // Freed after Revert, which still needs the command's old settings.
    command->Free();
  }
  // Catch is not called, so after a failure Pop passes it on and the freed command is never
  // posted.
  frame.Pop();
  PostImageCommand(command);
}

void InstallCompositingOptions() {
  RegisterObjectClass<TCompositingOptionsDialog>("TCompositingOptionsDialog");
  // These two calls are made for their effect: the first one creates the static object.
  CompositingPrefsUnit();
  CompositingDialogPosition();
}
