#pragma once
// The Select menu's Selection Tools items that choose the lasso (Trace:
// freehand, Polygon: click by click) and the marquee (Rectangle, Oval, and
// Square and Circle, which keep the drag square without Shift). The Color
// Wand item is the wand's own.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"

inline constexpr int32_t kTraceToolCommand = 10152;
inline constexpr int32_t kPolygonToolCommand = 10153;
inline constexpr int32_t kOvalToolCommand = 10154;
inline constexpr int32_t kCircleToolCommand = 10155;
inline constexpr int32_t kRectangleToolCommand = 10156;
inline constexpr int32_t kSquareToolCommand = 10157;

class SelectionToolMenus final : public TLinkedPrefsUnit {
 public:
  SelectionToolMenus();
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};

// Chooses the tool and the shape an item names; false for other commands.
bool ChooseSelectionTool(int32_t command);
// The item of the current selection tool (0 for none).
int32_t CurrentSelectionToolCommand();
// Makes the menu unit (once, at program start).
void InstallSelectionToolMenus();
