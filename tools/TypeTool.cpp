/*
 * Turns a press of the type tool into a deselect command or a call of the placeTypeAtPoint
 * service, and decides when another tool stands in. ToolForKey and ToolForView each ask TTool
 * first and substitute a tool only if that answer is still this one.
 */
#include "tools/TypeTool.h"

#include "framework/commands/EventRecord.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "editing/MouseSample.h"
#include "tools/SelectionTools.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"

namespace {

constexpr MessageNumber kTypeFailureMessage = MakeMessage(1001, 71);

}  // namespace

TTypeTool::TTypeTool()
    : TTool(ToolDescription{.code = FourCC("typT"), .version = 3, .iconId = 19, .cursorId = kTypeToolCursor,
                            .nameItem = 9}) {}

void TTypeTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr || event == nullptr) return;
  DefaultFailureMessage message(kTypeFailureMessage);
  CheckToolTarget(view);
  TImageDocument* document = view->Document();
  // A press with a selection present ends here, so placing type takes a second press.
  if (document != nullptr && document->HasSelection()) {
    PostImageCommand(NewDeselectCommand(document, true));
    return;
  }
  const auto& place = GetToolServices().placeTypeAtPoint;
  // Until type can be set, the press says so.
  if (!place) RaiseFailure(kUnimplemented, 0);
  const uint8_t fill[4] = {0, 0, 0, 255};
  // The point is built vertical coordinate first, hence y before x.
  place(view, ScreenToViewPoint(view, {int16_t(event->where.y), int16_t(event->where.x)}), fill);
}

TTool* TTypeTool::ToolForKey(const ModifierState& modifiers) {
  TTool* tool = TTool::ToolForKey(modifiers);
  if (tool != this) return tool;
  // Command is tested before option, so with both held the lasso wins.
  if (modifiers.command != 0) return GetLassoTool(true);
  if (modifiers.option != 0 && GetToolShortcuts().eyedropper != nullptr) return GetToolShortcuts().eyedropper;
  return this;
}

TTool* TTypeTool::ToolForView(TView* view, LongPoint point) {
  TTool* tool = TTool::ToolForView(view, point);
  TTool* move = GetToolShortcuts().move;
  // Holding shift keeps the type tool over the selection, as does a move shortcut that has not
  // been set.
  if (tool == this && LastModifiers().shift == 0 && move != nullptr && MatchesSelection(view, point)) return move;
  return tool;
}

TTypeTool* GetTypeTool() {
  static TTypeTool tool;
  return &tool;
}
