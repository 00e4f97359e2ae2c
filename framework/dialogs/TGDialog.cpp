/*
 * Gives modal dialogs their shared behaviour: item access by key, a Cancel button that turns into
 * Reset while the option key is down, a palette matched to the screen, colour sampling from an
 * image, and remembered positions. Links to tools, menus and views go through optional service
 * functions, which are tested before each call. The key state arrives from idle time, mouse moves
 * and clicks, and passes through UpdateOptionKey, which changes the titles only when the state
 * changes. A file-wide pointer names the current dialog: opening or activating sets it, and
 * deactivating, closing or destroying that dialog clears it.
 */
#include "framework/dialogs/TGDialog.h"

#include "framework/commands/ApplicationHandler.h"
#include "framework/commands/EventCommand.h"
#include "framework/commands/EventRecord.h"
#include "framework/controls/Button.h"
#include "framework/controls/EditText.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/UnitEditText.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/PaletteRecord.h"

namespace {

constexpr uint32_t kOptionKeyIdleTicks = 6;
constexpr int kTitleLimit = 31;
constexpr FourCharCode kCancelItem = FourCC("cncl");
constexpr FourCharCode kOkItem = FourCC("ok  ");

// These two differ on deactivation: the pointer is cleared then, but the open flag stays set until
// Close.
TTGDialog* gCurrentDialog = nullptr;
bool gDialogOpen = false;
bool gValidating = false;

CountedString Limited(const CountedString& text) {
  CountedString s = text;
  if (s.Length() > kTitleLimit) TruncateCountedString(s, kTitleLimit);
  return s;
}

CountedString TitleOf(TButton* button) {
  CountedString title;
  if (button != nullptr) button->GetTitle(title);
  return Limited(title);
}

void SetButtonTitle(TButton* button, const CountedString& title) {
  if (button == nullptr) return;
  button->SetTitle(title, false);
  // The title is set without drawing, and the whole button is then marked for the next update.
  button->InvalidateRect(button->GetExtent());
}

bool AltDown(const void* event) {
  // With an event, the modifiers recorded in it count, so a key released since the click still has
  // its effect. Without one, the key is read live.
  if (event != nullptr) return (static_cast<const EventRecord*>(event)->modifiers & kAltModifier) != 0;
  return IsOptionKeyDown();
}

}  // namespace

TGDialogServices& GetTGDialogServices() {
  static TGDialogServices services;
  return services;
}

TTGDialog* CurrentDialog() { return gCurrentDialog; }
bool IsDialogSamplingColors() { return gCurrentDialog != nullptr && gCurrentDialog->IsSampling(); }
bool DialogIsOpen() { return gDialogOpen; }

TTGDialog::TTGDialog() {
  const TGDialogServices& s = GetTGDialogServices();
  // Taken at construction, before sampling can switch tools, so that Close can go back to it.
  previousTool_ = s.currentTool ? s.currentTool() : 0;
}

TTGDialog::~TTGDialog() {
  if (gCurrentDialog == this) gCurrentDialog = nullptr;
  // The dialog owns its colour table; GiveColorTable hands it over.
  DisposePaletteRecord(colorTable_);
  colorTable_ = nullptr;
  ForgetPortView();
}

void TTGDialog::FinishBuild(TBaseDocument* document) {
  TWindow::FinishBuild(document);
  SetUpItems();
}

void TTGDialog::SetUpItems() {
  optionDown_ = false;
  resetEnabled_ = false;
  imageView_ = nullptr;
  // May be null in a template without a Cancel button; the methods that use it test for that. Its
  // title is saved here as the one to return to when the option key is up.
  cancel_ = dynamic_cast<TButton*>(FindSubView(kCancelItem));
  cancelTitle_ = TitleOf(cancel_);
  resetTitle_ = Limited(ListString(kDialogTitleList, 1));
}

TView* TTGDialog::FindItemOrFail(FourCharCode key) {
  TView* item = FindSubView(key);
  if (item == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return item;
}

namespace {
// A missing item is a failure, but one with another class ID gives null. The setters below then do
// nothing, and the getters return 0.
template <class T>
T* ItemAs(TTGDialog* dialog, FourCharCode key, FourCharCode classID) {
  TView* item = dialog->FindItemOrFail(key);
  return item->GetClassID() == classID ? dynamic_cast<T*>(item) : nullptr;
}
}  // namespace

void TTGDialog::SetFixedPointDecimals(FourCharCode key, int16_t n) {
  if (auto* f = ItemAs<TFixedPoint>(this, key, kFixedPointClassID)) f->SetDecimals(n);
}
void TTGDialog::SetFixedPointRange(FourCharCode key, int32_t minimum, int32_t maximum) {
  if (auto* f = ItemAs<TFixedPoint>(this, key, kFixedPointClassID)) f->SetRange(minimum, maximum);
}
void TTGDialog::SetFixedPointActive(FourCharCode key, bool flag) {
  if (auto* f = ItemAs<TFixedPoint>(this, key, kFixedPointClassID)) f->SetActive(flag);
}
void TTGDialog::SetFixedPointFormatFlag(FourCharCode key, bool flag) {
  if (auto* f = ItemAs<TFixedPoint>(this, key, kFixedPointClassID)) f->SetFormatFlag(flag);
}
void TTGDialog::SetFixedPointValue(FourCharCode key, int32_t value, bool redraw) {
  if (auto* f = ItemAs<TFixedPoint>(this, key, kFixedPointClassID)) f->SetValue(value, redraw);
}
int32_t TTGDialog::GetFixedPointValue(FourCharCode key) {
  auto* f = ItemAs<TFixedPoint>(this, key, kFixedPointClassID);
  return f != nullptr ? f->GetValue() : 0;
}
void TTGDialog::SelectRadioByKey(FourCharCode key, int16_t n, bool redraw) {
  if (auto* c = ItemAs<TRadioCluster>(this, key, kRadioClusterClassID)) c->SelectIndex(n, redraw);
}
int16_t TTGDialog::GetRadioIndexByKey(FourCharCode key) {
  auto* c = ItemAs<TRadioCluster>(this, key, kRadioClusterClassID);
  return c != nullptr ? c->GetSelectedIndex() : 0;
}

void TTGDialog::EnableResetTitle(bool flag) {
  if (flag == resetEnabled_) return;
  if (!flag) {
    // Must come before the flag is cleared, since ShowAlternateTitles does nothing once
    // resetEnabled_ is false and Cancel would keep the Reset title.
    ShowAlternateTitles(false);
    resetEnabled_ = false;
    return;
  }
  resetEnabled_ = true;
  // Cancel clicks now reach the dialog as a push button's hits.
  if (cancel_ != nullptr) cancel_->SetEventCode(kButtonHitEvent);
  SetIdleFrequency(kOptionKeyIdleTicks);
}

bool TTGDialog::DoIdle(int phase) {
  // Polling lets the title follow the key even when no event arrives.
  if (phase != 2) UpdateOptionKey(nullptr);
  return TWindow::DoIdle(phase);
}

void TTGDialog::UpdateOptionKey(const void* event) {
  const bool down = AltDown(event);
  if (down == optionDown_) return;
  // Leaves before optionDown_ is updated, so the change is still seen as one by a later call, when
  // the application tracks the cursor again.
  if (TApplicationHandler* app = TheApplication(); app != nullptr && !app->WantsCursorTracking()) return;
  optionDown_ = down;
  ShowAlternateTitles(down);
}

void TTGDialog::ShowAlternateTitles(bool optionDown) {
  if (cancel_ == nullptr || !resetEnabled_) return;
  if (TApplicationHandler* app = TheApplication(); app != nullptr && !app->WantsCursorTracking()) return;
  SetButtonTitle(cancel_, optionDown ? resetTitle_ : cancelTitle_);
}

int32_t TTGDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kButtonHitEvent && source != nullptr && source == cancel_) {
    // The click's own modifiers decide between Reset and Cancel, not the last idle reading.
    UpdateOptionKey(data);
    if (resetEnabled_ && optionDown_) {
      DoReset();
      return TWindow::DoEvent(code, source, data);
    }
    DoCancel();
    // A cancel goes on as a dismiss event from the button; the original hit isn't passed to the
    // base class.
    return cancel_->HandleEvent(kDismissEvent, cancel_, data);
  }
  if (code == kHotTextPressEvent) {
    auto* sourceView = dynamic_cast<TView*>(source);
    TView* super = sourceView != nullptr ? sourceView->GetSuperview() : nullptr;
    if (super != nullptr) {
      TView* next = nullptr;
      bool found = false;
      super->EachSubview([&](TView* sub) {
        // Tested before found is set, so the pressed label doesn't pick itself: for label, field,
        // button, the label's press gives the field.
        if (found && next == nullptr) next = sub;
        if (sub == sourceView) found = true;
      });
      auto* control = dynamic_cast<TControl*>(next);
      auto* field = dynamic_cast<TEditText*>(next);
      // Only a text field that is enabled and not dimmed is selected; whatever else follows the
      // label is left alone.
      if (next != nullptr && next->GetClassID() != kButtonClassID && next->IsEnabled() &&
          (control == nullptr || !control->IsDimmed()) && field != nullptr)
        field->SelectAll();
    }
    return TWindow::DoEvent(code, source, data);
  }
  if (code == kMouseMovedEvent) UpdateOptionKey(nullptr);
  return TWindow::DoEvent(code, source, data);
}

void TTGDialog::HandleItem(TView* item) {
  auto* field = dynamic_cast<TEditText*>(item);
  // Once the window is shown, the field's text is selected. Before that, the item is only noted as
  // the window's target.
  if (IsShown()) {
    if (field != nullptr) field->SelectAll();
  } else {
    SetTargetView(item);
  }
}

void TTGDialog::ActivateItem(TView* item) {
  // The hook is called only for a field that already has a window handle.
  if (auto* field = dynamic_cast<TEditText*>(item); field != nullptr && item->GetWindowHandle() != nullptr)
    field->ActivationHook();
  SetTargetView(item);
  TApplicationHandler* app = TheApplication();
  if (IsShown() && app != nullptr) app->SetTarget(item);
}

void TTGDialog::SetShown(bool shown, bool redraw) {
  if (shown) {
    // Palette and titles are settled before the base class shows the window.
    if (paletteAware_) UpdatePalette();
    if (resetEnabled_) ShowAlternateTitles(optionDown_);
    const TGDialogServices& s = GetTGDialogServices();
    // Looked up only while null, so hiding and showing again keeps the same image view until
    // SetUpItems resets it.
    if (imageView_ == nullptr && s.activeImageView) imageView_ = s.activeImageView();
  }
  TWindow::SetShown(shown, redraw);
}

void TTGDialog::Redraw(int16_t kind) {
  const TGDialogServices& s = GetTGDialogServices();
  if (kind == kRedrawActivate) {
    // Sampling follows activation: the image view becomes the target and the sampling tool is
    // chosen on activation, and the target is cleared again on deactivation.
    if (sampling_) {
      if (s.setSamplingTarget) s.setSamplingTarget(imageView_);
      SelectSamplingTool();
    }
    UpdateOptionKey(nullptr);
    gCurrentDialog = this;
  } else if (kind == kRedrawDeactivate) {
    if (sampling_ && s.setSamplingTarget) s.setSamplingTarget(nullptr);
    if (gCurrentDialog == this) gCurrentDialog = nullptr;
  } else if (kind == kRedrawUpdateNow && paletteAware_ && repickOnScreenChange_ && ScreenColorsChanged()) {
    ForgetPortView();
    InvalidateRect(GetExtent());
    UpdatePalette();
  }
  TWindow::Redraw(kind);
}

// ---- Palettes ----

bool TTGDialog::ScreenColorsChanged() {
  const ScreenDepthInfo now = GetViewPortColorTable(this);
  // The first call has nothing to compare with and reports a change. Later ones do so only when
  // the device, depth or grey setting differs.
  if (screenKnown_ && now.device == screenSeen_.device && now.depth == screenSeen_.depth &&
      now.grey == screenSeen_.grey)
    return false;
  screenSeen_ = now;
  screenKnown_ = true;
  return true;
}

void TTGDialog::UpdatePalette() {
  // The grey table is used only at a depth of 8 and with one of the grey flags set; other cases
  // fall back to the standard table.
  if (GetViewPortColorTable(this).depth == 8 && paletteAware_ && (greyTable_ || greyTableAlternate_)) {
    PaletteRecord* table = GetStandardPaletteRecordById(kDialogGreyColorTable);
    if (table == nullptr) RaiseFailure(kMemFullErr, 0);
    GiveColorTable(table);
    return;
  }
  UseDefaultColorTable();
}

void TTGDialog::UseDefaultColorTable() {
  PaletteRecord* table = GetStandardPaletteRecordById(kDialogStandardColorTable);
  if (table == nullptr) RaiseFailure(kMemFullErr, 0);
  GiveColorTable(table);
}

void TTGDialog::GiveColorTable(PaletteRecord* table) {
  // Giving the same table again must not dispose of it, as it is about to be set on the port. A
  // different one replaces the old, which is freed here.
  if (table != colorTable_) DisposePaletteRecord(colorTable_);
  colorTable_ = table;
  SetPortPalette(GetDrawingPort(), colorTable_);
}

// ---- Menus while the dialog is up ----

void TTGDialog::DoSetupMenus() {
  TWindow::DoSetupMenus();
  const TGDialogServices& s = GetTGDialogServices();
  if (sampling_ && imageView_ != nullptr && s.imageViewMenuSetup) s.imageViewMenuSetup(imageView_);
  if (s.paletteMenusSetup) s.paletteMenusSetup();
}

int32_t TTGDialog::DoMenuCommand(CommandNumber command) {
  const TGDialogServices& s = GetTGDialogServices();
  // The image view is offered the command first, then the palettes, then the window; the first to
  // take it ends the search.
  if (imageView_ != nullptr && s.imageViewMenuCommand && s.imageViewMenuCommand(imageView_, command)) return 1;
  if (s.paletteMenusCommand && s.paletteMenusCommand(command)) return 1;
  return TWindow::DoMenuCommand(command);
}

void TTGDialog::SelectSamplingTool() {
  const TGDialogServices& s = GetTGDialogServices();
  if (s.selectTool && s.eyedropperTool) s.selectTool(s.eyedropperTool());
  // Tells Close that the earlier tool has to be selected again.
  toolSwitched_ = true;
}

void TTGDialog::OpenSubviews() {
  TWindow::OpenSubviews();
  gCurrentDialog = this;
  gDialogOpen = true;
}

void TTGDialog::Close() {
  if (toolSwitched_) {
    const TGDialogServices& s = GetTGDialogServices();
    if (s.selectTool) s.selectTool(previousTool_);
    toolSwitched_ = false;
  }
  if (gCurrentDialog == this) gCurrentDialog = nullptr;
  // Another dialog may have become current by now; the open flag then stays set on its account.
  if (gCurrentDialog == nullptr) gDialogOpen = false;
  TWindow::Close();
}

bool TTGDialog::ValidateTree() {
  if (!TWindow::ValidateTree()) return false;
  gValidating = true;
  bool valid = false;
  FailureFrame frame;
  if (frame.Try([&] { valid = TWindow::ValidateTree(); })) {
    frame.Pop();
  } else {
    frame.Catch();
    frame.Pop();
  }
  gValidating = false;
  return valid;
}

int32_t TTGDialog::RunModalDialog() {
  const TGDialogServices& s = GetTGDialogServices();
  if (s.invalidateFilterMenus) s.invalidateFilterMenus();
  // The plug-in filter menus stay disabled while the modal loop runs.
  if (s.disablePlugInFilterMenus) s.disablePlugInFilterMenus(true);
  const int32_t result = TWindow::RunModalDialog();
  if (s.disablePlugInFilterMenus) s.disablePlugInFilterMenus(false);
  return result;
}

int32_t TTGDialog::PoseAtPosition(ShortPoint& position) {
  // A position of 0, 0 means none is remembered, and the window's own centring is left in force.
  // Any other cancels the centring first, then moves the window.
  if (position.v != 0 || position.h != 0) {
    CancelCentring();
    SetLocation({position.v, position.h}, false);
  }
  const int32_t result = RunModalDialog();
  // Read after the modal loop has ended, so it includes any move made by the user.
  const LongPoint at = GetLocation();
  position = {int16_t(at.v), int16_t(at.h)};
  return result;
}

// ---- Load and save buttons ----

void TLoadSaveDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  alternates_ = false;
  load_ = dynamic_cast<TButton*>(FindSubView(FourCC("load")));
  save_ = dynamic_cast<TButton*>(FindSubView(FourCC("save")));
  // Saved before any alternate title is shown, for the return when the key goes up.
  loadTitle_ = TitleOf(load_);
  saveTitle_ = TitleOf(save_);
  loadAlternate_ = Limited(ListString(kDialogTitleList, 2));
  saveAlternate_ = Limited(ListString(kDialogTitleList, 3));
}

void TLoadSaveDialog::EnableAlternateTitles(bool flag) {
  if (flag == alternates_) return;
  if (!flag) {
    // As with Cancel, the plain titles must go back while alternates_ is still true.
    ShowAlternateTitles(false);
    alternates_ = false;
    return;
  }
  alternates_ = true;
  SetIdleFrequency(6);
}

void TLoadSaveDialog::ShowAlternateTitles(bool optionDown) {
  TTGDialog::ShowAlternateTitles(optionDown);
  // The base class has dealt with Cancel by now, which depends on its own flag, so either set of
  // titles can be in use without the other.
  if (!alternates_) return;
  SetButtonTitle(load_, optionDown ? loadAlternate_ : loadTitle_);
  SetButtonTitle(save_, optionDown ? saveAlternate_ : saveTitle_);
}

int32_t TLoadSaveDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (alternates_ && code == kButtonHitEvent && source != nullptr && (source == load_ || source == save_)) {
    // Brings the key state up to date from the click before OptionDown is passed on. Saving also
    // requires the items to validate; loading does not. In either case the hit then goes on to the
    // base class.
    UpdateOptionKey(data);
    if (source == load_)
      DoLoad(OptionDown());
    else if (ValidateTree())
      DoSave(OptionDown());
  }
  return TTGDialog::DoEvent(code, source, data);
}

// ---- Helpers ----

void ShowAndEnableItem(TView* item, bool flag) {
  if (item == nullptr) return;
  // The flag is also the redraw argument, so drawing is asked for only when the item appears.
  item->SetShown(flag, flag);
  item->SetHandlerEnabled(flag);
}

bool ForwardToCurrentDialog(const void* colour, bool flag) {
  // False when no dialog is current, as well as when the dialog declines the colour.
  return gCurrentDialog != nullptr && gCurrentDialog->TakeSampledColor(colour, flag);
}

// ---- Remembered positions ----

void TDialogPosition::ReadBlock(TStreamReader*) { position_ = {0, 0}; }

void TDialogPosition::WriteBlock(TStreamWriter& writer) { writer.WritePoint(position_); }

void TDialogPosition::PoseModalExpectOK(TTGDialog* dialog) {
  // Any ending but OK becomes a failure with kNoErr, so callers need no result to test and the
  // code after the call runs only on OK. The position is already updated by then, so it is
  // remembered after a cancel too.
  if (dialog->PoseAtPosition(position_) != int32_t(kOkItem)) RaiseFailure(kNoErr, 0);
}
