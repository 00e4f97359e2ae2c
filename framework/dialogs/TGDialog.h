#pragma once
// The base of the engine's dialogs: a window built from a template and run
// modally, with typed access to its number fields and radio clusters by item
// key, a Cancel button that resets the dialog while Alt is held, sampling of
// colours in the image while it is up, and runs at a remembered position.
// TLoadSaveDialog adds settings-file load and save buttons whose titles also
// change with Alt; TDialogPosition is the preference unit of a position.
#include <cstdint>
#include <functional>

#include "framework/prefs/PrefsUnit.h"
#include "framework/views/Window.h"
#include "toolbox/CountedString.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/ShortRect.h"

class TButton;
struct PaletteRecord;

constexpr FourCharCode kTGDialogClassID = FourCC("tgdi");
// Titles of the Alt key: 1 the reset title, 2 and 3 the load and save alternates.
constexpr uint16_t kDialogTitleList = 1011;
// A dialog item the template lacks: the program's resources are incomplete.
constexpr ErrorCode kDialogItemMissingError = -192;
// The standard colour tables a dialog's window takes on 8-bit screens.
constexpr int16_t kDialogStandardColorTable = 1000;
constexpr int16_t kDialogGreyColorTable = 1001;

// What the dialogs ask of the image windows, tools and palettes above them.
struct TGDialogServices {
  std::function<TView*()> activeImageView;                  // null when no image is open
  std::function<void(TView* imageView)> setSamplingTarget;  // null clears it
  std::function<int32_t()> currentTool;
  std::function<void(int32_t tool)> selectTool;
  std::function<int32_t()> eyedropperTool;
  std::function<void()> invalidateFilterMenus;
  std::function<void(bool disabled)> disablePlugInFilterMenus;
  // The image view's commands that stay available while a sampling dialog
  // is up; the command answers whether the view took it.
  std::function<void(TView* imageView)> imageViewMenuSetup;
  std::function<bool(TView* imageView, CommandNumber command)> imageViewMenuCommand;
  // The palettes' menus.
  std::function<void()> paletteMenusSetup;
  std::function<bool(CommandNumber command)> paletteMenusCommand;
};
TGDialogServices& GetTGDialogServices();

class TTGDialog : public TWindow {
 public:
  TTGDialog();
  ~TTGDialog() override;

  FourCharCode GetClassID() const override { return kTGDialogClassID; }
  bool DoIdle(int phase) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void DoSetupMenus() override;
  void Redraw(int16_t kind) override;
  void SetShown(bool shown, bool redraw) override;
  bool ValidateTree() override;
  void FinishBuild(TBaseDocument* document) override;
  void OpenSubviews() override;
  void Close() override;
  int32_t RunModalDialog() override;

  virtual void SetUpItems();
  // On an 8-bit screen a palette-aware dialog that asks for the grey table
  // takes table 1001; every other dialog the standard table 1000.
  virtual void UpdatePalette();
  // Raises kDialogItemMissingError when the dialog has no item of the key.
  virtual TView* FindItemOrFail(FourCharCode key);
  virtual bool TakeSampledColor(const void* colour, bool flag) {
    (void)colour;
    (void)flag;
    return false;
  }
  virtual void SelectSamplingTool();
  virtual void ShowAlternateTitles(bool optionDown);
  virtual void DoReset() {}
  virtual void DoCancel() {}

  void SetFixedPointDecimals(FourCharCode key, int16_t n);
  void SetFixedPointRange(FourCharCode key, int32_t minimum, int32_t maximum);
  void SetFixedPointActive(FourCharCode key, bool flag);
  void SetFixedPointFormatFlag(FourCharCode key, bool flag);
  void SetFixedPointValue(FourCharCode key, int32_t value, bool redraw);
  int32_t GetFixedPointValue(FourCharCode key);
  void SelectRadioByKey(FourCharCode key, int16_t n, bool redraw);
  int16_t GetRadioIndexByKey(FourCharCode key);

  void EnableResetTitle(bool flag);
  bool ResetTitleEnabled() const { return resetEnabled_; }
  // Re-reads the Alt key from the event record, or now.
  void UpdateOptionKey(const void* event);
  void HandleItem(TView* item);
  void ActivateItem(TView* item);
  void SetSampling(bool on) { sampling_ = on; }
  bool IsSampling() const { return sampling_; }

  // Runs at the position (none when 0, 0) and stores where it ended.
  int32_t PoseAtPosition(ShortPoint& position);

  void UseDefaultColorTable();
  // True, remembering them, when the colour table, depth or grey flag of the
  // screen under the dialog differ from those seen last.
  bool ScreenColorsChanged();
  const PaletteRecord* WindowColorTable() const { return colorTable_; }

  TButton* CancelButton() const { return cancel_; }
  const CountedString& CancelTitle() const { return cancelTitle_; }
  const CountedString& ResetTitle() const { return resetTitle_; }

 protected:
  bool OptionDown() const { return optionDown_; }
  // Set by dialogs that show colours: either grey flag asks for table 1001,
  // the palette-aware flag lets the dialog choose its palette at all, the
  // last makes it choose again when the screen's colours change.
  void SetPaletteFlags(bool grey, bool greyAlternate, bool paletteAware, bool repickOnScreenChange) {
    greyTable_ = grey;
    greyTableAlternate_ = greyAlternate;
    paletteAware_ = paletteAware;
    repickOnScreenChange_ = repickOnScreenChange;
  }

 private:
  void GiveColorTable(PaletteRecord* table);

  TButton* cancel_ = nullptr;
  CountedString cancelTitle_;
  CountedString resetTitle_;
  bool optionDown_ = false;
  bool resetEnabled_ = false;
  bool sampling_ = false;
  bool toolSwitched_ = false;
  TView* imageView_ = nullptr;
  int32_t previousTool_ = 0;
  PaletteRecord* colorTable_ = nullptr;  // owned
  ScreenDepthInfo screenSeen_;
  bool screenKnown_ = false;
  bool greyTable_ = false;
  bool greyTableAlternate_ = false;
  bool paletteAware_ = false;
  bool repickOnScreenChange_ = false;
};

class TLoadSaveDialog : public TTGDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetUpItems() override;
  void ShowAlternateTitles(bool optionDown) override;
  virtual void DoLoad(bool) {}
  virtual void DoSave(bool) {}
  void EnableAlternateTitles(bool flag);

 private:
  bool alternates_ = false;
  TButton* load_ = nullptr;
  TButton* save_ = nullptr;
  CountedString loadTitle_, loadAlternate_, saveTitle_, saveAlternate_;
};

// A dialog's item shown or hidden, and enabled with it.
void ShowAndEnableItem(TView* item, bool flag);
// Offers a picked colour to the current dialog; false when there is none.
bool ForwardToCurrentDialog(const void* colour, bool flag);
TTGDialog* CurrentDialog();
// A dialog is current and takes sampled colours.
bool IsDialogSamplingColors();
bool DialogIsOpen();

// Where a dialog was, for the rest of the run.
class TDialogPosition : public TPrefsUnit {
 public:
  explicit TDialogPosition(FourCharCode key) : TPrefsUnit(key, 1) {}
  // The position is not taken from the file: each run starts at the template's place.
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  // Runs the dialog at the position; a silent failure unless it ended with 'ok  '.
  void PoseModalExpectOK(TTGDialog* dialog);
  ShortPoint Position() const { return position_; }

 private:
  ShortPoint position_;
};
