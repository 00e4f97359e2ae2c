#pragma once
// The dialogs that edit halftone screens: the halftone cluster (one
// screen's frequency, angle and spot shape), the custom spot-function
// dialog, the bitmap screen dialog, the single-screen dialog, the
// four-screen dialog with its automatic screens, and the '8BHS' screen
// files they load and save.
#include <cstdint>
#include <vector>

#include "color/HalftoneScreen.h"
#include "framework/controls/Cluster.h"
#include "framework/dialogs/TGDialog.h"

class TCheckBox;
class TImageDocument;
class TFixedPoint;
class TPopup;
class TScreenFreqUnit;

inline constexpr int16_t kBitmapScreenDialogTemplate = 1890;
inline constexpr int16_t kHalftoneScreenDialogTemplate = 2060;
inline constexpr int16_t kScreenSetDialogTemplate = 2070;
inline constexpr int16_t kAutoScreensDialogTemplate = 2090;
inline constexpr int16_t kCustomSpotDialogTemplate = 2100;

// Asks for an '8BHS' file and reads its set; a failure is shown with the
// message (item of list 1001). True when the file was read.
bool LoadScreenFile(TScreenSet& set, uint16_t messageItem);
// Asks for a file to create and writes the set into it (version 5); the
// file-type text is item `nameItem` of the application list. A failure
// removes the file and is shown with the message.
bool SaveScreenFile(const TScreenSet& set, uint16_t nameItem, uint16_t messageItem);

// The custom spot-function dialog on a copy of the text. OK with an empty
// text ends in the silent failure; a changed text replaces the caller's.
// True on OK.
bool RunCustomSpotDialog(std::vector<uint8_t>& text);

// One screen's frequency (with its unit), angle and shape. With custom
// allowed the shape popup begins with Custom, which asks for the spot
// function's text; without it the popup lists the six shapes and a custom
// screen shows diamond.
class THalftoneCluster : public TCluster {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // Finds the cluster's items in the dialog.
  void SetUpItems(TTGDialog& dialog);
  void SetScreen(const THalftoneScreen& screen);
  THalftoneScreen GetScreen();
  void SetCustomAllowed(bool allowed) { customAllowed_ = allowed; }
  // Dims or enables every item; dimmed, the frequency and angle are empty.
  void SetEnabled(bool on);
  bool IsEnabled() const { return enabled_; }

 private:
  int16_t ItemOfShape(int32_t shape) const;
  int32_t ShapeOfItem(int16_t item) const;

  TTGDialog* dialog_ = nullptr;
  TScreenFreqUnit* frequency_ = nullptr;
  TFixedPoint* angle_ = nullptr;
  TPopup* shape_ = nullptr;
  THalftoneScreen screen_;
  bool customAllowed_ = false;
  bool enabled_ = true;
};

// The bitmap screen dialog: one screen, no custom shape, Load and Save of
// screen files. Cancel raises the silent failure.
class TBitmapScreen : public TTGDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetUpItems() override;
  THalftoneCluster* Cluster() const { return cluster_; }

 private:
  THalftoneCluster* cluster_ = nullptr;
};
void RunBitmapScreenDialog(THalftoneScreen& screen);

// The single-screen dialog: the screen, accurate screens and the printer's
// default screen. Load and Save use screen files, or with Alt the remembered
// single-screen settings.
class TScreenDialogM : public TLoadSaveDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetUpItems() override;
  void DoLoad(bool alternate) override;
  void DoSave(bool alternate) override;
  void SetSpec(const THalftoneScreenSpec& spec);
  THalftoneScreenSpec GetSpec();

 private:
  void UpdateDimming();
  THalftoneCluster* cluster_ = nullptr;
  TCheckBox* accurate_ = nullptr;
  TCheckBox* printerDefault_ = nullptr;
  THalftoneScreen given_;
};
// Cancel raises the silent failure.
void RunHalftoneScreenDialog(THalftoneScreenSpec& spec);

// The four-screen dialog of the process inks (cyan, magenta, yellow,
// black): one ink's screen at a time, one shape for all, automatic screens.
class TScreenDialogC : public TLoadSaveDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetUpItems() override;
  void DoLoad(bool alternate) override;
  void DoSave(bool alternate) override;
  void SetSet(const TScreenSet& set);
  // The set as the dialog shows it (the shown ink's screen stored first).
  TScreenSet GetSet();
  int16_t Ink() const { return ink_; }
  // Stores the shown screen into the current ink and shows the ink (1..4).
  void ChooseInk(int16_t ink);
  // Asks for the printer resolution and frequency, then fills the four
  // screens with the automatic screens.
  void DoAutoScreens();

 private:
  void StoreShown();
  void ShowInk();
  void UpdateDimming();
  THalftoneCluster* cluster_ = nullptr;
  TPopup* inks_ = nullptr;
  TCheckBox* accurate_ = nullptr;
  TCheckBox* same_ = nullptr;
  TCheckBox* printerDefault_ = nullptr;
  TScreenSet set_;
  int16_t ink_ = 1;
};
// Cancel raises the silent failure.
void RunScreenSetDialog(TScreenSet& set);

// Page set-up's Screens button: the single-screen dialog on the single
// screen of greyscale, indexed, RGB and multichannel documents, the
// four-screen dialog on the process screens of CMYK and Lab documents.
void RunPageSetupScreens(TImageDocument& document);
void InstallPageSetupScreens();

// Registers the dialogs' classes and position units.
void RegisterScreenDialogs();
