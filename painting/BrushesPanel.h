#pragma once
// The Brushes palette: the brush grid in its scroller, and the palette menu
// that adds, deletes, edits, defines, loads, saves, appends and resets
// brushes.
#include <cstdint>

#include "imageviews/palettes/PalettePanel.h"

class TBrushListView;
class TRasterView;

inline constexpr int16_t kBrushesPanelTemplate = 1330;

enum : int32_t {
  kNewBrushCommand = 1026,
  kDeleteBrushCommand = 1027,
  kBrushOptionsCommand = 1028,
  kDefineBrushCommand = 1029,
  kLoadBrushesCommand = 1073,
  kSaveBrushesCommand = 1074,
  kAppendBrushesCommand = 1075,
  kResetBrushesCommand = 1148,
};

class TBrushesPanel : public TPalettePanel {
 public:
  ~TBrushesPanel() override;
  void FinishBuild(TBaseDocument* document) override;
  void GetBaseSize(ShortPoint& size) override;
  void SetupPaletteMenus(bool modal) override;
  bool DoPaletteCommand(int32_t command) override;

  TBrushListView* Grid() const { return grid_; }

 private:
  TBrushListView* grid_ = nullptr;
  TRasterView* defineView_ = nullptr;
  ShortPoint gridOffset_;
};

TBrushesPanel* GetBrushesPanel();
// The view template the panel is built from (1330 unless a face of the
// program brings its own, with a grid 'list' in a scroller).
void SetBrushesPanelTemplate(int16_t templateId);
// Builds the palette (with the 'brus' unit) and lets it go at the end.
void MakeBrushesPanel();
void FreeBrushesPanel();
// Registers the classes and the tools' services for the grid.
void InstallBrushesPalette();
