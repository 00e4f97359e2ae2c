#pragma once
// The Brightness/Contrast dialog (template 1780): two edit sliders,
// brightness and contrast from -100 to 100. Contrast turns around the mean
// level of the target, measured once when the dialog opens.
#include <cstdint>

#include "operations/adjustments/AdjustmentDialog.h"

class TEditSlider;

constexpr int16_t kBrightnessDialogTemplate = 1780;

class TBrightnessDialog : public TAdjustmentDialog {
 public:
  void InitItems() override;
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;
  // OK with both values 0 changes nothing.
  bool SettingsValid() override;
  using TAdjustmentDialog::SetTargetView;
  void SetTargetView(TRasterView* view) override;
  void LoadLastSettings() override;

  int16_t Pivot() const { return pivot_; }
  int16_t Brightness() const;
  int16_t Contrast() const;

 private:
  TEditSlider* brightness_ = nullptr;
  TEditSlider* contrast_ = nullptr;
  int16_t pivot_ = 128;
  bool lightnessOnly_ = false;
};
