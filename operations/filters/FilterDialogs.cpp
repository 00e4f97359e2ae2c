/*
 * Runs the parameter dialogs of the built-in filters over an undoable filter command with live
 * preview. A runner makes the command from the filter's descriptor, opens the dialog template,
 * places the window and hands both to the preview loop; after OK the command is posted. The dialog
 * classes move values between their items, the command and the shared filter settings: stored
 * values are shown in the items, and StoreSettings passes the items' values to the command and
 * keeps them in the settings only on the final call. The classes have to be registered by name
 * before a template that names them is opened.
 */
#include "operations/filters/FilterDialogs.h"

#include <algorithm>

#include "framework/controls/AnglePicker.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "operations/filters/BlurFilters.h"
#include "operations/filters/BuiltInFilter.h"
#include "operations/filters/FilterSettings.h"
#include "operations/filters/KernelFilters.h"
#include "operations/filters/MotionBlur.h"
#include "operations/filters/NoiseFilters.h"
#include "platform/user/WindowManager.h"
#include "appframe/MenuManager.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/Failure.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "imageviews/RasterView.h"

namespace {

// Item keys are exactly four characters, so the trailing spaces in keys such as this one belong to
// the key. The same key serves several dialogs, and its unit depends on the dialog: the radius is
// in tenths for Gaussian blur and unsharp mask but in whole numbers for dust and scratches.
constexpr FourCharCode kRadiusItem = FourCC("rad ");
constexpr FourCharCode kAmountItem = FourCC("amt ");
constexpr FourCharCode kThresholdItem = FourCC("thrs");
constexpr FourCharCode kDistanceItem = FourCC("dist");
constexpr FourCharCode kHeightItem = FourCC("ht  ");
constexpr FourCharCode kLevelItem = FourCC("lvl ");
constexpr FourCharCode kEdgeCluster = FourCC("edge");
constexpr FourCharCode kKindCluster = FourCC("kind");
constexpr FourCharCode kMonoBox = FourCC("mono");
constexpr FourCharCode kModeCluster = FourCC("mode");
constexpr FourCharCode kCellItem = FourCC("cell");

// Returns a reference to the shared settings, so what a dialog writes through it is what the next
// dialog shows.
FilterSettings& Settings() { return CurrentFilterSettings(); }

// A number field of the dialog: its decimals, its range, blank refused.
void SetUpNumber(TTGDialog* dialog, FourCharCode key, int16_t decimals, int32_t minimum, int32_t maximum,
                 bool integerFormat) {
  // A template without the item fails here, before any of the calls below address it by key.
  dialog->FindItemOrFail(key);
  dialog->SetFixedPointDecimals(key, decimals);
  // The format flag is applied only to whole-number fields; with decimals the integerFormat
  // argument has no effect.
  if (decimals == 0) dialog->SetFixedPointFormatFlag(key, integerFormat);
  // The range is given in the field's smallest unit, not in the number displayed: with one
  // decimal, 1 to 2500 means 0.1 to 250.0.
  dialog->SetFixedPointRange(key, minimum, maximum);
  dialog->SetFixedPointActive(key, true);
}

// The field's value, or the fallback while its text is not a valid number
// (the field itself reports that when it is left or OK is chosen).
int16_t NumberOr(TTGDialog* dialog, FourCharCode key, int16_t fallback) {
  const int32_t value = dialog->GetFixedPointValue(key);
  // The sentinel is compared at full 32-bit width before the narrowing. The cast then loses
  // nothing, because the largest range set in these dialogs ends at 2500.
  return value == kNoFieldValue ? fallback : int16_t(value);
}

// Finds the item and insists that it is a check box; an item of another class under that key
// raises the same failure code as the one used for the other unusable dialog items here.
TCheckBox* CheckBox(TTGDialog* dialog, FourCharCode key) {
  auto* box = dynamic_cast<TCheckBox*>(dialog->FindItemOrFail(key));
  if (box == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return box;
}

// Ties the angle picker and the angle number field together into one link, through which the
// dialogs then read and set the angle. Both items are looked up first, so an incomplete template
// fails before a link is made. Motion blur passes true for axis, emboss false.
TAnglePickerLink* AngleLink(TTGDialog* dialog, bool axis) {
  dialog->FindItemOrFail(FourCC("apkr"));
  dialog->FindItemOrFail(FourCC("angl"));
  TAnglePickerLink* link = NewAnglePickerLink(dialog, FourCC("apkr"), FourCC("angl"), axis);
  if (link == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return link;
}

// The filter's name as the title and its help; a first position beside the
// main window, kept on the screen.
void PrepareWindow(TPreviewFilterDialog* dialog, TBuiltInFilterParams& descriptor, ShortPoint& position) {
  CountedString title;
  descriptor.GetName(title);
  StripKnownSuffix(title);
  // A name that is empty after the suffix is stripped leaves the window with the title it already
  // had.
  if (title.Length() > 0) dialog->SetTitle(title);
  if (CurrentFilterItem() != 0) dialog->SetHelpContext(FilterHelpContext(int16_t(CurrentFilterItem())));
  // A position of 0,0 means that none has been chosen yet. Anything else is a remembered position
  // and is kept as it is. If the main window can't be measured, the position stays 0,0 and the
  // next opening tries again.
  if (position.v != 0 || position.h != 0) return;
  RECT main{};
  HWND frame = GetFrameWindow();
  if (frame == nullptr || GetWindowRect(frame, &main) == FALSE) return;
  const ShortPoint inset = dialog->ClientInset();
  ShortPoint at{int16_t(main.top + inset.v + 5), int16_t(main.left + inset.h + 5)};
  ShortRect usable;
  if (FindLargestScreenDevice(ShortRect{30, 30, 45, 45}, usable)) {
    const int32_t width = int32_t(dialog->GetSize().h);
    // Moves the window left so that its right edge stays 12 pixels inside the usable area, but not
    // past the left edge. With a width of 300, a usable right edge of 1024 and a start at 800, 800
    // + 300 + 12 is 1112, which is too far, so the window starts at 712.
    if (at.h + width + 12 > usable.right) at.h = int16_t(std::max<int32_t>(usable.left, usable.right - width - 12));
  }
  position = at;
}

// Runs the built dialog over the command and posts the command after OK;
// on any failure (Cancel among them) the preview is taken back out, the
// dialog and the command are freed and the failure passes on.
void RunBuiltDialog(TPreviewFilterDialog* dialog, TBuiltInFilterCommand* command, TBuiltInFilterParams& descriptor,
                    TView* view, uint8_t& previewOn, ShortPoint& position) {
  // Covers the command from here until the dialog has ended with OK. The preview is turned off
  // before the command is freed, since it is the command itself that takes its pixels back out of
  // the document.
  FailureCleanup dropIt([&] {
    command->Preview(false);
    command->Free();
  });
  {
    // Closes the dialog only if the preparation fails. The guard is lifted before the preview loop
    // starts, so from then on this function no longer closes the window itself.
    FailureCleanup closeIt([&] { dialog->CloseWindow(); });
    auto* raster = dynamic_cast<TRasterView*>(view);
    if (raster == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    PrepareWindow(dialog, descriptor, position);
    closeIt.Unregister();
  }
  // The static cast relies on the dynamic cast above, which has already refused a view that is not
  // a raster view.
  dialog->RunPreviewDialog(static_cast<TRasterView*>(view), command, position, previewOn);
  // The guard has to go before the command is posted; otherwise a failure during posting would
  // make this function free a command it has already handed over.
  dropIt.Unregister();
  PostImageCommand(command);
}

TPreviewFilterDialog* OpenFilterDialog(int16_t templateId) {
  return OpenPreviewDialogWindow(templateId, [](TPreviewFilterDialog*) { return true; });
}

// A command made for the view from the descriptor (its own failures free it).
template <class Command>
Command* NewFilterCommand(TView* view, TBuiltInFilterParams& descriptor) {
  // The descriptor returns the general command type, while the caller needs a particular class. A
  // null result and a command of another class both end in the failure below, and the second is
  // freed first because nobody else owns it yet.
  TBuiltInFilterCommand* made = descriptor.NewCommand(view);
  auto* command = dynamic_cast<Command*>(made);
  if (command == nullptr) {
    if (made != nullptr) made->Free();
    RaiseFailure(kDialogItemMissingError, 0);
  }
  return command;
}

}  // namespace

// ---- The one-number dialog ----

void TSingleFilterParamPreviewDialog::SetSetting(int16_t* setting, FourCharCode item, SingleFilterSetter setter) {
  // The pointer is kept, not the value, so the setting must outlive the dialog. The runners pass
  // fields of the shared settings.
  setting_ = setting;
  item_ = item;
  setter_ = setter;
}

// Puts the stored setting back into the field before the preview is requested, replacing whatever
// the field held. Until SetSetting has been called there is nothing to show and the field is left
// alone.
void TSingleFilterParamPreviewDialog::RequestPreview() {
  if (setting_ != nullptr) SetFixedPointValue(item_, *setting_, true);
  TPreviewFilterDialog::RequestPreview();
}

// Hands the field's value to the command on each call but writes the setting only on the final
// one. With 20 stored and 35 in the field, a preview call gives the command 35 and leaves 20
// stored; the final call stores 35. Text that is not a valid number counts as the stored value.
void TSingleFilterParamPreviewDialog::StoreSettings(bool final, TImageOpCommand* command) {
  if (setting_ == nullptr) return;
  const int16_t value = NumberOr(this, item_, *setting_);
  if (setter_ != nullptr) setter_(command, value);
  if (final) *setting_ = value;
}

void RunSingleParamFilterDialog(TBuiltInFilterCommand* command, TBuiltInFilterParams& descriptor, TView* view,
                                int16_t& setting, uint8_t& previewOn, ShortPoint& position,
                                SingleFilterSetter setter, int32_t minimum, int32_t maximum, int16_t decimals,
                                int16_t templateId, FourCharCode item) {
  TSingleFilterParamPreviewDialog* dialog = nullptr;
  {
    // Guards the command while the dialog is built. RunBuiltDialog registers its own guard for the
    // same command, so this one must be gone before that call or a failure would free the command
    // twice.
    FailureCleanup dropIt([&] {
      command->Preview(false);
      command->Free();
    });
    dialog = OpenPreviewDialogFromTemplate<TSingleFilterParamPreviewDialog>(templateId);
    FailureCleanup closeIt([&] { dialog->CloseWindow(); });
    SetUpNumber(dialog, item, decimals, minimum, maximum, true);
    // Clamps the setting itself, not a copy, so a stored value out of range is corrected even if
    // the dialog is cancelled. For mosaic, with its range of 2 to 64, a stored 0 becomes 2.
    setting = int16_t(std::clamp<int32_t>(setting, minimum, maximum));
    dialog->SetFixedPointValue(item, setting, false);
    // Connects the dialog to the setting only once the field is set up and filled; before this,
    // StoreSettings and the field reset in RequestPreview do nothing.
    dialog->SetSetting(&setting, item, setter);
    closeIt.Unregister();
    dropIt.Unregister();
  }
  RunBuiltDialog(dialog, command, descriptor, view, previewOn, position);
}

void RunFilterDialog(TBuiltInFilterCommand* command, TBuiltInFilterParams& descriptor, TView* view,
                     uint8_t& previewOn, ShortPoint& position, int16_t templateId) {
  TPreviewFilterDialog* dialog = nullptr;
  {
    // Only opening the dialog can fail inside this block, so the command needs a guard here but
    // the dialog does not. The dialog's items are set up by its own InitItems.
    FailureCleanup dropIt([&] {
      command->Preview(false);
      command->Free();
    });
    dialog = OpenFilterDialog(templateId);
    dropIt.Unregister();
  }
  RunBuiltDialog(dialog, command, descriptor, view, previewOn, position);
}

// ---- Unsharp mask ----

void TUnsharpMaskDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  // The radius is held in tenths, from 0.1 to 250.0; the amount and the threshold are whole
  // numbers.
  SetUpNumber(this, kRadiusItem, 1, 1, 2500, false);
  SetUpNumber(this, kAmountItem, 0, 1, 500, false);
  SetUpNumber(this, kThresholdItem, 0, 0, 255, false);
  ShowStored(false);
}

void TUnsharpMaskDialog::ShowStored(bool redraw) {
  const FilterSettings& s = Settings();
  SetFixedPointValue(kRadiusItem, s.unsharpRadius, redraw);
  SetFixedPointValue(kAmountItem, s.unsharpAmount, redraw);
  SetFixedPointValue(kThresholdItem, s.unsharpThreshold, redraw);
}

void TUnsharpMaskDialog::RequestPreview() {
  ShowStored(true);
  TPreviewFilterDialog::RequestPreview();
}

void TUnsharpMaskDialog::StoreSettings(bool final, TImageOpCommand* command) {
  FilterSettings& s = Settings();
  const int16_t radius = NumberOr(this, kRadiusItem, s.unsharpRadius);
  const int16_t amount = NumberOr(this, kAmountItem, s.unsharpAmount);
  const int16_t threshold = NumberOr(this, kThresholdItem, s.unsharpThreshold);
  // The command takes a deviation, so the radius in tenths is converted on the way, while the
  // settings keep the tenths. A command of another class is left untouched.
  if (auto* unsharp = dynamic_cast<TUnsharpMaskCommand*>(command))
    unsharp->SetUnsharp(DeviationFromTenths(radius), amount, threshold);
  if (!final) return;
  s.unsharpRadius = radius;
  s.unsharpAmount = amount;
  s.unsharpThreshold = threshold;
}

// ---- Motion blur ----

void TMotionBlurDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  // The link must exist before ShowStored runs, since that and StoreSettings use it without a null
  // check.
  angle_ = AngleLink(this, true);
  SetUpNumber(this, kDistanceItem, 0, 1, 999, false);
  ShowStored(false);
}

void TMotionBlurDialog::ShowStored(bool redraw) {
  angle_->SetAngle(Settings().motionAngle, redraw);
  SetFixedPointValue(kDistanceItem, Settings().motionDistance, redraw);
}

int32_t TMotionBlurDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // Dragging the angle restarts the preview at once. The event still goes on to the base class,
  // whose result is returned.
  if (code == kAngleTrackedEvent) RestartPreview();
  return TPreviewFilterDialog::DoEvent(code, source, data);
}

void TMotionBlurDialog::RequestPreview() {
  ShowStored(true);
  TPreviewFilterDialog::RequestPreview();
}

void TMotionBlurDialog::StoreSettings(bool final, TImageOpCommand* command) {
  FilterSettings& s = Settings();
  // The angle comes straight from the link and has no fallback, unlike the distance, which falls
  // back to the stored value while its text is invalid.
  const int16_t angle = angle_->GetAngle();
  const int16_t distance = NumberOr(this, kDistanceItem, s.motionDistance);
  if (auto* motion = dynamic_cast<TMotionBlurCommand*>(command)) motion->SetMotion(angle, distance);
  if (!final) return;
  s.motionAngle = angle;
  s.motionDistance = distance;
}

// ---- Emboss ----

void TEmbossDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  // As in motion blur, the link is made before the stored values are shown, because ShowStored
  // sets the angle through it.
  angle_ = AngleLink(this, false);
  SetUpNumber(this, kHeightItem, 0, 1, 10, false);
  SetUpNumber(this, kAmountItem, 0, 1, 500, false);
  ShowStored(false);
}

void TEmbossDialog::ShowStored(bool redraw) {
  const FilterSettings& s = Settings();
  angle_->SetAngle(s.embossAngle, redraw);
  SetFixedPointValue(kHeightItem, s.embossHeight, redraw);
  SetFixedPointValue(kAmountItem, s.embossAmount, redraw);
}

int32_t TEmbossDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kAngleTrackedEvent) RestartPreview();
  return TPreviewFilterDialog::DoEvent(code, source, data);
}

void TEmbossDialog::RequestPreview() {
  ShowStored(true);
  TPreviewFilterDialog::RequestPreview();
}

void TEmbossDialog::StoreSettings(bool final, TImageOpCommand* command) {
  FilterSettings& s = Settings();
  const int16_t angle = angle_->GetAngle();
  const int16_t height = NumberOr(this, kHeightItem, s.embossHeight);
  const int16_t amount = NumberOr(this, kAmountItem, s.embossAmount);
  if (auto* emboss = dynamic_cast<TEmbossFilterCommand*>(command)) emboss->SetEmboss(angle, height, amount);
  // A preview call stops here, so the settings still hold the values from before the dialog if the
  // user cancels.
  if (!final) return;
  s.embossAngle = angle;
  s.embossHeight = height;
  s.embossAmount = amount;
}

// ---- Trace contour ----

void TTraceContourDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  SetUpNumber(this, kLevelItem, 0, 0, 255, true);
  // The result is not needed; the lookup makes a template without the cluster fail while the
  // dialog is being set up rather than at the first selection.
  FindItemOrFail(kEdgeCluster);
  ShowStored(false);
}

void TTraceContourDialog::ShowStored(bool redraw) {
  SetFixedPointValue(kLevelItem, Settings().contourLevel, redraw);
  // Radio positions count from 1: the first button is the lower edge, stored as 0, and the second
  // is the upper edge, stored as 1.
  SelectRadioByKey(kEdgeCluster, Settings().contourUpper != 0 ? 2 : 1, redraw);
}

int32_t TTraceContourDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kRadioHitEvent) RestartPreview();
  return TPreviewFilterDialog::DoEvent(code, source, data);
}

void TTraceContourDialog::RequestPreview() {
  ShowStored(true);
  TPreviewFilterDialog::RequestPreview();
}

void TTraceContourDialog::StoreSettings(bool final, TImageOpCommand* command) {
  FilterSettings& s = Settings();
  const int16_t level = NumberOr(this, kLevelItem, s.contourLevel);
  // Any answer other than 2 counts as the lower edge, so a cluster with no button chosen does too.
  const bool upper = GetRadioIndexByKey(kEdgeCluster) == 2;
  if (auto* contour = dynamic_cast<TContourFilterCommand*>(command)) contour->SetContour(level, upper);
  if (!final) return;
  s.contourLevel = level;
  s.contourUpper = upper ? 1 : 0;
}

// ---- Add noise ----

void TAddNoiseDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  SetUpNumber(this, kAmountItem, 0, 1, 999, true);
  FindItemOrFail(kKindCluster);
  // Called only for its check: a missing box or an item of another class fails now, before
  // ShowStored uses it.
  CheckBox(this, kMonoBox);
  ShowStored(false);
}

void TAddNoiseDialog::ShowStored(bool redraw) {
  const FilterSettings& s = Settings();
  SetFixedPointValue(kAmountItem, s.noiseAmount, redraw);
  // The second button stands for Gaussian noise and the first for uniform. A stored distribution
  // that is not Gaussian shows as uniform, matching the way StoreSettings reads the buttons back.
  SelectRadioByKey(kKindCluster, s.noiseDistribution == kGaussianNoise ? 2 : 1, redraw);
  CheckBox(this, kMonoBox)->SetChecked(s.noiseMonochromatic != 0, redraw);
}

int32_t TAddNoiseDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // Both the distribution buttons and the monochromatic box change the result, so either kind of
  // hit restarts the preview.
  if (code == kRadioHitEvent || code == kCheckBoxHitEvent) RestartPreview();
  return TPreviewFilterDialog::DoEvent(code, source, data);
}

void TAddNoiseDialog::RequestPreview() {
  ShowStored(true);
  TPreviewFilterDialog::RequestPreview();
}

void TAddNoiseDialog::StoreSettings(bool final, TImageOpCommand* command) {
  FilterSettings& s = Settings();
  const int16_t amount = NumberOr(this, kAmountItem, s.noiseAmount);
  const int16_t kind = GetRadioIndexByKey(kKindCluster) == 2 ? kGaussianNoise : kUniformNoise;
  const bool mono = CheckBox(this, kMonoBox)->IsChecked();
  if (auto* noise = dynamic_cast<TAddNoiseCommand*>(command)) noise->SetNoise(amount, kind, mono);
  if (!final) return;
  s.noiseAmount = amount;
  s.noiseDistribution = kind;
  s.noiseMonochromatic = mono ? 1 : 0;
}

// ---- Diffuse ----

void TDiffuseDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  FindItemOrFail(kModeCluster);
  // The stored mode is the radio position itself, so it is forced into 1 to 3 to select an
  // existing button: 0 selects the first, 9 the third. The stored value itself is not changed
  // here.
  SelectRadioByKey(kModeCluster, int16_t(std::clamp<int>(Settings().diffuseMode, 1, 3)), false);
}

int32_t TDiffuseDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kRadioHitEvent) RestartPreview();
  return TPreviewFilterDialog::DoEvent(code, source, data);
}

void TDiffuseDialog::RequestPreview() {
  SelectRadioByKey(kModeCluster, int16_t(std::clamp<int>(Settings().diffuseMode, 1, 3)), true);
  TPreviewFilterDialog::RequestPreview();
}

void TDiffuseDialog::StoreSettings(bool final, TImageOpCommand* command) {
  // The clamp also covers an index outside the three buttons, so the command and the settings
  // receive only modes 1 to 3.
  const int16_t mode = int16_t(std::clamp<int>(GetRadioIndexByKey(kModeCluster), 1, 3));
  if (auto* diffuse = dynamic_cast<TDiffuseCommand*>(command)) diffuse->SetMode(mode);
  if (final) Settings().diffuseMode = mode;
}

// ---- Dust and scratches ----

void TDeDustDialog::InitItems() {
  TPreviewFilterDialog::InitItems();
  // Here the radius is in whole units, so a field value of 16 means 16, whereas the same key in
  // unsharp mask would read it as 1.6.
  SetUpNumber(this, kRadiusItem, 0, 1, 16, true);
  SetUpNumber(this, kThresholdItem, 0, 0, 255, true);
  ShowStored(false);
}

void TDeDustDialog::ShowStored(bool redraw) {
  SetFixedPointValue(kRadiusItem, Settings().dustRadius, redraw);
  SetFixedPointValue(kThresholdItem, Settings().dustThreshold, redraw);
}

void TDeDustDialog::RequestPreview() {
  ShowStored(true);
  TPreviewFilterDialog::RequestPreview();
}

void TDeDustDialog::StoreSettings(bool final, TImageOpCommand* command) {
  FilterSettings& s = Settings();
  const int16_t radius = NumberOr(this, kRadiusItem, s.dustRadius);
  const int16_t threshold = NumberOr(this, kThresholdItem, s.dustThreshold);
  // The radius goes to the command unconverted because it is already in whole units.
  if (auto* dust = dynamic_cast<TDeDustCommand*>(command)) dust->SetDust(radius, threshold);
  if (!final) return;
  s.dustRadius = radius;
  s.dustThreshold = threshold;
}

// ---- Runners ----

void RunGaussianBlurDialog(TView* view, TBuiltInFilterParams& descriptor) {
  FilterSettings& s = Settings();
  // The command is made before the dialog. If this fails, no window is open and there is no
  // preview to undo.
  auto* command = NewFilterCommand<TGaussianBlurCommand>(view, descriptor);
  RunSingleParamFilterDialog(
      command, descriptor, view, s.gaussianRadius, s.preview[kGaussianBlurDialog], s.positions[kGaussianBlurDialog],
      [](TImageOpCommand* c, int16_t tenths) {
        // The lambda captures nothing, which lets it pass as the plain function pointer the dialog
        // stores. It finds its target by casting the command it is given and converts tenths to a
        // deviation: a field showing 2.5 arrives as 25.
        if (auto* blur = dynamic_cast<TGaussianBlurCommand*>(c)) blur->SetDeviation(DeviationFromTenths(tenths));
      },
      1, 2500, 1, 1500, kRadiusItem);
}

void RunMosaicDialog(TView* view, TBuiltInFilterParams& descriptor) {
  FilterSettings& s = Settings();
  auto* command = NewFilterCommand<TMosaicFilterCommand>(view, descriptor);
  RunSingleParamFilterDialog(
      command, descriptor, view, s.mosaicCell, s.preview[kMosaicDialog], s.positions[kMosaicDialog],
      [](TImageOpCommand* c, int16_t size) {
        // The cell size goes to the command as a whole number, with no conversion. The arguments
        // after this setter limit it to 2 to 64 with no decimals.
        if (auto* mosaic = dynamic_cast<TMosaicFilterCommand*>(c)) mosaic->SetCellSize(size);
      },
      2, 64, 0, 1560, kCellItem);
}

namespace {

// The command class and the template id have to belong together: the template decides the dialog
// class, and its StoreSettings casts the command to the class it expects. With a mismatched pair
// the cast gives null and the values never reach the command. The slot selects the remembered
// preview switch and window position, which are passed by reference so that changes are kept.
template <class Command>
void RunClassDialog(TView* view, TBuiltInFilterParams& descriptor, FilterDialogSlot slot, int16_t templateId) {
  FilterSettings& s = Settings();
  auto* command = NewFilterCommand<Command>(view, descriptor);
  RunFilterDialog(command, descriptor, view, s.preview[size_t(slot)], s.positions[size_t(slot)], templateId);
}

}  // namespace

void RunUnsharpMaskDialog(TView* view, TBuiltInFilterParams& d) {
  RunClassDialog<TUnsharpMaskCommand>(view, d, kUnsharpMaskDialog, 1510);
}
void RunEmbossDialog(TView* view, TBuiltInFilterParams& d) {
  RunClassDialog<TEmbossFilterCommand>(view, d, kEmbossDialog, 1520);
}
void RunTraceContourDialog(TView* view, TBuiltInFilterParams& d) {
  RunClassDialog<TContourFilterCommand>(view, d, kTraceContourDialog, 1570);
}
void RunAddNoiseDialog(TView* view, TBuiltInFilterParams& d) {
  RunClassDialog<TAddNoiseCommand>(view, d, kAddNoiseDialog, 1530);
}
void RunDiffuseDialog(TView* view, TBuiltInFilterParams& d) {
  RunClassDialog<TDiffuseCommand>(view, d, kDiffuseDialog, 1540);
}
void RunMotionBlurDialog(TView* view, TBuiltInFilterParams& d) {
  RunClassDialog<TMotionBlurCommand>(view, d, kMotionBlurDialog, 2390);
}
void RunDustAndScratchesDialog(TView* view, TBuiltInFilterParams& d) {
  RunClassDialog<TDeDustCommand>(view, d, kDustDialog, 2790);
}

// Ties each class to the name under which a template refers to it. A new dialog class has to be
// added here, with the name spelled as in its template, before its runner can open it.
void InstallFilterDialogs() {
  RegisterObjectClass<TSingleFilterParamPreviewDialog>("TSingleFilterParamPreviewDialog");
  RegisterObjectClass<TUnsharpMaskDialog>("TUnsharpMaskDialog");
  RegisterObjectClass<TMotionBlurDialog>("TMotionBlurDialog");
  RegisterObjectClass<TEmbossDialog>("TEmbossDialog");
  RegisterObjectClass<TTraceContourDialog>("TTraceContourDialog");
  RegisterObjectClass<TAddNoiseDialog>("TAddNoiseDialog");
  RegisterObjectClass<TDiffuseDialog>("TDiffuseDialog");
  RegisterObjectClass<TDeDustDialog>("TDeDustDialog");
}
