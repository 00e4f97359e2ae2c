#pragma once
// Compositing Options: the floating selection's blend mode, opacity,
// protect-transparency and (when the float takes part in blend-if) its
// blend-if ranges, edited with a live preview of the float in the document.
// OK posts the change as one undoable command; Cancel leaves the float as
// it was. Its preview check box is remembered by the 'cmpc' unit, which
// also offers the command for a float that holds exactly the view's
// targets.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "imagedata/document/FloatImage.h"
#include "operations/PreviewFilterDialog.h"

class TBlendRangeCluster;
class TCheckBox;
class TCompositingChangeCommand;
class TFixedPoint;
class TPopup;

// With the blend-if ranges, and without them.
constexpr int16_t kCompositingOptionsTemplate = 1630;
constexpr int16_t kCompositingOptionsPlainTemplate = 1631;

class TCompositingOptionsDialog : public TPreviewFilterDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void InitItems() override;
  // Reset: the float's settings from before the dialog, then a new preview.
  void RequestPreview() override;
  // The dialog's values into the Compositing Change command.
  void StoreSettings(bool final, TImageOpCommand* command) override;
  void SetCommand(TImageOpCommand* command) override;
  using TPreviewFilterDialog::SetTargetView;
  void SetTargetView(TRasterView* view) override;

  void SetValues(const FloatBlendSettings& settings, bool redraw);

 private:
  BlendMode ChosenMode();
  void UpdateProtectBox(BlendMode mode, bool value, bool redraw);

  TCompositingChangeCommand* command_ = nullptr;
  FloatBlendSettings settings_;
  bool transparencyUsable_ = false;
  TPopup* mode_ = nullptr;
  TFixedPoint* opacity_ = nullptr;
  TCheckBox* protect_ = nullptr;
  TBlendRangeCluster* ranges_ = nullptr;
};

// The 'cmpc' unit: the dialog's preview check box (on when never stored).
class TCompositingPrefsUnit final : public TLinkedPrefsUnit {
 public:
  TCompositingPrefsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;

  uint8_t& PreviewOn() { return preview_; }

 private:
  uint8_t preview_ = 1;
};
TCompositingPrefsUnit& CompositingPrefsUnit();

// Where the dialog was last ('pcsL').
TDialogPosition& CompositingDialogPosition();

// Runs the dialog on the view's float and posts the change after OK.
// Cancel (the silent failure) and any failure take the preview back, free
// the command and pass on. Nothing without a float.
void CompositingOptions(TView* view);
// Registers the dialog's class and makes the units.
void InstallCompositingOptions();
