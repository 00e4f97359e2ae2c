#include "tools/MoveTool.h"

#include "framework/commands/EventRecord.h"
#include "imagedata/document/ImageDocument.h"
#include "tools/MoveTracker.h"
#include "views/RasterView.h"

TMoveTool* GetMoveTool() {
  static TMoveTool tool;
  return &tool;
}

TLayerMoveTool* GetLayerMoveTool() {
  static TLayerMoveTool tool;
  return &tool;
}

void TMoveTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr || event == nullptr || view->Document() == nullptr) return;
  const bool alt = (event->modifiers & kAltModifier) != 0;
  const bool control = (event->modifiers & kControlModifier) != 0;
  const bool outlineOnly = alt && control && KeyedTool() == SelectedTool();
  StartMoveTracker(view, *event, outlineOnly, alt && !outlineOnly);
}

void TLayerMoveTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr || event == nullptr) return;
  TImageDocument* document = view->Document();
  if (document == nullptr) return;
  const bool alt = (event->modifiers & kAltModifier) != 0;
  const bool control = (event->modifiers & kControlModifier) != 0;
  if (document->HasSelection()) {
    StartMoveTracker(view, *event, alt && control, alt && !control);
    return;
  }
  if (document->Depth() > 8) return;
  StartMoveTracker(view, *event, false, false);
}
