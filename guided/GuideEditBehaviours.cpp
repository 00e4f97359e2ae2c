// The guide commands of the open, layer (editing) and document behaviours.
#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "framework/commands/ClipboardHandler.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuideCompoundCommands.h"
#include "guided/GuideEngine.h"
#include "guided/ScreenSaverExport.h"
#include "guided/GuidedFace.h"
#include "guided/PostedCommands.h"
#include "guided/ToolHints.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "operations/CropTool.h"
#include "operations/TransformCommands.h"
#include "operations/adjustments/HueSaturation.h"
#include "appframe/ShellGlobals.h"
#include "tools/MoveTool.h"
#include "tools/Tool.h"
#include "tools/ToolServices.h"
#include "tools/SelectionCommands.h"
#include "imageviews/RasterView.h"
#include "imageviews/PagePreview.h"
#include "guided/GuideCommand.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/GuidedAlerts.h"

namespace {

constexpr int32_t kDeselectMenuCommand = 1016;
constexpr int32_t kOpenMenuCommand = 20;
constexpr int32_t kHoldPhotoCommand = 10099;

bool ClipboardHoldsProgramData() { return GetClipboardHandler().GetClipboardView() != nullptr; }

bool BusyForOpening() { return BackgroundPaletteRunning(); }

void MakeCurrent(TTool* tool) {
  if (tool != nullptr) SelectTool(tool);
}

// A painting tool and its hint window; nothing while the engine lacks the tool.
void PaintingTool(TTool* tool, int16_t hint) {
  if (tool == nullptr) return;
  SelectTool(tool);
  OpenToolHint(hint);
}

// The menu command when the document has a selection, else alert 10008.
void WithSelection(int32_t command) {
  if (GuideHasSelection())
    SendMenuCommand(command);
  else
    GuideAlert(kNoSelectionAlert);
}

void PlaceGuideText() {
  TRasterView* view = GuideView();
  if (!UseOrAddGuideLayer()) {
    GuideAlert(kNoRoomForTextAlert);
    return;
  }
  PostImageCommand(NewDeselectCommandNumbered(view->Document(), false, kDeselectMenuCommand));
  WaitForPostedCommands(view);
  const LongRect visible = view->GetVisibleRect();
  if (const auto& place = GetToolServices().placeTypeAtPoint)
    place(view, {visible.top + 80, visible.left + 40}, {0, 0, 0, 255});
  ShowClueCardLater(29);
  MakeCurrent(GetMoveTool());
}

void OpenPagePreview() {
  if (TImageDocument* document = GuideDocument()) RunPagePreview(document);
}

}  // namespace

void TGuideLayerBehavior::CloseHintPanel() {
  SetPaintColor(false, TColorValue::RGB8(255, 255, 255), true);
  if (CloseToolHint()) MakeDefaultToolCurrent();
}

bool TGuideLayerBehavior::DoGuideCommand(int32_t number, THandlerNode*) {
  TRasterView* view = GuideView();
  if (view == nullptr) {
    GuideAlert(kNoDocumentAlert);
    return false;
  }
  MakeDefaultToolCurrent();
  ToolShortcuts& tools = GetToolShortcuts();
  switch (number) {
    case kDuplicateLayerGuideCommand:
      CloseHintPanel();
      PostImageCommand(NewGuideDuplicateCommand(view));
      return true;
    case 10019: CloseHintPanel(); WithSelection(103); return true;
    case 10023: CloseHintPanel(); WithSelection(106); return true;
    case 10026: CloseHintPanel(); WithSelection(1042); return true;
    case 10020: {
      CloseHintPanel();
      if (GuideHasSelection()) {
        SendMenuCommand(104);
      } else {
        TSelectAllCompound* compound = nullptr;
        if (EnsureSelection(true, compound) && compound != nullptr) {
          compound->SetCopyAfter(true);
          PostImageCommand(compound);
        }
      }
      return true;
    }
    case 10021:
      if (!ClipboardHoldsProgramData()) {
        GuideAlert(kNoProgramClipboardAlert);
        return true;
      }
      CloseHintPanel();
      SendMenuCommand(105);
      return true;
    case 10022:
      if (!ClipboardHoldsProgramData()) {
        GuideAlert(kNoProgramClipboardAlert);
      } else if (!GuideHasSelection()) {
        GuideAlert(kNoSelectionAlert);
      } else {
        CloseHintPanel();
        SendMenuCommand(1040);
      }
      return true;
    case kDeleteBackgroundGuideCommand:
      CloseHintPanel();
      if (!GuideHasSelection())
        GuideAlert(kNoSelectionAlert);
      else if (GuideSelectionCoversAll())
        GuideAlert(kWholeImageSelectedAlert);
      else
        PostImageCommand(NewDeleteBackgroundCommand(view));
      return true;
    case 10025:
    case 10028:
    case 10029:
      CloseHintPanel();
      if (!GuideHasSelection()) {
        GuideAlert(kNoSelectionAlert);
        return true;
      }
      RunGuidedSelectionDialog(number);
      return true;
    case 10027: CloseHintPanel(); SendMenuCommand(1043); return true;
    case 10031: CloseHintPanel(); SendMenuCommand(1808); return true;
    case 10032: CloseHintPanel(); SendMenuCommand(1804); return true;
    case 10033: CloseHintPanel(); SendMenuCommand(1805); return true;
    case 10035: CloseHintPanel(); SendMenuCommand(1803); return true;
    case 10034: CloseHintPanel(); RunFilterByGuideString(4); return true;
    case 10036: CloseHintPanel(); RunFilterByListItem(8); return true;
    case 10037: CloseHintPanel(); RunFilterByListItem(30); return true;
    case 10038: CloseHintPanel(); SendMenuCommand(2103); return true;
    case 10039: CloseHintPanel(); SendMenuCommand(2102); return true;
    case 10041: CloseHintPanel(); SendMenuCommand(2001); return true;
    case 10042: CloseHintPanel(); SendMenuCommand(2002); return true;
    case 10040: CloseHintPanel(); SendMenuCommand(2105); ShowClueCard(21); return true;
    case 10043: CloseHintPanel(); SendMenuCommand(2201); ShowClueCard(13); return true;
    case 10045: CloseHintPanel(); SendMenuCommand(2204); ShowClueCard(14); return true;
    case 10080: CloseHintPanel(); SendMenuCommand(2203); ShowClueCard(20); return true;
    case 10044:
      CloseHintPanel();
      MakeCurrent(GetCropTool());
      ShowClueCardLater(12);
      return true;
    case kBrushGuideCommand:
      CloseHintPanel();
      PaintingTool(tools.paintbrush, kBrushHint);
      return true;
    case kLineGuideCommand:
      CloseHintPanel();
      if (tools.line != nullptr) tools.line->SetOpacity(100, false);
      PaintingTool(tools.line, kLineHint);
      return true;
    case kSmudgeGuideCommand:
      CloseHintPanel();
      PaintingTool(tools.smudge, kSmudgeHint);
      return true;
    case kEraserGuideCommand:
      CloseHintPanel();
      PaintingTool(tools.eraser, kEraserHint);
      return true;
    case kPaintBucketGuideCommand:
      CloseHintPanel();
      if (tools.bucket == nullptr) return true;
      MakeCurrent(tools.bucket);
      OpenColorChangeHint();
      return true;
    case kTextGuideCommand: CloseHintPanel(); PlaceGuideText(); return true;
    case 10061: RunFilterByListItem(13); return true;
    case 10064: RunFilterByListItem(25); return true;
    case 10073: RunFilterByListItem(18); return true;
    case 10074: RunFilterByListItem(22); return true;
    case 10062: RunFilterByGuideString(5); return true;
    case 10063: RunFilterByGuideString(6); return true;
    case 10065: RunFilterByGuideString(7); return true;
    case 10067: case 10068: case 10069: case 10070: case 10071: case 10072:
      RunFilterByGuideString(int16_t(9 + (number - 10067)));
      return true;
    case 10075: RunFilterByGuideString(15); return true;
    case 10076: RunFilterByGuideString(16); return true;
    case 10066: SendMenuCommand(1704); return true;
    case 10077: CloseHintPanel(); PostHueSaturationCommand(view); return true;
    case 10850: CloseHintPanel(); SendMenuCommand(1031); return true;
    case 10851: CloseHintPanel(); SendMenuCommand(1030); return true;
    case kFreeResizeGuideCommand:
      CloseHintPanel();
      ResizeModeFlag() = true;
      SendMenuCommand(2201);
      ShowClueCard(13);
      return true;
    case 11030:
      SetPaintColor(true, TColorValue::RGB8(51, 51, 51), true);
      RunFilterByGuideString(104);
      return true;
    case 11031:
    case 11035:
      if (IsWindowsNT())
        GuideAlert(kRefusedOnNTAlert);
      else
        RunFilterByGuideString(number == 11031 ? 105 : 109);
      return true;
    case 11032: case 11033: case 11034:
      RunFilterByGuideString(int16_t(106 + (number - 11032)));
      return true;
    default:
      CloseHintPanel();
      return false;
  }
}

bool TGuideOpenBehavior::DoGuideCommand(int32_t number, THandlerNode*) {
  const bool opening = number == 10014 || number == 10015 || number == 10016 || number == 10017 ||
                       number == 10907 || number == 10909 || number == 12011 || number == 10908 || number == 12010;
  if (opening) {
    if (BusyForOpening()) {
      GuideAlert(kBusyAlert);
      return true;
    }
    if (gApplication != nullptr && gApplication->Documents().GetSize() > 0) {
      GuideAlert(kCloseDocumentFirstAlert);
      return true;
    }
    if (number == 10014) THandlerNode::HandleMenuCommand(gApplication, kOpenMenuCommand);
    else RunGuidedOpenSource(number);
    return true;
  }
  if (number == 10758) {
    if (GuideView() == nullptr) {
      GuideAlert(kDecorationsNeedPhotoAlert);
      return true;
    }
    // The selection stays: a decoration may be meant for it.
    RunGuidedOpenSource(number);
    return true;
  }
  return false;
}

bool TGuideDocumentBehavior::DoGuideCommand(int32_t number, THandlerNode*) {
  const bool known = (number >= 10052 && number <= 10056) || number == 10078 || number == 10079;
  if (!known) return false;
  if (GuideView() == nullptr) {
    GuideAlert(kDocumentNeededAlert);
    return true;
  }
  switch (number) {
    case 10052: OpenPagePreview(); break;
    case 10053: SendMenuCommand(176); break;
    case 10054: SendMenuCommand(178); break;
    case 10055: SendMenuCommand(32); break;
    case 10056: PostGuideCommand(kHoldPhotoCommand); break;
    case 10078: SendMenuCommand(20005); break;
    case 10079: RunScreenSaverExport(); break;
    default: break;
  }
  return true;
}
