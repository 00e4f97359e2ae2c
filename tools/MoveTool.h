#pragma once
// The tools that move image content with the mouse: the move tool (the tool
// over the selection, chosen by the pointer tool and the selection tools)
// and the layer-move tool, which also moves the current layer when there is
// no selection. Both start a move tracker. Ctrl turns the layer-move tool
// into the pick-layer tool, whose click makes the layer that shows most at
// the point the current one.
#include "editing/Tool.h"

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
  // Ctrl without Alt gives the pick-layer tool.
  TTool* ToolForKey(const ModifierState& modifiers) override;
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

class TPickLayerTool : public TTool {
 public:
  TPickLayerTool() : TTool(ToolDescription{kNoFourCC, 1, 0, -1, 1051, 0, 0, 0}) {}
  // Itself over a layered document, else the layer-move tool.
  TTool* ToolForView(TView* view, LongPoint point) override;
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

TMoveTool* GetMoveTool();
TLayerMoveTool* GetLayerMoveTool();
TPickLayerTool* GetPickLayerTool();

class TLayeredImage;
// The index of the layer that shows most at the image point: the visible
// layers that are not grouped with the one below are walked from the top,
// each covering what the layers above leave; -1 when none shows there.
int16_t PickLayerAt(const TLayeredImage& image, LongPoint pixel);
