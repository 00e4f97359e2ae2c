#pragma once
// The Info palette's Palette Options dialog (command 1087).
#include <cstdint>

#include "framework/dialogs/TGDialog.h"

constexpr int16_t kInfoOptionsTemplate = 2360;

class TInfoOptionsDialog : public TTGDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // Puts the options and the unit into the items and dims what is off.
  void SetUpItems() override;
  // Reads the items into the options and the unit and shows the result.
  void ApplySettings();
  // Only one of the three check boxes checked: it is dimmed, so that the
  // last one cannot be turned off.
  void ApplyDimmingRule();
  TView* DimmedBox() const { return dimmed_; }

 private:
  TView* dimmed_ = nullptr;
};

// Runs the dialog; a cancel puts the options and the unit back and passes
// the silent failure on.
void RunInfoOptionsDialog();
