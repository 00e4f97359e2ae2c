#pragma once
// The New Layer dialog (template 2500) and the plain Layer Options dialog
// (template 2501): a name, a blend mode from the layer modes, an opacity in
// percent, the group-with-previous check box and, in New Layer, the
// fill-with-neutral-colour check box. With the extra item, New Layer offers
// one more mode after the list's last that asks for a background layer
// (name, opacity and group dimmed).
#include <cstdint>

#include "framework/controls/ControlServices.h"
#include "framework/dialogs/TGDialog.h"
#include "imagedata/ImageMode.h"
#include "imagedata/document/SheetOptions.h"

class TCheckBox;
class TEditText;
class TFixedPoint;
class TPopup;

constexpr int16_t kNewLayerDialogTemplate = 2500;
constexpr int16_t kLayerOptionsDialogTemplate = 2501;

// Each item of a popup's menu is enabled when its layer mode may be used in
// the image mode (the items go last to first).
void EnableBlendModeMenu(PopupMenuRef menu, ImageMode imageMode);
// Removes the items past the layer mode list's end from the menu's end.
void RemoveTrailingModeItems(PopupMenuRef menu);

// The items both layer option dialogs have: the name, the mode popup, the
// opacity in percent (1..100) and the group check box.
struct SheetOptionItems {
  TEditText* name = nullptr;
  TPopup* mode = nullptr;
  TFixedPoint* opacity = nullptr;
  TCheckBox* group = nullptr;
};
// Finds them (a missing one is a failure) and sets the opacity's range.
SheetOptionItems FindSheetOptionItems(TTGDialog& dialog);
// The name given, the mode's position and the opacity in percent.
void ShowSheetOptions(const SheetOptionItems& items, const SheetOptions& options, const CountedString& name,
                      bool redraw);
// The name without surrounding blanks (blankName when that leaves it
// empty), cut to 31; the mode chosen and the opacity read back.
void ReadSheetOptions(const SheetOptionItems& items, SheetOptions& options, const CountedString& blankName);
// The percent an opacity shows as.
int32_t OpacityPercent(uint8_t opacity);

class TNewSheetDialog : public TTGDialog {
 public:
  ~TNewSheetDialog() override;
  void SetUpItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  void SetUpModePopup(ImageMode imageMode, bool extraItem);
  void SetOptions(const SheetOptions& options);
  // The name without surrounding blanks (the given one when that leaves it
  // empty), cut to 31; the opacity and mode read back.
  void GetOptions(SheetOptions& options);
  void SetGroupOption(bool value, bool allowed);
  void SetFillOption(bool value);
  void SetNameFieldsEnabled(bool enabled, bool redraw);
  void UpdateFillCheckBox(BlendMode mode, bool redraw);
  bool GroupValue() const { return group_; }
  bool FillValue() const { return fill_; }

 private:
  BlendMode ChosenMode();

  SheetOptions options_;
  CountedString givenName_;
  bool groupAllowed_ = false;
  bool group_ = false;
  bool fill_ = false;
  TEditText* name_ = nullptr;
  TPopup* mode_ = nullptr;
  TFixedPoint* opacity_ = nullptr;
  TCheckBox* groupBox_ = nullptr;
  TCheckBox* fillBox_ = nullptr;
};

// Where the dialogs were last ('layL').
TDialogPosition& LayerDialogPosition();
// New Layer: edits the options, the group flag and answers the fill flag.
// Anything but OK raises the silent failure.
void RunNewLayerDialog(SheetOptions& options, uint8_t& groupFlag, bool& fill, ImageMode imageMode,
                       bool groupAllowed, bool extraItem);
// Layer Options without a preview: the same without the fill option.
void RunLayerOptionsDialog(SheetOptions& options, uint8_t& groupFlag, ImageMode imageMode, bool groupAllowed);
// Registers the dialog classes and the blend-if cluster.
void InstallLayerDialogs();
