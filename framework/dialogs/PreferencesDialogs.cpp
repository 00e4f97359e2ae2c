/*
 * Runs the preferences dialogs on a copy of the record and applies the copy after OK. Each dialog
 * has a pair of methods, one filling its items from the record and one reading them back, and the
 * two must stay mirror images. A cancel travels as a failure with error 0 raised by the posing
 * call: the main dialog lets it pass, so the apply step is skipped, while the More dialog catches
 * it and returns to the main one. The cursor cluster only keeps its pictures in step with its
 * radio buttons.
 */
#include "framework/dialogs/PreferencesDialogs.h"

#include <string>

#include "framework/controls/Button.h"
#include "framework/controls/PictureControls.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/DialogItems.h"
#include "toolbox/Failure.h"

namespace {

constexpr FourCharCode kPickerItem = FourCC("pick");
constexpr FourCharCode kInterpolationItem = FourCC("intp");
constexpr FourCharCode kChannelsItem = FourCC("csep");
constexpr FourCharCode kCmykCluster = FourCC("cmyk");
constexpr FourCharCode kFastCmykButton = FourCC("fast");
constexpr FourCharCode kSystemPaletteItem = FourCC("sysp");
constexpr FourCharCode kDiffusionItem = FourCC("diff");
constexpr FourCharCode kTableAnimationItem = FourCC("vlut");
constexpr FourCharCode kPaintingCursors = FourCC("pcls");
constexpr FourCharCode kOtherCursors = FourCC("ocls");
constexpr FourCharCode kPaintingPicture = FourCC("pant");
constexpr FourCharCode kOtherPicture = FourCC("othr");
constexpr FourCharCode kWandItem = FourCC("wand");
constexpr FourCharCode kLargestCountItem = FourCC("max ");
constexpr FourCharCode kMoreButton = FourCC("more");
constexpr FourCharCode kRememberPalettesItem = FourCC("wloc");
constexpr int32_t kWandLargest = 255;
constexpr int32_t kDefaultWandTolerance = 32;
// The routine table's limit, which nothing in the program changes.
constexpr int32_t kLargestCount = 256;

// The check boxes of the More dialog and the fields they show, in order.
struct MoreOption {
  FourCharCode item;
  // A pointer to member lets one loop fill and read all the boxes, so a new option needs only a
  // new row in the table.
  uint8_t PreferencesRecord::*field;
};
constexpr MoreOption kMoreOptions[] = {
    {FourCC("anti"), &PreferencesRecord::antiAliasing},
    {FourCC("pict"), &PreferencesRecord::exportClipboard},
    {FourCC("pant"), &PreferencesRecord::pantOption},
    {FourCC("beep"), &PreferencesRecord::beepWhenDone},
    {FourCC("wloc"), &PreferencesRecord::rememberPaletteLocations},
    {FourCC("mcts"), &PreferencesRecord::tiffOption},
    {FourCC("dyna"), &PreferencesRecord::pickerPanelOption},
    {FourCC("flat"), &PreferencesRecord::compositeOption},
};

// A nonzero byte shows as ticked, and ReadCheck gives back 0 or 1, so a stored 2 comes back as 1.
void ShowCheck(TTGDialog& dialog, FourCharCode key, uint8_t value) {
  DialogItemAs<TCheckBox>(dialog, key)->SetChecked(value != 0, false);
}
uint8_t ReadCheck(TTGDialog& dialog, FourCharCode key) { return DialogItemAs<TCheckBox>(dialog, key)->IsChecked() ? 1 : 0; }


// The text with the token between "<<<" and ">>>" replaced by the number.
std::string WithNumber(const std::string& text, int32_t number) {
  // With 256, "up to <<<n>>> levels" becomes "up to 256 levels". Only the first token is replaced,
  // and text lacking either mark comes back unchanged.
  const size_t open = text.find("<<<");
  const size_t close = open == std::string::npos ? std::string::npos : text.find(">>>", open + 3);
  if (close == std::string::npos) return text;
  return text.substr(0, open) + std::to_string(number) + text.substr(close + 3);
}

// Static, so a second opening in the same run starts where the dialog was last left.
TDialogPosition& PreferencesPosition() {
  static TDialogPosition position(FourCC("genp"));
  return position;
}
TDialogPosition& MorePreferencesPosition() {
  static TDialogPosition position(FourCC("morp"));
  return position;
}

// The More dialog on the copy; a cancel of it leaves the copy as it was.
void RunMorePreferences(PreferencesRecord& record) {
  TTemplateWindow window(kMorePreferencesDialogTemplate);
  auto* dialog = TemplateDialogAs<TMorePrefsDialog>(window);
  dialog->ShowRecord(record);
  FailureFrame frame;
  // Posing raises a failure for any ending other than OK, so the items are read back only after
  // OK. Error 0 marks a plain cancel, and the test tells Catch which kind it has.
  if (frame.Try([&] { MorePreferencesPosition().PoseModalExpectOK(dialog); }))
    dialog->ReadRecord(record);
  else
    frame.Catch(frame.Error() == 0);
  frame.Pop();
}

}  // namespace

PreferencesDialogServices& GetPreferencesDialogServices() {
  static PreferencesDialogServices services;
  return services;
}

// ---- The general preferences dialog ----

void TPreferencesDialog::ShowRecord(PreferencesRecord& record) {
  // Only the address is kept: the caller's record must outlive the dialog's use of it, as
  // ReadRecord and the More button both write through it.
  record_ = &record;
  DialogItemAs<TPopup>(*this, kPickerItem)->SetCurrentItem(record.colourPicker, false);
  // The record counts from 0 and popup items from 1, so a stored 1 selects item 2; ReadRecord
  // subtracts the 1 again. The cursor choices below are shifted in the same way.
  DialogItemAs<TPopup>(*this, kInterpolationItem)->SetCurrentItem(int16_t(record.interpolation + 1), false);
  ShowCheck(*this, kChannelsItem, record.channelsDisplay);
  ShowCheck(*this, kSystemPaletteItem, record.systemPalette);
  ShowCheck(*this, kDiffusionItem, record.diffusionDither);
  ShowCheck(*this, kTableAnimationItem, record.tableAnimation);
  // The colour set-up offers no fast CMYK display: the choice stays off.
  SelectRadioByKey(kCmykCluster, 2, false);
  DialogItemAs<TControl>(*this, kFastCmykButton)->SetDimmed(true, false);
  SelectRadioByKey(kPaintingCursors, int16_t(record.paintingCursor + 1), false);
  SelectRadioByKey(kOtherCursors, int16_t(record.otherCursor + 1), false);
  // FinishBuild set the pictures from the template's selection, so they are refreshed after the
  // record's choices go in.
  if (auto* cursors = dynamic_cast<TCursorCluster*>(FindSubView(FourCC("curs")))) cursors->UpdatePictures(false);
  const PreferencesDialogServices& services = GetPreferencesDialogServices();
  SetFixedPointRange(kWandItem, 0, kWandLargest);
  SetFixedPointActive(kWandItem, true);
  // The tolerance isn't part of the record: it comes from the wand service, or is 32 without one.
  SetFixedPointValue(kWandItem, services.wandTolerance ? services.wandTolerance() : kDefaultWandTolerance, false);
  auto* largest = DialogItemAs<TStaticText>(*this, kLargestCountItem);
  CountedString text;
  largest->GetText(text);
  // The replacement uses up the token, so showing a record again leaves the text as it is.
  largest->SetText(CountedString(WithNumber(text.Text(), kLargestCount)), false);
}

void TPreferencesDialog::ReadRecord() {
  // Without an earlier ShowRecord there is nothing to write to.
  if (record_ == nullptr) return;
  PreferencesRecord& record = *record_;
  record.colourPicker = DialogItemAs<TPopup>(*this, kPickerItem)->GetCurrentItem();
  record.interpolation = int16_t(DialogItemAs<TPopup>(*this, kInterpolationItem)->GetCurrentItem() - 1);
  record.channelsDisplay = ReadCheck(*this, kChannelsItem);
  record.systemPalette = ReadCheck(*this, kSystemPaletteItem);
  record.diffusionDither = ReadCheck(*this, kDiffusionItem);
  record.tableAnimation = ReadCheck(*this, kTableAnimationItem);
  record.paintingCursor = int16_t(GetRadioIndexByKey(kPaintingCursors) - 1);
  record.otherCursor = int16_t(GetRadioIndexByKey(kOtherCursors) - 1);
  const PreferencesDialogServices& services = GetPreferencesDialogServices();
  // Goes straight to the service, ahead of the point where RunPreferencesDialog applies the
  // record.
  if (services.setWandTolerance) services.setWandTolerance(GetFixedPointValue(kWandItem));
}

int32_t TPreferencesDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The null test on source keeps a template without a More button from matching an event without
  // a source. The hit is dealt with here and doesn't reach the base class.
  if (code == kButtonHitEvent && source != nullptr && source == FindSubView(kMoreButton) && record_ != nullptr) {
    RunMorePreferences(*record_);
    return 0;
  }
  return TTGDialog::DoEvent(code, source, data);
}

// ---- The More dialog ----

void TMorePrefsDialog::ShowRecord(const PreferencesRecord& record) {
  for (const MoreOption& option : kMoreOptions) ShowCheck(*this, option.item, record.*option.field);
}

void TMorePrefsDialog::ReadRecord(PreferencesRecord& record) {
  // Fields outside the table keep their values.
  for (const MoreOption& option : kMoreOptions) record.*option.field = ReadCheck(*this, option.item);
}

int32_t TMorePrefsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  const int32_t result = TTGDialog::DoEvent(code, source, data);
  TView* remember = FindSubView(kRememberPalettesItem);
  if (code == kCheckBoxHitEvent && source != nullptr && source == remember) {
    auto* box = dynamic_cast<TCheckBox*>(remember);
    const auto& runAlert = FailureServices().runAlert;
    // Asks only when the box is now off. The reset runs at once on answer 1, so cancelling the
    // dialog later doesn't take it back.
    if (box != nullptr && !box->IsChecked() && runAlert && runAlert(kForgetPaletteLocationsAlert) == 1) {
      const auto& reset = GetPreferencesDialogServices().resetPaletteLocations;
      if (reset) reset();
    }
  }
  return result;
}

// ---- The cursor cluster ----

void TCursorCluster::FinishBuild(TBaseDocument* document) {
  TCluster::FinishBuild(document);
  UpdatePictures(false);
}

void TCursorCluster::UpdatePictures(bool redraw) {
  auto selected = [&](FourCharCode key) {
    auto* cluster = dynamic_cast<TRadioCluster*>(FindSubView(key));
    // A missing cluster counts as no selection.
    return cluster != nullptr ? cluster->GetSelectedIndex() : int16_t(0);
  };
  // Painting cursors 1 to 3 show pictures 1200 to 1202; the other tools'
  // precise cursor 1203, their standard one 1204.
  if (auto* painting = dynamic_cast<TPicture*>(FindSubView(kPaintingPicture))) {
    const int16_t n = selected(kPaintingCursors);
    // With nothing selected, or a number past 3, the present picture stays.
    if (n >= 1 && n <= 3) painting->SetPicture(1199 + n, redraw);
  }
  if (auto* other = dynamic_cast<TPicture*>(FindSubView(kOtherPicture)))
    other->SetPicture(selected(kOtherCursors) == 1 ? 1203 : 1204, redraw);
}

int32_t TCursorCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  const int32_t result = TCluster::DoEvent(code, source, data);
  // The pictures are taken from the clusters' selection, not from the event, so a hit in either
  // cluster refreshes both.
  if (code == kRadioHitEvent) UpdatePictures(true);
  return result;
}

// ---- Command 2301 ----

void RunPreferencesDialog() {
  // Edits go to this copy. It is declared outside the block below so that it outlives the dialog,
  // which holds its address.
  PreferencesRecord copy = CurrentPreferences();
  {
    // The block ends the window's life before the preferences are applied. A cancel leaves by the
    // failure raised in posing, so neither the reading nor the applying takes place.
    TTemplateWindow window(kPreferencesDialogTemplate);
    auto* dialog = TemplateDialogAs<TPreferencesDialog>(window);
    dialog->ShowRecord(copy);
    PreferencesPosition().PoseModalExpectOK(dialog);
    dialog->ReadRecord();
  }
  ApplyPreferences(copy);
}
