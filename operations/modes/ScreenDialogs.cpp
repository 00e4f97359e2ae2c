/*
 * Edits halftone screens in modal dialogs and carries them between controls, screen files and the
 * remembered preferences. The Run functions fill a dialog, pose it and read it back only after OK;
 * Cancel raises a failure first, so the caller's value stays as it was. The three screen dialogs
 * share THalftoneCluster, whose stored screen holds what its controls cannot show, such as the
 * custom text. A cluster needs SetCustomAllowed and SetUpItems before SetScreen, since these
 * settle the popup numbering and find the controls. RunPageSetupScreens picks the dialog by
 * document mode.
 */
#include "operations/modes/ScreenDialogs.h"

#include "formats/printing/PageSetup.h"
#include "imagedata/document/ImageDocument.h"

#include <algorithm>
#include <cmath>

#include "color/HalftonePrefs.h"
#include "formats/SettingsFiles.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/controls/TextView.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/views/ClassRegistry.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

// The four failure numbers below are items of this list, joined to it by MakeMessage; the two
// file-name numbers go to WriteSettingsFile as they are.
constexpr uint16_t kFailureTexts = 1001;
constexpr uint16_t kLoadScreenFailure = 52;
constexpr uint16_t kSaveScreenFailure = 53;
constexpr uint16_t kLoadScreensFailure = 54;
constexpr uint16_t kSaveScreensFailure = 55;
constexpr uint16_t kScreenFileName = 69;
constexpr uint16_t kScreenSetFileName = 70;
constexpr int16_t kInks = 4;

// Where each dialog was, kept for the run.
TDialogPosition& Position(FourCharCode key) {
  static TDialogPosition single(FourCC("hsmL")), bitmap(FourCC("bmsL")), automatic(FourCC("ahsL")),
      custom(FourCC("cspL")), four(FourCC("hscL"));
  // A key that matches none of these four falls through to the four-screen position, which is how
  // \"hscL\" is found and also what a key of 0 returns.
  for (TDialogPosition* position : {&single, &bitmap, &automatic, &custom})
    if (position->Key() == key) return *position;
  return four;
}

// A null view or one that is not a control fails the cast and is skipped, so the result of
// FindSubView can be passed in unchecked.
void Dim(TView* view, bool dimmed) {
  if (auto* control = dynamic_cast<TControl*>(view)) control->SetDimmed(dimmed, true);
}

// Rounds both signs alike: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v + 0.5) would turn
// -2.5 into -2.
int32_t RoundHalfAway(double v) { return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// A set whose four screens are all the one screen.
TScreenSet SetOfOne(const THalftoneScreen& screen, const ScreenFlags& flags) {
  TScreenSet set;
  set.flags = flags;
  set.screens.fill(screen);
  return set;
}

std::vector<uint8_t> TextOf(TTEView* view) {
  MemoryHandle handle = view->GetText();
  if (handle == nullptr) return {};
  // The length is held between 0 and the size of the handle, so the copy stays inside the block
  // even if the view reports a longer text.
  const int32_t length = std::max(0, std::min(view->GetTextLength(), GetHandleLogicalSize(handle)));
  const auto* data = static_cast<const uint8_t*>(HandleData(handle));
  return std::vector<uint8_t>(data, data + length);
}

}  // namespace

// ---------------------------------------------------------------------------
// Screen files

bool LoadScreenFile(TScreenSet& set, uint16_t messageItem) {
  // Reads into a local set and moves it out only on success, so a failed or cancelled read leaves
  // the caller's set unchanged.
  TScreenSet read;
  if (!ReadSettingsFileOfType(
          kScreenFileType, [&](TStreamReader& reader) { ReadScreenFile(reader, read); },
          MakeMessage(kFailureTexts, messageItem), nullptr))
    return false;
  set = std::move(read);
  return true;
}

bool SaveScreenFile(const TScreenSet& set, uint16_t nameItem, uint16_t messageItem) {
  return WriteSettingsFile(
      nameItem, CountedString(), kScreenFileType, [&](TStreamWriter& writer) { WriteScreenFile(writer, set); },
      MakeMessage(kFailureTexts, messageItem));
}

// ---------------------------------------------------------------------------
// Custom spot function

bool RunCustomSpotDialog(std::vector<uint8_t>& text) {
  FailureFrame frame;
  const bool done = frame.Try([&] {
    TTemplateWindow window(kCustomSpotDialogTemplate);
    auto* dialog = TemplateDialogAs(window);
    auto* view = DialogItemAs<TTEView>(*dialog, FourCC("text"));
    MemoryHandle handle = NewMemoryHandle(int32_t(text.size()));
    if (handle == nullptr) RaiseFailure(kMemFullErr, 0);
    std::copy(text.begin(), text.end(), static_cast<uint8_t*>(HandleData(handle)));
    view->SetText(handle);
    view->SetSelection(0, int32_t(text.size()));
    Position(FourCC("cspL")).PoseModalExpectOK(dialog);
    std::vector<uint8_t> edited = TextOf(view);
    // Raising here makes Try return false before the assignment below, so the caller keeps its old
    // text and is told that nothing was accepted.
    if (edited.empty()) RaiseFailure(kNoErr, 0);
    if (edited != text) text = std::move(edited);
  });
  ShowCaughtFailure(frame, done);
  return done;
}

// ---------------------------------------------------------------------------
// The halftone cluster

void THalftoneCluster::SetUpItems(TTGDialog& dialog) {
  dialog_ = &dialog;
  frequency_ = DialogItemAs<TScreenFreqUnit>(dialog, FourCC("freU"));
  angle_ = DialogItemAs<TFixedPoint>(dialog, FourCC("angl"));
  shape_ = DialogItemAs<TPopup>(dialog, FourCC("shap"));
  frequency_->GetNumberField()->SetActive(true);
  // With four decimals the control's value is in ten-thousandths of a degree, so the range below
  // runs from -180.0000 to 180.0000 degrees.
  angle_->SetDecimals(4);
  angle_->SetRange(-1800000, 1800000);
  angle_->SetActive(true);
}

int16_t THalftoneCluster::ItemOfShape(int32_t shape) const {
  // Without custom the item number is the shape number. With custom, item 1 is Custom and the
  // other shapes move down by two, so shape 1 is item 3; ShapeOfItem reverses this.
  if (!customAllowed_) return int16_t(shape);
  return int16_t(shape == kCustomSpot ? 1 : shape + 2);
}

int32_t THalftoneCluster::ShapeOfItem(int16_t item) const {
  int32_t shape = customAllowed_ ? (item == 1 ? int32_t(kCustomSpot) : item - 2) : item;
  // An item that stands for no permitted shape becomes diamond, so callers always get a shape
  // within the range.
  if (shape < kCustomSpot || shape > kCrossSpot || (!customAllowed_ && shape == kCustomSpot)) shape = kDiamondSpot;
  return shape;
}

void THalftoneCluster::SetScreen(const THalftoneScreen& screen) {
  screen_ = screen;
  // The text goes together with the shape, so a screen that is no longer custom does not carry a
  // spot function.
  if (!customAllowed_ && screen_.shape == kCustomSpot) {
    screen_.shape = kDiamondSpot;
    screen_.customText.clear();
  }
  frequency_->SetUnit(screen_.unit, true);
  // While the cluster is dimmed the number fields stay empty; SetEnabled fills them from screen_
  // later.
  if (enabled_) {
    frequency_->SetFixedValue(nullptr, screen_.frequency, true);
    // Converts 16.16 fixed degrees to ten-thousandths: 45 degrees is 2949120, and 2949120 * 10000
    // / 65536 is 450000.
    angle_->SetValue(RoundHalfAway(double(screen_.angle) * 10000.0 / 65536.0), true);
  }
  shape_->SetCurrentItem(ItemOfShape(screen_.shape), true);
}

THalftoneScreen THalftoneCluster::GetScreen() {
  // Starts from the stored screen because the custom text has no control in the cluster. Call this
  // only while the cluster is enabled, since dimming clears the frequency and angle fields; the
  // dialogs' printer-default paths avoid it for that reason.
  THalftoneScreen screen = screen_;
  screen.frequency = frequency_->GetFixedValue(nullptr);
  screen.unit = frequency_->GetUnit();
  // The inverse of the conversion in SetScreen: 450000 * 6.5536 is 2949120, or 45 degrees.
  screen.angle = RoundHalfAway(double(angle_->GetValue()) * 6.5536);
  screen.shape = ShapeOfItem(shape_->GetCurrentItem());
  if (screen.shape != kCustomSpot) screen.customText.clear();
  return screen;
}

void THalftoneCluster::SetEnabled(bool on) {
  // Without this return, enabling an enabled cluster would overwrite typed numbers with the stored
  // ones.
  if (on == enabled_) return;
  enabled_ = on;
  for (FourCharCode key : {FourCC("freU"), FourCC("freq"), FourCC("freL"), FourCC("freP"), FourCC("angl"),
                           FourCC("angL"), FourCC("angU"), FourCC("shap")})
    if (dialog_ != nullptr) Dim(dialog_->FindSubView(key), !on);
  frequency_->GetNumberField()->SetActive(on);
  angle_->SetActive(on);
  if (!on) {
    frequency_->GetNumberField()->Clear(true);
    angle_->Clear(true);
  } else {
    // Refills the cleared fields from the stored screen, that is, the frequency and angle of the
    // last SetScreen.
    frequency_->SetFixedValue(nullptr, screen_.frequency, true);
    angle_->SetValue(RoundHalfAway(double(screen_.angle) * 10000.0 / 65536.0), true);
  }
}

int32_t THalftoneCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChoiceEvent && source == shape_ && shape_ != nullptr) {
    const int32_t chosen = ShapeOfItem(shape_->GetCurrentItem());
    if (chosen == kCustomSpot) {
      // The text dialog begins with the current spot function, or with an empty text when the
      // screen was not custom until now.
      std::vector<uint8_t> text = screen_.shape == kCustomSpot ? screen_.customText : std::vector<uint8_t>();
      if (RunCustomSpotDialog(text)) {
        screen_.shape = kCustomSpot;
        screen_.customText = std::move(text);
      } else if (screen_.shape != kCustomSpot) {
        // The popup already shows Custom at this point, so a refused text puts it back to the
        // stored shape. If the screen was custom before, item and text are still right and nothing
        // changes.
        shape_->SetCurrentItem(ItemOfShape(screen_.shape), true);
      }
    } else {
      screen_.shape = chosen;
      screen_.customText.clear();
    }
  }
  return TCluster::DoEvent(code, source, data);
}

// ---------------------------------------------------------------------------
// Bitmap screen

void TBitmapScreen::SetUpItems() {
  TTGDialog::SetUpItems();
  cluster_ = DialogItemAs<THalftoneCluster>(*this, FourCC("half"));
  cluster_->SetCustomAllowed(false);
  cluster_->SetUpItems(*this);
}

int32_t TBitmapScreen::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kButtonHitEvent && source != nullptr) {
    if (source == FindSubView(FourCC("load"))) {
      TScreenSet set;
      // A screen file holds four screens; this dialog takes the first and ignores the file's
      // flags.
      if (LoadScreenFile(set, kLoadScreenFailure)) cluster_->SetScreen(set.screens[0]);
      return 1;
    }
    if (source == FindSubView(FourCC("save"))) {
      // Nothing is written while a field fails validation. The one screen is saved four times,
      // with both flags off, to make a complete set.
      if (ValidateTree()) SaveScreenFile(SetOfOne(cluster_->GetScreen(), {false, false}), kScreenFileName, kSaveScreenFailure);
      return 1;
    }
  }
  return TTGDialog::DoEvent(code, source, data);
}

void RunBitmapScreenDialog(THalftoneScreen& screen) {
  TTemplateWindow window(kBitmapScreenDialogTemplate);
  auto* dialog = TemplateDialogAs<TBitmapScreen>(window);
  dialog->Cluster()->SetScreen(screen);
  Position(FourCC("bmsL")).PoseModalExpectOK(dialog);
  screen = dialog->Cluster()->GetScreen();
}

// ---------------------------------------------------------------------------
// Single screen

void TScreenDialogM::SetUpItems() {
  TLoadSaveDialog::SetUpItems();
  EnableAlternateTitles(true);
  cluster_ = DialogItemAs<THalftoneCluster>(*this, FourCC("half"));
  cluster_->SetCustomAllowed(true);
  cluster_->SetUpItems(*this);
  accurate_ = DialogItemAs<TCheckBox>(*this, FourCC("accu"));
  printerDefault_ = DialogItemAs<TCheckBox>(*this, FourCC("pdef"));
}

void TScreenDialogM::UpdateDimming() {
  const bool printer = printerDefault_->IsChecked();
  cluster_->SetEnabled(!printer);
  Dim(accurate_, printer);
}

void TScreenDialogM::SetSpec(const THalftoneScreenSpec& spec) {
  // Kept because the cluster's fields are cleared when the printer default is on; GetSpec returns
  // this screen in that case instead of reading empty fields.
  given_ = spec.screen;
  accurate_->SetChecked(spec.flags.accurate, true);
  printerDefault_->SetChecked(spec.flags.usePrinterDefault, true);
  // Enabled first so that SetScreen fills the number fields; UpdateDimming then clears them again
  // if the printer default is checked.
  cluster_->SetEnabled(true);
  cluster_->SetScreen(spec.screen);
  UpdateDimming();
}

THalftoneScreenSpec TScreenDialogM::GetSpec() {
  THalftoneScreenSpec spec;
  spec.flags.accurate = accurate_->IsChecked();
  spec.flags.usePrinterDefault = printerDefault_->IsChecked();
  spec.screen = spec.flags.usePrinterDefault ? given_ : cluster_->GetScreen();
  return spec;
}

void TScreenDialogM::DoLoad(bool alternate) {
  if (alternate) {
    SetSpec(HalftonePrefsUnit().Settings().single);
    return;
  }
  TScreenSet set;
  if (!LoadScreenFile(set, kLoadScreenFailure)) return;
  THalftoneScreenSpec spec;
  // Unlike the bitmap dialog, this one also takes the file's flags, so loading can switch the
  // printer default on and dim the cluster.
  spec.flags = set.flags;
  spec.screen = set.screens[0];
  SetSpec(spec);
}

void TScreenDialogM::DoSave(bool alternate) {
  const THalftoneScreenSpec spec = GetSpec();
  if (alternate) {
    // The alternate save only replaces the remembered settings in memory at this point and writes
    // no screen file.
    HalftonePrefsUnit().Settings().single = spec;
    return;
  }
  SaveScreenFile(SetOfOne(spec.screen, spec.flags), kScreenFileName, kSaveScreenFailure);
}

int32_t TScreenDialogM::DoEvent(EventCode code, THandlerNode* source, void* data) {
  const int32_t result = TLoadSaveDialog::DoEvent(code, source, data);
  if (code == kCheckBoxHitEvent && source == printerDefault_) UpdateDimming();
  return result;
}

void RunHalftoneScreenDialog(THalftoneScreenSpec& spec) {
  TTemplateWindow window(kHalftoneScreenDialogTemplate);
  auto* dialog = TemplateDialogAs<TScreenDialogM>(window);
  dialog->SetSpec(spec);
  Position(FourCC("hsmL")).PoseModalExpectOK(dialog);
  spec = dialog->GetSpec();
}

// ---------------------------------------------------------------------------
// Four screens

void TScreenDialogC::SetUpItems() {
  TLoadSaveDialog::SetUpItems();
  EnableAlternateTitles(true);
  cluster_ = DialogItemAs<THalftoneCluster>(*this, FourCC("half"));
  cluster_->SetCustomAllowed(true);
  cluster_->SetUpItems(*this);
  inks_ = DialogItemAs<TPopup>(*this, FourCC("ink "));
  accurate_ = DialogItemAs<TCheckBox>(*this, FourCC("accu"));
  same_ = DialogItemAs<TCheckBox>(*this, FourCC("same"));
  printerDefault_ = DialogItemAs<TCheckBox>(*this, FourCC("pdef"));
}

void TScreenDialogC::UpdateDimming() {
  const bool printer = printerDefault_->IsChecked();
  Dim(inks_, printer);
  Dim(accurate_, printer);
  Dim(same_, printer);
  cluster_->SetEnabled(!printer);
}

void TScreenDialogC::ShowInk() {
  inks_->SetCurrentItem(ink_, true);
  // Inks count from 1 like the popup items, while the array counts from 0: ink 3 shows screens[2].
  cluster_->SetScreen(set_.screens[size_t(ink_ - 1)]);
}

void TScreenDialogC::SetSet(const TScreenSet& set) {
  set_ = set;
  ink_ = 1;
  accurate_->SetChecked(set.flags.accurate, true);
  printerDefault_->SetChecked(set.flags.usePrinterDefault, true);
  bool same = true;
  // The set has no flag for the shared shape, so the check box is worked out: it is on only when
  // the second, third and fourth screens each match the first one's shape.
  for (int16_t i = 1; i < kInks; ++i) same = same && set.screens[0].SameShape(set.screens[size_t(i)]);
  same_->SetChecked(same, true);
  cluster_->SetEnabled(true);
  ShowInk();
  UpdateDimming();
}

void TScreenDialogC::StoreShown() {
  set_.flags.accurate = accurate_->IsChecked();
  set_.flags.usePrinterDefault = printerDefault_->IsChecked();
  // The flags are stored but the screens keep their earlier values, because the dimmed cluster has
  // no frequency or angle to read.
  if (set_.flags.usePrinterDefault) return;
  const THalftoneScreen shown = cluster_->GetScreen();
  set_.screens[size_t(ink_ - 1)] = shown;
  // The unit is common to the four screens, and with the box checked so are the shape and its
  // custom text. Frequency and angle stay separate for each ink.
  for (THalftoneScreen& screen : set_.screens) {
    screen.unit = shown.unit;
    if (same_->IsChecked()) {
      screen.shape = shown.shape;
      screen.customText = shown.customText;
    }
  }
}

TScreenSet TScreenDialogC::GetSet() {
  StoreShown();
  return set_;
}

void TScreenDialogC::ChooseInk(int16_t ink) {
  if (ink < 1 || ink > kInks) return;
  if (!ValidateTree()) {
    // The popup has already moved to the new ink, so it is set back; the user stays with the ink
    // whose field is invalid.
    inks_->SetCurrentItem(ink_, true);
    return;
  }
  // The shown values must be stored while ink_ still names the old ink. Going from 1 to 3 writes
  // screens[0] and then shows screens[2]; changing ink_ first would put ink 1's numbers into
  // screens[2].
  StoreShown();
  ink_ = ink;
  ShowInk();
}

void TScreenDialogC::DoLoad(bool alternate) {
  if (alternate) {
    SetSet(HalftonePrefsUnit().Settings().process);
    return;
  }
  TScreenSet set;
  if (LoadScreenFile(set, kLoadScreensFailure)) SetSet(set);
}

void TScreenDialogC::DoSave(bool alternate) {
  // GetSet stores the shown ink first, so edits not yet followed by a change of ink are saved too.
  const TScreenSet set = GetSet();
  if (alternate) {
    HalftonePrefsUnit().Settings().process = set;
    return;
  }
  SaveScreenFile(set, kScreenSetFileName, kSaveScreensFailure);
}

void TScreenDialogC::DoAutoScreens() {
  if (!ValidateTree()) return;
  // ShowInk reloads the cluster from set_ at the end, so an unstored shape or custom text of the
  // shown ink would be lost without this.
  StoreShown();
  HalftonePrefs& prefs = HalftonePrefsUnit().Settings();
  bool accurate = false;
  {
    TTemplateWindow window(kAutoScreensDialogTemplate);
    auto* dialog = TemplateDialogAs(window);
    auto* printer = DialogItemAs<TPrinterResUnit>(*dialog, FourCC("prnt"));
    auto* screen = DialogItemAs<TScreenFreqUnit>(*dialog, FourCC("scrn"));
    auto* box = DialogItemAs<TCheckBox>(*dialog, FourCC("accu"));
    // Any remembered unit other than 2 is treated as 1, and the frequency unit below falls back to
    // lines per inch in the same way.
    printer->SetUnit(prefs.autoResolutionUnit == 2 ? 2 : 1, false);
    printer->SetFixedValue(nullptr, prefs.autoResolution, false);
    printer->GetNumberField()->SetActive(true);
    screen->SetUnit(prefs.autoFrequencyUnit == kLinesPerCentimetre ? kLinesPerCentimetre : kLinesPerInch, false);
    screen->SetFixedValue(nullptr, prefs.autoFrequency, false);
    screen->GetNumberField()->SetActive(true);
    box->SetChecked(accurate_->IsChecked(), false);
    // Cancel goes back to the four screens as they were.
    FailureFrame frame;
    if (!frame.Try([&] { Position(FourCC("ahsL")).PoseModalExpectOK(dialog); })) {
      const bool cancelled = frame.CatchError(kNoErr);
      frame.Pop();
      if (cancelled) return;
    }
    frame.Pop();
    // The preferences change only after OK, and become the starting values the next time this
    // dialog opens.
    prefs.autoResolution = printer->GetFixedValue(nullptr);
    prefs.autoResolutionUnit = printer->GetUnit();
    prefs.autoFrequency = screen->GetFixedValue(nullptr);
    prefs.autoFrequencyUnit = screen->GetUnit();
    accurate = box->IsChecked();
  }
  const AutoScreens screens = AutomaticScreens(prefs.autoResolution, prefs.autoFrequency, accurate, false,
                                               prefs.autoFrequencyUnit == kLinesPerCentimetre);
  // Only frequency, angle and unit are replaced; each ink keeps its shape and custom text.
  for (size_t i = 0; i < size_t(kInks); ++i) {
    set_.screens[i].frequency = screens.frequency[i];
    set_.screens[i].angle = screens.angle[i];
    set_.screens[i].unit = prefs.autoFrequencyUnit;
  }
  set_.flags.accurate = accurate;
  // The printer default is switched off because the new screens would otherwise stay dimmed, and
  // StoreShown would not read the cluster.
  set_.flags.usePrinterDefault = false;
  accurate_->SetChecked(accurate, true);
  printerDefault_->SetChecked(false, true);
  UpdateDimming();
  ShowInk();
}

int32_t TScreenDialogC::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChoiceEvent && source == inks_) {
    // The popup holds the new ink while ink_ still holds the old one, and ChooseInk relies on that
    // difference to store and then show.
    ChooseInk(inks_->GetCurrentItem());
    return 1;
  }
  if (code == kButtonHitEvent && source != nullptr && source == FindSubView(FourCC("auto"))) {
    DoAutoScreens();
    return 1;
  }
  const int32_t result = TLoadSaveDialog::DoEvent(code, source, data);
  if (code == kCheckBoxHitEvent && source == printerDefault_) UpdateDimming();
  return result;
}

void RunScreenSetDialog(TScreenSet& set) {
  TTemplateWindow window(kScreenSetDialogTemplate);
  auto* dialog = TemplateDialogAs<TScreenDialogC>(window);
  dialog->SetSet(set);
  Position(FourCC("hscL")).PoseModalExpectOK(dialog);
  set = dialog->GetSet();
}

void RegisterScreenDialogs() {
  RegisterObjectClass<THalftoneCluster>("THalftoneCluster");
  RegisterObjectClass<TBitmapScreen>("TBitmapScreen");
  RegisterObjectClass<TScreenDialogM>("TScreenDialogM");
  RegisterObjectClass<TScreenDialogC>("TScreenDialogC");
  // No position has key 0 and the result is ignored; the call builds the static positions now
  // instead of when the first dialog opens.
  Position(0);
}

void RunPageSetupScreens(TImageDocument& document) {
  DocumentPrintSettings& settings = document.PrintSettings();
  switch (document.Mode()) {
    case kModeGrayscale:
    case kModeIndexed:
    case kModeRGB:
    case kModeMultichannel: {
      // Edits a copy, as the CMYK and Lab case does, so a cancelled dialog leaves the document's
      // print settings as they were.
      THalftoneScreenSpec spec = settings.grayScreen;
      RunHalftoneScreenDialog(spec);
      settings.grayScreen = spec;
      break;
    }
    case kModeCMYK:
    case kModeLab: {
      TScreenSet set = settings.colorScreens;
      RunScreenSetDialog(set);
      settings.colorScreens = set;
      break;
    }
    // Modes not listed, bitmap and duotone among them, open no dialog and change nothing.
    default: break;
  }
}

// Page set-up reaches the dialogs through this entry in its services, so it need not depend on
// them directly.
void InstallPageSetupScreens() { GetPageSetupServices().screens = RunPageSetupScreens; }
