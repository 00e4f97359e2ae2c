#pragma once
// The Options panel: the palette panel that shows the options view of the
// selected tool (the default view for tools without options), titled with
// the tool's name, with Reset Tool and Reset All Tools in its popout menu.
#include <cstdint>

#include "imageviews/palettes/PalettePanel.h"

class TFloatPalette;
class TTool;
class TToolOptions;

constexpr int16_t kOptionsPanelTemplate = 2580;
constexpr int16_t kDefaultOptionsTemplate = 2581;
constexpr int16_t kOptionsPanelMenu = 42;
constexpr int16_t kOptionsTitleIndex = 6;
constexpr int32_t kResetToolCommand = 1146;
constexpr int32_t kResetAllToolsCommand = 1147;
constexpr int16_t kResetAllToolsAlert = 2580;

class TOptionsPanel : public TPalettePanel {
 public:
  ~TOptionsPanel() override;

  void FinishBuild(TBaseDocument* document) override;
  void Redraw(int16_t kind) override;
  void GetBaseSize(ShortPoint& size) override;
  int16_t GetCompactHeight() override;
  void ApplyEdits() override;
  void SetupPaletteMenus(bool modal) override;
  bool DoPaletteCommand(int32_t command) override;

  // Shows the tool's options (none: nothing shown).
  void ShowOptionsOf(TTool* tool);
  void UpdateTitle(bool activating);
  int16_t OptionsHeight() const { return optionsHeight_; }
  // The shown view went with its tool.
  void ForgetShown();

 private:
  // Sizes the panel to the shown view and the palette (when given: the panel
  // is its front panel; zoom is how it was shown) to the panel.
  void FitToShownOptions(TFloatPalette* palette, int16_t zoom, bool redraw);
  int16_t optionsHeight_ = 0;
};

// The panel and the views it shows (none before the tools palette is made).
TOptionsPanel* GetOptionsPanel();
TToolOptions* ShownOptions();
TToolOptions* DefaultOptions();
// Builds the panel and the default options view from their templates
// (-108 when one cannot be made), and frees them.
void MakeOptionsPanel();
void FreeOptionsPanel();
// Makes a tool's options view from its template (none without one).
TToolOptions* MakeToolOptionsView(TTool* tool);

// Registers the tools' view classes by name and what the tools and the
// palettes ask of the options views.
void InstallToolViews();
