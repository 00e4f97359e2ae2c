/*
 * Connects two sliders to a brightness and contrast command. InitItems finds the sliders and must
 * run before previews or loading, which use them unchecked. SetTargetView measures the pivot that
 * StoreSettings later passes to the command with the slider values. A final store also keeps the
 * values in the shared settings unit, from which LoadLastSettings brings them back.
 */
#include "operations/adjustments/BrightnessDialog.h"

#include "framework/controls/EditSlider.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "operations/adjustments/BrightnessContrast.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

TEditSlider* SignedSlider(TView* dialog, const char (&key)[5]) {
  TEditSlider* item = NewEditSliderItem(dialog, FourCC(key), -100, 100, 0, 1, true);
  if (item == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  return item;
}

}  // namespace

void TBrightnessDialog::InitItems() {
  TAdjustmentDialog::InitItems();
  brightness_ = SignedSlider(this, "brit");
  contrast_ = SignedSlider(this, "cont");
}

int16_t TBrightnessDialog::Brightness() const { return brightness_ != nullptr ? int16_t(brightness_->GetValue()) : 0; }
int16_t TBrightnessDialog::Contrast() const { return contrast_ != nullptr ? int16_t(contrast_->GetValue()) : 0; }

void TBrightnessDialog::RequestPreview() {
  brightness_->SetValue(0, true);
  contrast_->SetValue(0, true);
  TAdjustmentDialog::RequestPreview();
}

void TBrightnessDialog::StoreSettings(bool final, TImageOpCommand* command) {
  // The cast gives null for a null command or one of another type; the settings are then not
  // passed on, but a final call still remembers them.
  if (auto* adjustment = dynamic_cast<TBrightnessContrastCommand*>(command))
    adjustment->SetSettings(pivot_, Brightness(), Contrast(), lightnessOnly_);
  if (!final) return;
  AdjustSettingsUnit().lastBrightness = Brightness();
  AdjustSettingsUnit().lastContrast = Contrast();
}

bool TBrightnessDialog::SettingsValid() { return Brightness() != 0 || Contrast() != 0; }

void TBrightnessDialog::SetTargetView(TRasterView* view) {
  TAdjustmentDialog::SetTargetView(view);
  // Without an adjustment there is no target to measure, so the pivot and the lightness flag keep
  // their present values, at first 128 and false.
  if (Adjustment() == nullptr) return;
  const ChannelMaskBits target = Adjustment()->TargetMask();
  lightnessOnly_ = LightnessOnlyTarget(*Adjustment()->Document(), target);
  pivot_ = BrightnessContrastPivot(view, target, lightnessOnly_);
}

void TBrightnessDialog::LoadLastSettings() {
  brightness_->SetValue(AdjustSettingsUnit().lastBrightness, true);
  contrast_->SetValue(AdjustSettingsUnit().lastContrast, true);
}
