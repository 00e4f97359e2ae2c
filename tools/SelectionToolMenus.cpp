/*
 * Maps the six selection tool commands to a tool plus its settings, and maps the current tool back
 * to a command for the check mark. Polygon and square are not tools of their own but guided flags
 * kept beside the lasso and the marquee, so both directions must read the same flags.
 */
#include "tools/SelectionToolMenus.h"

#include "appframe/MenuManager.h"
#include "tools/MarqueeTracker.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "imageviews/ViewMenuState.h"

namespace {

// The shape and the square flag are set before the tool is selected. The flag is written for plain
// shapes too; otherwise Rectangle after Square would stay square.
void ChooseMarquee(int16_t shape, bool square) {
  TMarqueeTool* marquee = GetMarqueeTool();
  if (marquee->shape != shape) marquee->ChooseShape(shape);
  SetGuidedSquareMarquee(square ? 1 : 0);
  SelectTool(marquee);
}

constexpr int32_t kItems[] = {kTraceToolCommand,  kPolygonToolCommand,   kOvalToolCommand,
                              kCircleToolCommand, kRectangleToolCommand, kSquareToolCommand};

}  // namespace

bool ChooseSelectionTool(int32_t command) {
  switch (command) {
    case kTraceToolCommand:
    case kPolygonToolCommand:
      SetGuidedPolygonLasso(command == kPolygonToolCommand ? 1 : 0);
      SelectTool(GetLassoTool(false));
      break;
    case kRectangleToolCommand: ChooseMarquee(TMarqueeTool::kRectangle, false); break;
    case kSquareToolCommand: ChooseMarquee(TMarqueeTool::kRectangle, true); break;
    case kOvalToolCommand: ChooseMarquee(TMarqueeTool::kEllipse, false); break;
    case kCircleToolCommand: ChooseMarquee(TMarqueeTool::kEllipse, true); break;
    default: return false;
  }
  return true;
}

// The reverse of ChooseSelectionTool: an ellipse with the square flag set gives the Circle
// command. Single row and column marquees have no item here and give 0.
int32_t CurrentSelectionToolCommand() {
  TTool* tool = SelectedTool();
  if (tool == nullptr) return 0;
  if (tool == GetLassoTool(false)) return GuidedPolygonLasso() != 0 ? kPolygonToolCommand : kTraceToolCommand;
  if (tool != GetMarqueeTool()) return 0;
  const bool square = GuidedSquareMarquee() != 0;
  switch (GetMarqueeTool()->shape) {
    case TMarqueeTool::kRectangle: return square ? kSquareToolCommand : kRectangleToolCommand;
    case TMarqueeTool::kEllipse: return square ? kCircleToolCommand : kOvalToolCommand;
    default: return 0;
  }
}

SelectionToolMenus::SelectionToolMenus() : TLinkedPrefsUnit(FourCC("    "), 1, "selection-tool-menus") {}

void SelectionToolMenus::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->imageDocument == nullptr) return;
  const int32_t current = CurrentSelectionToolCommand();
  // No command is 0, so with another tool selected all six items stay unchecked.
  for (int32_t item : kItems) SetCommandEnabledAndChecked(item, true, item == current);
}

bool SelectionToolMenus::DoMenuCommand(int32_t command, PrefsViewContext&) { return ChooseSelectionTool(command); }

void InstallSelectionToolMenus() { static SelectionToolMenus menus; }
