/*
 * Runs the dialogs that set a layer's name, blend mode, opacity, grouping and neutral fill. Both
 * entry points go through RunSheetDialog, which fills a TNewSheetDialog, shows it modally and
 * reads the result back. The dialog keeps the starting options and lays the items' values over
 * them, so fields without an item pass through unchanged. A menu position past the blend mode list
 * stands for a background layer and is read as kBlendListEnd, which switches the other items off.
 */
#include "imagedata/document/LayerDialogs.h"

#include <algorithm>

#include "framework/controls/Button.h"
#include "framework/controls/EditText.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/document/BlendRangeCluster.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kGeneralList = 1002;
constexpr uint16_t kBackgroundNameItem = 17;
// One title of the fill check box per blend mode (item mode + 1).
constexpr uint16_t kFillTitleList = 2500;

// The list must end in kBlendListEnd, which is not counted.
int16_t ListLength(const BlendMode* list) {
  int16_t n = 0;
  while (list[n] != kBlendListEnd) ++n;
  return n;
}

// The mode of a menu position; positions past the list are its end.
BlendMode LayerModeAt(int n) {
  // Positions count from 1, so 0 is also answered with the end mark.
  return n >= 1 && n <= ListLength(LayerBlendModeList) ? BlendModeListItem(int16_t(n), LayerBlendModeList)
                                                      : BlendMode(kBlendListEnd);
}

const ControlServices& Services() { return GetControlServices(); }

}  // namespace

// Rounds to the nearest percent: 255 gives 25628 / 255 = 100 and 128 gives 50. Each percent from 1
// to 100 survives the way through ReadSheetOptions and back, but a byte need not: 127 shows as 50
// and is read as 128.
int32_t OpacityPercent(uint8_t opacity) { return (int32_t(opacity) * 100 + 128) / 255; }

SheetOptionItems FindSheetOptionItems(TTGDialog& dialog) {
  SheetOptionItems items;
  items.name = DialogItemAs<TEditText>(dialog, FourCC("name"));
  items.mode = DialogItemAs<TPopup>(dialog, FourCC("mode"));
  items.opacity = DialogItemAs<TFixedPoint>(dialog, FourCC("opac"));
  items.opacity->SetRange(1, 100);
  items.opacity->SetActive(true);
  items.group = DialogItemAs<TCheckBox>(dialog, FourCC("prot"));
  return items;
}

void ShowSheetOptions(const SheetOptionItems& items, const SheetOptions& options, const CountedString& name,
                      bool redraw) {
  items.name->SetText(name, redraw);
  BlendMode mode = options.blendMode;
  items.mode->SetCurrentItem(FindBlendModeInList(mode, LayerBlendModeList), redraw);
  items.opacity->SetValue(OpacityPercent(options.opacity), redraw);
}

void ReadSheetOptions(const SheetOptionItems& items, SheetOptions& options, const CountedString& blankName) {
  CountedString name;
  items.name->GetText(name);
  // Trimming comes before the length test, so a name of blanks counts as empty and blankName is
  // used.
  TrimCountedStringBlanks(name);
  options.SetName(name.Length() == 0 ? blankName : name);
  // Parsing comes first so that GetValue reflects the typed text. The clamp then holds the result
  // to 1 to 100 before it is scaled to a byte, 50 becoming (12750 + 50) / 100 = 128.
  items.opacity->ParseText();
  const int32_t percent = std::clamp(items.opacity->GetValue(), int32_t(1), int32_t(100));
  options.opacity = uint8_t((percent * 255 + 50) / 100);
  options.blendMode = LayerModeAt(items.mode->GetCurrentItem());
}

void EnableBlendModeMenu(PopupMenuRef menu, ImageMode imageMode) {
  // The menu services are optional; without them the menu stays as it is.
  if (menu == nullptr || !Services().menuItemCount || !Services().enableMenuItem) return;
  for (int n = Services().menuItemCount(menu); n >= 1; --n)
    Services().enableMenuItem(menu, n, IsBlendModeAllowedWithTransparency(imageMode, LayerModeAt(n)));
}

void RemoveTrailingModeItems(PopupMenuRef menu) {
  if (menu == nullptr || !Services().menuItemCount || !Services().removeMenuItem) return;
  // Works from the bottom and stops at the first item that has a real mode. With one extra item
  // only that one goes, and a menu no longer than the list loses nothing.
  for (int n = Services().menuItemCount(menu); n >= 1 && LayerModeAt(n) == kBlendListEnd; --n)
    Services().removeMenuItem(menu, n);
}

TNewSheetDialog::~TNewSheetDialog() {
  // The menu is shared with later dialogs: they must not see the extra item.
  if (mode_ != nullptr) RemoveTrailingModeItems(mode_->GetMenu());
}

void TNewSheetDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  const SheetOptionItems items = FindSheetOptionItems(*this);
  name_ = items.name;
  mode_ = items.mode;
  opacity_ = items.opacity;
  groupBox_ = items.group;
  // The fill box may be absent, in which case the pointer is null and UpdateFillCheckBox does
  // nothing.
  fillBox_ = dynamic_cast<TCheckBox*>(FindSubView(FourCC("fill")));
}

void TNewSheetDialog::SetUpModePopup(ImageMode imageMode, bool extraItem) {
  PopupMenuRef menu = mode_->GetMenu();
  if (extraItem && menu != nullptr && Services().appendMenuItem && Services().menuItemCount) {
    // Old extra items go first, so a repeated call cannot add the background item twice. The menu
    // is then set again with the same choice.
    RemoveTrailingModeItems(menu);
    Services().appendMenuItem(menu, CountedString(IndexedString(kGeneralList, kBackgroundNameItem)));
    mode_->SetMenu(menu, mode_->GetCurrentItem());
  }
  EnableBlendModeMenu(menu, imageMode);
  if (extraItem) mode_->SetMaximum(mode_->CountItems(), false);
}

void TNewSheetDialog::SetOptions(const SheetOptions& options) {
  options_ = options;
  givenName_ = options.name;
  ShowSheetOptions({name_, mode_, opacity_, groupBox_}, options, options.name, false);
}

BlendMode TNewSheetDialog::ChosenMode() { return LayerModeAt(mode_->GetCurrentItem()); }

void TNewSheetDialog::GetOptions(SheetOptions& options) {
  options = options_;
  ReadSheetOptions({name_, mode_, opacity_, groupBox_}, options, givenName_);
}

void TNewSheetDialog::SetGroupOption(bool value, bool allowed) {
  group_ = value;
  groupAllowed_ = allowed;
  groupBox_->SetChecked(value, false);
  groupBox_->SetDimmed(!allowed, false);
}

void TNewSheetDialog::SetFillOption(bool value) {
  fill_ = value;
  UpdateFillCheckBox(ChosenMode(), false);
}

void TNewSheetDialog::SetNameFieldsEnabled(bool enabled, bool redraw) {
  // Besides saving work, this keeps a second disabling call from storing the blanked items over
  // the remembered values.
  if (name_->IsDimmed() == !enabled) return;
  if (!enabled) {
    // A background layer has no name, opacity or group.
    GetOptions(options_);
    name_->SetText(CountedString(), redraw);
    opacity_->SetValue(100, redraw);
    // Only the box is cleared; group_ keeps the user's choice for when the items are enabled
    // again.
    groupBox_->SetChecked(false, redraw);
  } else {
    name_->SetText(options_.name, redraw);
    opacity_->SetValue(OpacityPercent(options_.opacity), redraw);
    groupBox_->SetChecked(group_, redraw);
  }
  name_->SetDimmed(!enabled, redraw);
  opacity_->SetDimmed(!enabled, redraw);
  // Enabling the items does not override the caller's ban on grouping.
  groupBox_->SetDimmed(!(enabled && groupAllowed_), redraw);
  if (enabled) {
    ActivateItem(opacity_);
    // Activated last, so the name and not the opacity ends up as the active item.
    ActivateItem(name_);
  } else {
    name_->SetSelection(0, 0);
  }
}

void TNewSheetDialog::UpdateFillCheckBox(BlendMode mode, bool redraw) {
  if (fillBox_ == nullptr) return;
  fillBox_->SetTitle(CountedString(IndexedString(kFillTitleList, uint16_t(mode + 1))), redraw);
  // Only modes with a neutral colour let the user choose. Elsewhere the box is dimmed, checked for
  // a background and unchecked otherwise, while fill_ stays untouched and shows again once a
  // neutral mode is picked.
  if (IsNeutralColorMode(mode) && mode != kBlendListEnd) {
    fillBox_->SetChecked(fill_, redraw);
    fillBox_->SetDimmed(false, redraw);
  } else {
    fillBox_->SetChecked(mode == kBlendListEnd, redraw);
    fillBox_->SetDimmed(true, redraw);
  }
}

int32_t TNewSheetDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChoiceEvent && source == mode_) {
    const BlendMode mode = ChosenMode();
    SetNameFieldsEnabled(mode != kBlendListEnd, true);
    UpdateFillCheckBox(mode, true);
  } else if (code == kCheckBoxHitEvent && source == fillBox_ && fillBox_ != nullptr) {
    // The null test above matters because a null source would equal a missing fill box.
    fill_ = fillBox_->IsChecked();
  } else if (code == kCheckBoxHitEvent && source == groupBox_) {
    group_ = groupBox_->IsChecked();
  }
  return TTGDialog::DoEvent(code, source, data);
}

// One position object, built on the first call, is shared by both dialogs.
TDialogPosition& LayerDialogPosition() {
  static TDialogPosition position(FourCC("layL"));
  return position;
}

namespace {

// The order counts: the popup is prepared before SetOptions selects a mode in it, and
// SetFillOption comes later because it reads that mode. The caller's values are written only after
// the modal run returns. A null fill means the dialog has no fill choice to set or report.
void RunSheetDialog(int16_t templateId, SheetOptions& options, uint8_t& groupFlag, bool* fill, ImageMode imageMode,
                    bool groupAllowed, bool extraItem) {
  TTemplateWindow window(templateId);
  auto* dialog = TemplateDialogAs<TNewSheetDialog>(window);
  dialog->SetUpModePopup(imageMode, extraItem);
  dialog->SetOptions(options);
  dialog->SetGroupOption(groupFlag != 0, groupAllowed);
  if (fill != nullptr) dialog->SetFillOption(false);
  LayerDialogPosition().PoseModalExpectOK(dialog);
  dialog->GetOptions(options);
  groupFlag = dialog->GroupValue() ? 1 : 0;
  if (fill != nullptr) *fill = dialog->FillValue();
}

}  // namespace

void RunNewLayerDialog(SheetOptions& options, uint8_t& groupFlag, bool& fill, ImageMode imageMode,
                       bool groupAllowed, bool extraItem) {
  RunSheetDialog(kNewLayerDialogTemplate, options, groupFlag, &fill, imageMode, groupAllowed, extraItem);
}

void RunLayerOptionsDialog(SheetOptions& options, uint8_t& groupFlag, ImageMode imageMode, bool groupAllowed) {
  RunSheetDialog(kLayerOptionsDialogTemplate, options, groupFlag, nullptr, imageMode, groupAllowed, false);
}

void InstallLayerDialogs() {
  RegisterObjectClass<TNewSheetDialog>("TNewSheetDialog");
  RegisterObjectClass<TBlendRangeCluster>("TBlendRangeCluster");
  RegisterObjectClass<TBandPopup>("TBandPopup");
  // Called only to have the shared position built at installation.
  LayerDialogPosition();
}
