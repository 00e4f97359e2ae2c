// The classes the adjustment dialogs' templates name.
#include "framework/views/ClassRegistry.h"
#include "operations/adjustments/AdjustmentDialog.h"
#include "operations/adjustments/BalanceDialog.h"
#include "operations/adjustments/BrightnessDialog.h"
#include "operations/adjustments/HistogramDialog.h"
#include "operations/adjustments/HueSaturationDialog.h"
#include "operations/adjustments/LevelsDialog.h"
#include "operations/adjustments/MapDialogs.h"
#include "editing/ToolServices.h"

// InstallAdjustments runs this at start-up. The registered strings are the names the dialog
// templates use, so renaming a class here without its template breaks the link between them.
void InstallAdjustmentDialogs() {
  RegisterObjectClass<TSamplePatch>("TSamplePatch");
  RegisterObjectClass<TBrightnessDialog>("TBrightnessDialog");
  RegisterObjectClass<TThresholdDialog>("TThresholdDialog");
  RegisterObjectClass<TPosterizeDialog>("TPosterizeDialog");
  RegisterObjectClass<TLevelsDialog>("TLevelsDialog");
  RegisterObjectClass<TLevelsSliderSet>("TLevelsSliderSet");
  RegisterObjectClass<TBalanceDialog>("TBalanceDialog");
  RegisterObjectClass<THueSaturationDialog>("THueSaturationDialog");
  RegisterObjectClass<TColorPatchArray>("TColorPatchArray");
  InstallHistogramDialog();
  // The point tools' samples and double clicks reach the target colours.
  GetToolServices().setTargetColorView = SetTargetColorView;
  // Both hooks number the targets 0 black, 1 gray, 2 white. SetTargetColorView needs an open
  // adjustment dialog, while PickTargetColor edits the stored target with or without one.
  GetToolServices().pickTargetColor = PickTargetColor;
}
