#pragma once
// The tools that move image content with the mouse: the move tool (the tool
// over the selection, chosen by the pointer tool and the selection tools)
// and the layer-move tool, which also moves the current layer when there is
// no selection. Both start a move tracker.
#include "tools/Tool.h"

class TMoveTool : public TTool {
 public:
  TMoveTool() : TTool(ToolDescription{kNoFourCC, 1, 0, -1, 1004, 0, 0, 0}) {}
  // Alt duplicates; Alt with Ctrl moves only the outline while Ctrl has not
  // chosen another tool.
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

class TLayerMoveTool : public TTool {
 public:
  TLayerMoveTool() : TTool(ToolDescription{FourCC("lmvr"), 1, 0, 30, 1043, 0, 0, 7}) {}
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

TMoveTool* GetMoveTool();
TLayerMoveTool* GetLayerMoveTool();
