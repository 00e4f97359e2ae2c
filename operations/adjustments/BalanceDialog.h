#pragma once
// The Color Balance dialog (template 1790): the tone range (shadows,
// midtones, highlights), the three values of that range (cyan-red,
// magenta-green, yellow-blue) each in a field and on a track, and the
// preserve-luminosity box.
#include <array>
#include <cstdint>

#include "operations/adjustments/AdjustmentDialog.h"
#include "operations/adjustments/AdjustmentSettings.h"

class TCheckBox;
class TValueSlider;

constexpr int16_t kBalanceDialogTemplate = 1790;

class TBalanceDialog : public TAdjustmentDialog {
 public:
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void RequestPreview() override;
  void LoadLastSettings() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;
  // OK with every value 0 changes nothing.
  bool SettingsValid() override;

  // 0 shadows, 1 midtones, 2 highlights.
  void ShowRange(int16_t range);
  int16_t Range() const { return range_; }
  const ColorBalanceValues& Values() const { return values_; }
  // The box's state, or on without a box.
  bool PreservesLuminosity() const;

 private:
  std::array<TValueSlider*, 3> sliders_{};
  TCheckBox* preserve_ = nullptr;
  ColorBalanceValues values_;
  int16_t range_ = 1;
  bool updating_ = false;
};
