#pragma once
// The type tool: a click sets new type at the point (or, while there is a
// selection, only deselects); with Ctrl it lends the type lasso, with Alt
// the eyedropper, and over the selection it is the move tool.
#include "editing/Tool.h"

inline constexpr int16_t kTypeToolCursor = 1027;

class TTypeTool final : public TTool {
 public:
  TTypeTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  TTool* ToolForKey(const ModifierState& modifiers) override;
  TTool* ToolForView(TView* view, LongPoint point) override;
};

TTypeTool* GetTypeTool();
