#pragma once
// The type dialog (template 2240) and the placing of its text: a click of
// the type tool opens the dialog on the current type settings, and the
// text entered is laid out at the click and painted into the current layer
// as an undoable command (5032).
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "imagedata/BlendRecord.h"
#include "toolbox/LongRect.h"
#include "tools/TypeSettings.h"

class TRasterView;
class TCheckBox;
class TPopup;

inline constexpr int16_t kTypeDialogTemplate = 2240;
inline constexpr CommandNumber kTypeCommand = 5032;

class TTypeDialog final : public TTGDialog {
 public:
  void SetUpItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  // Shows the settings (pixelsPerPoint g) and reads them back.
  void SetUp(TypeSettingsRecord& settings, double g, bool antiAliasAllowed, bool shiftDown);
  void ReadBack(TypeSettingsRecord& settings);

 private:
  bool VerticalChosen();
  // The underline box for the chosen orientation.
  void UpdateUnderline();
  void UpdatePreview();

  TCheckBox* underline_ = nullptr;
  TPopup* font_ = nullptr;
  int16_t script_ = 0;
  bool antiAliasAllowed_ = true;
  bool realVertical_ = false;
  uint8_t horizontalUnderline_ = 0;
  uint8_t verticalUnderline_ = 0;
};

// The radio button of an alignment (1..6) and back.
int16_t AlignmentButton(int16_t alignment);
int16_t ButtonAlignment(int16_t button);

// Shows the dialog on the settings and stores the result; a dialog closed
// other than by OK raises the silent failure.
void RunTypeDialog(TTypeSettings& settings, double pixelsPerPoint, bool antiAliasAllowed);
// Runs the dialog and places the text at the view point; the fill is handed
// to the layer command as it is.
void PlaceTypeAtPoint(TRasterView* view, LongPoint point, const BlendState& fill);
// Registers the dialog's class and gives the type tool its placing.
void RegisterTypeDialog();
