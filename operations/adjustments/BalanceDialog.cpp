/*
 * Runs the colour balance dialog, in which one set of three sliders and fields edits three tonal
 * ranges in turn. The values of all ranges stay in values_, and the radio cluster picks the one on
 * show. A change in a slider or field goes into values_ and then to its twin control, with
 * updating_ set so that the echo is not taken as another edit. Storing hands the values to the
 * command and, when final, to the remembered settings.
 */
#include "operations/adjustments/BalanceDialog.h"

#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/TriangleSlider.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/ColorBalance.h"
#include "toolbox/Failure.h"

namespace {

constexpr FourCharCode kRangeCluster = FourCC("rang");
constexpr FourCharCode kFields[3] = {FourCC("txt1"), FourCC("txt2"), FourCC("txt3")};
constexpr FourCharCode kTracks[3] = {FourCC("sld1"), FourCC("sld2"), FourCC("sld3")};
constexpr int16_t kWholeThumb = 1;
// Thumb shades by range: black for shadows, gray for midtones, white for highlights.
constexpr int16_t kRangeShades[3] = {2, 1, 0};

}  // namespace

void TBalanceDialog::InitItems() {
  TAdjustmentDialog::InitItems();
  // The checkbox may be missing, unlike the items below; luminosity then counts as preserved.
  preserve_ = dynamic_cast<TCheckBox*>(FindSubView(FourCC(" lum")));
  if (preserve_ != nullptr) preserve_->SetChecked(AdjustSettingsUnit().lastPreserveLuminosity != 0, false);
  FindItemOrFail(kRangeCluster);
  for (int n = 0; n < 3; ++n) {
    FindItemOrFail(kFields[n]);
    SetFixedPointDecimals(kFields[n], 0);
    SetFixedPointRange(kFields[n], -100, 100);
    SetFixedPointActive(kFields[n], true);
    sliders_[size_t(n)] = NewTriangleSlider(this, kTracks[n], kNoFourCC, kWholeThumb, 1, -100, 100, 0);
    if (sliders_[size_t(n)] == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    sliders_[size_t(n)]->Set()->SetTrackShown(true);
  }
  values_ = ColorBalanceValues{};
  range_ = 1;
  // Radio buttons count from 1 and ranges from 0, so button 2 is range 1, the midtones.
  SelectRadioByKey(kRangeCluster, 2, false);
  ShowRange(1);
}

bool TBalanceDialog::PreservesLuminosity() const { return preserve_ == nullptr || preserve_->IsChecked(); }

// Only changes what is on show: values_ is read, not written, and edits made to the other ranges
// are kept.
void TBalanceDialog::ShowRange(int16_t range) {
  range_ = range;
  updating_ = true;
  for (int n = 0; n < 3; ++n) {
    const int16_t value = values_.ranges[size_t(range)][size_t(n)];
    sliders_[size_t(n)]->SetShape(kRangeShades[range], false);
    sliders_[size_t(n)]->SetValue(value, true, false);
    SetFixedPointValue(kFields[n], value, true);
  }
  updating_ = false;
}

int32_t TBalanceDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* view = dynamic_cast<TView*>(source);
  if (code == kRadioHitEvent && view != nullptr && view->GetSuperview() == FindSubView(kRangeCluster)) {
    const int16_t range = int16_t(GetRadioIndexByKey(kRangeCluster) - 1);
    // An index of 0 gives -1 and is passed over, and a hit on the range already shown reloads
    // nothing.
    if (range >= 0 && range != range_) ShowRange(range);
  }
  for (int n = 0; n < 3 && !updating_; ++n) {
    int16_t& value = values_.ranges[size_t(range_)][size_t(n)];
    if (code == kSliderChangingEvent && source == sliders_[size_t(n)]) {
      value = int16_t(sliders_[size_t(n)]->GetValue());
      updating_ = true;
      SetFixedPointValue(kFields[n], value, true);
      updating_ = false;
    } else if (code == kFieldValueChangedEvent && view != nullptr && view == FindSubView(kFields[n])) {
      value = int16_t(GetFixedPointValue(kFields[n]));
      updating_ = true;
      sliders_[size_t(n)]->SetValue(value, true, false);
      updating_ = false;
    }
  }
  // The checkbox changes the result without touching values_, so the preview has to be restarted
  // here.
  if (code == kCheckBoxHitEvent && preserve_ != nullptr && source == preserve_) {
    RestartPreview();
    UpdateRampPreview();
  }
  return TAdjustmentDialog::DoEvent(code, source, data);
}

// Zeroes all three ranges, not just the one shown, before the base class goes on; the selected
// range stays.
void TBalanceDialog::RequestPreview() {
  values_ = ColorBalanceValues{};
  ShowRange(range_);
  TAdjustmentDialog::RequestPreview();
}

void TBalanceDialog::LoadLastSettings() {
  const TAdjustSettingsUnit& last = AdjustSettingsUnit();
  if (preserve_ != nullptr) preserve_->SetChecked(last.lastPreserveLuminosity != 0, true);
  values_ = last.lastBalance;
  ShowRange(range_);
}

void TBalanceDialog::StoreSettings(bool final, TImageOpCommand* command) {
  // A command of another type, or null, gets no settings, but a final call still remembers the
  // values.
  if (auto* balance = dynamic_cast<TColorBalanceCommand*>(command)) balance->SetSettings(values_, PreservesLuminosity());
  if (!final) return;
  AdjustSettingsUnit().lastBalance = values_;
  // In Lab mode the remembered choice is left as it was, so it survives for documents in other
  // modes.
  if (DocumentMode() != kModeLab) AdjustSettingsUnit().lastPreserveLuminosity = PreservesLuminosity() ? 1 : 0;
}

// Looks at all ranges, so a highlights value of 5 is enough even while the shown midtones are
// zero.
bool TBalanceDialog::SettingsValid() { return !values_.IsNeutral(); }
