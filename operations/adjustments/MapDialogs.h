#pragma once
// The dialogs of the one-table adjustments: Threshold (template 1740: the
// target's histogram with one thumb under it and the level field),
// Posterize (template 1750: the number of levels), and Equalize's choice
// of the whole image when a selection exists (template 2260, no preview).
#include <cstdint>

#include "operations/adjustments/AdjustmentDialog.h"

class THistogramView;
class TValueSlider;

constexpr int16_t kThresholdDialogTemplate = 1740;
constexpr int16_t kPosterizeDialogTemplate = 1750;
constexpr int16_t kEqualizeDialogTemplate = 2260;

class TThresholdDialog : public TAdjustmentDialog {
 public:
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  using TAdjustmentDialog::SetTargetView;
  void SetTargetView(TRasterView* view) override;
  void StoreSettings(bool final, TImageOpCommand* command) override;
  void RequestPreview() override;
  void LoadLastSettings() override;

  int16_t Level() const;
  void SetLevel(int16_t level, bool redraw);

 private:
  THistogramView* histogram_ = nullptr;
  TValueSlider* slider_ = nullptr;
};

class TPosterizeDialog : public TAdjustmentDialog {
 public:
  void InitItems() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;
  void RequestPreview() override;
  void LoadLastSettings() override;
  // The field's levels; an unreadable entry counts as 256.
  int16_t Levels();
};

// With a selection, asks whether the whole image is equalized by the
// selected area's histogram (remembered); Cancel raises the silent failure.
bool AskEqualizeWholeImage();
