#pragma once
// The colour wand tool (a click selects the region of similar colour around
// it) and the Select menu's Grow and Similar, which add the similar pixels
// connected to the selection, or all of them.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "imagedata/commands/ImageCommand.h"
#include "editing/Tool.h"

inline constexpr CommandNumber kGrowCommand = 1033;
inline constexpr CommandNumber kSimilarCommand = 1034;
inline constexpr CommandNumber kWandChangeCommand = 5020;
// The Selection Tools submenu's Color Wand item.
inline constexpr CommandNumber kChooseWandCommand = 10158;

class TWandTool final : public TTool {
 public:
  TWandTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  int16_t Tolerance() const { return tolerance_; }
  void SetTolerance(int16_t tolerance) { tolerance_ = tolerance; }
  bool AntiAlias() const { return antiAlias_; }
  void SetAntiAlias(bool antiAlias) { antiAlias_ = antiAlias; }

 private:
  int16_t tolerance_ = 32;
  bool antiAlias_ = true;
};
TWandTool* GetWandTool();

// Sample the merged visible layers instead of the target layer.
bool WandSampleMerged();
void SetWandSampleMerged(bool merged);

// The click's command: the image pixel at the point (and the eyedropper's
// sample area around it) is the reference; a point outside the image
// deselects (none without a selection).
TImageCommand* NewWandClickCommand(TView* view, LongPoint imagePoint, int32_t combineMode);
// Grow (connected) and Similar add to the selection.
void ExtendSelectionBySimilarity(CommandNumber command, TView* view, int16_t tolerance, bool antiAlias,
                                 bool connected);

// Grow and Similar in the menus, and the Color Wand item that chooses the
// tool.
class WandMenus final : public TLinkedPrefsUnit {
 public:
  WandMenus();
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};

// Makes the tool and the menu unit (once, at program start).
void InstallWandTool();
