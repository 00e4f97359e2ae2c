#pragma once
// Preferences > Background: the transparency background dialog. The grid
// size (none, small, medium, large), its two colours (patches or one of the
// colour pairs of table 2800) and a preview of the pattern; with Preview on,
// open documents show each change at once, and Cancel puts back what was
// there.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/GeneralPreferences.h"

struct ColorTable;
class TView;

constexpr int16_t kCheckerOptionsTemplate = 2800;
constexpr int16_t kCheckerColourPairsTable = 2800;

class TCheckerOptionsDialog : public TTGDialog {
 public:
  ~TCheckerOptionsDialog() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  // Shows the current settings and remembers them for a revert.
  void SetUp();
  void Apply();
  // Puts back the settings the dialog started with when it applied any.
  void RevertIfApplied();
  const BackgroundSettings& Settings() const { return settings_; }
  bool Applied() const { return applied_; }

 private:
  void ShowColours(bool redraw);
  void UpdatePreview(bool redraw);
  void SetColoursEnabled(bool enabled);
  // The popup item of the colour pair the two colours are, 1 for none.
  int16_t PairItem() const;

  BackgroundSettings settings_;
  BackgroundSettings saved_;
  ColorTable* pairs_ = nullptr;
  bool applied_ = false;
};

// Runs the dialog (the image view it was asked from is not needed); OK keeps
// the settings, Cancel puts back any it previewed and ends with the silent
// failure.
void RunCheckerOptionsDialog(TView* imageView);
// Registers the dialog's classes and makes it the one Preferences > Background runs.
void InstallCheckerOptionsDialog();
