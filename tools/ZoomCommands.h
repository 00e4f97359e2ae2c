#pragma once
// Zoom In, Zoom Out and Zoom Factor for the active image view, and the Zoom
// Factor dialog: a factor from 1 up to the view's largest, and whether it
// enlarges or reduces. The unit also reads the zoom resize policy at start.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/PrefsUnit.h"

class TRasterView;

inline constexpr int32_t kZoomInMenuCommand = 1004;
inline constexpr int32_t kZoomOutMenuCommand = 1005;
inline constexpr int32_t kZoomFactorCommand = 1041;
inline constexpr int16_t kZoomFactorDialogTemplate = 2480;

// The factor the dialog's answer gives for a view whose limits are
// [smallest, largest]: reducing negates it, -1 becomes 1, and it is clamped.
int16_t ZoomFactorFromDialog(int32_t value, bool reduce, int16_t smallest, int16_t largest);
// The Zoom Factor dialog (template 2480): the factor 'fact' and the choice
// 'kind' between enlarging (1) and reducing (2) for its view.
class TZoomFactorDialog : public TTGDialog {
 public:
  // Shows the view's factor: its size in 'fact', its sign in 'kind'.
  void SetUp(TRasterView* view);
  // The factor the answer gives, kept within the view's limits.
  int16_t ChosenFactor();
  TRasterView* View() const { return view_; }

 private:
  TRasterView* view_ = nullptr;
  int16_t factor_ = 1;
};

// The dialog over the view: OK zooms keeping the centre; Cancel, or the
// factor the view already has, ends silently.
void RunZoomFactorDialog(TRasterView* view);

class ZoomCommandsBehaviour final : public TLinkedPrefsUnit {
 public:
  ZoomCommandsBehaviour();
  // The resize policy: the host's ('8RUZ', 'zoom') answer, else the default.
  void Init() override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};

// Makes the unit (once, at program start).
void InstallZoomCommands();
