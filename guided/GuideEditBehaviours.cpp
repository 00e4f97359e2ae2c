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
#include "tools/CropTool.h"
#include "operations/TransformCommands.h"
#include "operations/adjustments/HueSaturation.h"
#include "appframe/AppFrameGlobals.h"
#include "tools/MoveTool.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "editing/SelectionCommands.h"
#include "imageviews/RasterView.h"
#include "imageviews/PagePreview.h"
#include "guided/GuideCommand.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/collections/HoldArea.h"
#include "guided/GuidedAlerts.h"

namespace {

constexpr int32_t kDeselectMenuCommand = 1016;
constexpr int32_t kOpenMenuCommand = 20;

// A clipboard without a view in the program's own handler counts as empty, and both paste commands
// then raise an alert instead of pasting.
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

// Puts new text on the guide's own layer. The layer is settled first, since without one there is
// nothing to place and the function ends with an alert. The view needs no test here because
// DoGuideCommand has already turned away a missing one.
void PlaceGuideText() {
  TRasterView* view = GuideView();
  if (!UseOrAddGuideLayer()) {
    GuideAlert(kNoRoomForTextAlert);
    return;
  }
  PostImageCommand(NewDeselectCommandNumbered(view->Document(), false, kDeselectMenuCommand));
  // The deselection is only posted, so it is waited for before the text is placed.
  WaitForPostedCommands(view);
  const LongRect visible = view->GetVisibleRect();
  // The point is taken from the visible part, not from the image's corner, so the text shows in a
  // scrolled view: with the visible top at 200 and left at 300 it lands at 280, 340. The service
  // may be unset, and then no text is placed.
  if (const auto& place = GetToolServices().placeTypeAtPoint)
    place(view, {visible.top + 80, visible.left + 40}, {0, 0, 0, 255});
  ShowClueCardLater(kTextClueCard);
  MakeCurrent(GetMoveTool());
}

void OpenPagePreview() {
  if (TImageDocument* document = GuideDocument()) RunPagePreview(document);
}

}  // namespace

// Resets a paint colour to white on each call, whether or not a hint is open. The default tool is
// chosen only when CloseToolHint answers true.
void TGuideLayerBehavior::CloseHintPanel() {
  SetPaintColor(false, TColorValue::RGB8(255, 255, 255), true);
  if (CloseToolHint()) MakeDefaultToolCurrent();
}

// True means the command was answered, even if only by an alert. False comes back for a number not
// known here, and also without a view, then after an alert.
bool TGuideLayerBehavior::DoGuideCommand(int32_t number, THandlerNode*) {
  TRasterView* view = GuideView();
  if (view == nullptr) {
    GuideAlert(kNoDocumentAlert);
    return false;
  }
  // This stands before the switch because several cases choose a tool of their own; done later, it
  // would take that tool away again. It also happens for numbers the switch does not know.
  MakeDefaultToolCurrent();
  ToolShortcuts& tools = GetToolShortcuts();
  switch (number) {
    case kDuplicateLayerGuideCommand:
      CloseHintPanel();
      PostImageCommand(NewGuideDuplicateCommand(view));
      return true;
    case kCutGuideCommand: CloseHintPanel(); WithSelection(103); return true;
    case kDeleteSelectionGuideCommand: CloseHintPanel(); WithSelection(106); return true;
    case kSelectionFillGuideCommand: CloseHintPanel(); WithSelection(1042); return true;
    case kCopyGuideCommand: {
      CloseHintPanel();
      if (GuideHasSelection()) {
        SendMenuCommand(104);
      } else {
        // Without a selection, Select All and Copy run as one compound, so that a single undo
        // covers both. SetCopyAfter has to come before posting, because DoIt reads the flag.
        TSelectAllCompound* compound = nullptr;
        if (EnsureSelection(true, compound) && compound != nullptr) {
          compound->SetCopyAfter(true);
          PostImageCommand(compound);
        }
      }
      return true;
    }
    case kPasteGuideCommand:
      // The clipboard is tested before CloseHintPanel, so a refused paste leaves the hint and the
      // paint colour as they were.
      if (!ClipboardHoldsProgramData()) {
        GuideAlert(kNoProgramClipboardAlert);
        return true;
      }
      CloseHintPanel();
      SendMenuCommand(105);
      return true;
    case kPasteIntoGuideCommand:
      // The clipboard is tested first: when both it and the selection are missing, only the
      // clipboard alert appears.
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
      // A selection that covers the whole image has nothing outside it to delete, so it gets an
      // alert of its own instead of an empty inversion.
      if (!GuideHasSelection())
        GuideAlert(kNoSelectionAlert);
      else if (GuideSelectionCoversAll())
        GuideAlert(kWholeImageSelectedAlert);
      else
        PostImageCommand(NewDeleteBackgroundCommand(view));
      return true;
    case kFeatherGuideCommand:
    case kDropShadowGuideCommand:
    case kGradientFillGuideCommand:
      CloseHintPanel();
      if (!GuideHasSelection()) {
        GuideAlert(kNoSelectionAlert);
        return true;
      }
      // The number is passed on as it is. RunGuidedSelectionDialog knows just these three and
      // fails on others, so a new case here needs a branch there as well.
      RunGuidedSelectionDialog(number);
      return true;
    case kOutlineGuideCommand: CloseHintPanel(); SendMenuCommand(1043); return true;
    case kAutoFixGuideCommand: CloseHintPanel(); SendMenuCommand(1808); return true;
    case kColorBalanceGuideCommand: CloseHintPanel(); SendMenuCommand(1804); return true;
    case kHueSaturationGuideCommand: CloseHintPanel(); SendMenuCommand(1805); return true;
    case kBrightnessContrastGuideCommand: CloseHintPanel(); SendMenuCommand(1803); return true;
    // Filters are looked up by name and not by a fixed menu number, so a filter that is not found
    // ends in an alert.
    case kGuideString4FilterGuideCommand: CloseHintPanel(); RunFilterByGuideString(4); return true;
    case kSharpenGuideCommand: CloseHintPanel(); RunFilterByListItem(8); return true;
    case kRemoveDustGuideCommand: CloseHintPanel(); RunFilterByListItem(30); return true;
    case kRotateLeftGuideCommand: CloseHintPanel(); SendMenuCommand(2103); return true;
    case kRotateRightGuideCommand: CloseHintPanel(); SendMenuCommand(2102); return true;
    case kFlipHorizontalGuideCommand: CloseHintPanel(); SendMenuCommand(2001); return true;
    case kFlipVerticalGuideCommand: CloseHintPanel(); SendMenuCommand(2002); return true;
    case kFreeRotateGuideCommand:
      CloseHintPanel();
      SendMenuCommand(2105);
      ShowClueCard(kFreeRotateClueCard);
      return true;
    case kScaleGuideCommand:
      CloseHintPanel();
      SendMenuCommand(2201);
      ShowClueCard(kFreeResizeClueCard);
      return true;
    case kDistortGuideCommand:
      CloseHintPanel();
      SendMenuCommand(2204);
      ShowClueCard(kDistortClueCard);
      return true;
    case kPerspectiveGuideCommand:
      CloseHintPanel();
      SendMenuCommand(2203);
      ShowClueCard(kPerspectiveClueCard);
      return true;
    case kTrimGuideCommand:
      CloseHintPanel();
      MakeCurrent(GetCropTool());
      ShowClueCardLater(kTrimClueCard);
      return true;
    case kBrushGuideCommand:
      CloseHintPanel();
      PaintingTool(tools.paintbrush, kBrushHint);
      return true;
    case kLineGuideCommand:
      CloseHintPanel();
      // Lines start at full opacity whatever was set on the tool before. The null test is needed
      // here because the one in PaintingTool comes later.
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
      // Without the tool no hint may open. PaintingTool does not serve here, since the bucket has
      // a different hint window.
      if (tools.bucket == nullptr) return true;
      MakeCurrent(tools.bucket);
      OpenColorChangeHint();
      return true;
    case kTextGuideCommand: CloseHintPanel(); PlaceGuideText(); return true;
    case kPosterizeGuideCommand: SendMenuCommand(1704); return true;
    case kColorToBlackWhiteGuideCommand: CloseHintPanel(); PostHueSaturationCommand(view); return true;
    case kCanvasSizeGuideCommand: CloseHintPanel(); SendMenuCommand(1031); return true;
    case kPhotoSizeGuideCommand: CloseHintPanel(); SendMenuCommand(1030); return true;
    case kFreeResizeGuideCommand:
      CloseHintPanel();
      // The flag is set before the menu command so that it is already on when the command runs.
      // This is the only difference from kScaleGuideCommand, which sends the same command and
      // shows the same card.
      ResizeModeFlag() = true;
      SendMenuCommand(2201);
      ShowClueCard(kFreeResizeClueCard);
      return true;
    case kCharcoalGuideCommand:
      // CloseHintPanel is left out for this group of effects, so neither an open hint nor the
      // colour it resets to white is touched. Charcoal sets its dark grey before the filter
      // starts.
      SetPaintColor(true, TColorValue::RGB8(51, 51, 51), true);
      RunFilterByGuideString(104);
      return true;
    case kWatercolorGuideCommand:
    case kFrescoGuideCommand:
      // On Windows NT these two end in an alert. Elsewhere watercolour takes guide string 105 and
      // fresco 109, on either side of the three computed below.
      if (IsWindowsNT())
        GuideAlert(kRefusedOnNTAlert);
      else
        RunFilterByGuideString(number == kWatercolorGuideCommand ? 105 : 109);
      return true;
    case kChalkGuideCommand: case kSketchGuideCommand: case kStampGuideCommand:
      // The strings follow the order of the command numbers: chalk (11032) gives 106, sketch
      // (11033) 107 and stamp (11034) 108. The three numbers must therefore stay consecutive.
      RunFilterByGuideString(int16_t(106 + (number - kChalkGuideCommand)));
      return true;
    default:
      // The filter table gets its turn before the number counts as unknown, and a filter found
      // there runs without closing the hint.
      if (RunGuideFilterCommand(number)) return true;
      CloseHintPanel();
      return false;
  }
}

bool TGuideOpenBehavior::DoGuideCommand(int32_t number, THandlerNode*) {
  // These commands share two conditions, tested below: the background palette is not running and
  // no document is open. A refusal still answers true, because the command has been dealt with by
  // the alert.
  const bool opening = number == kOpenPhotoGuideCommand || number == kScanPhotoGuideCommand ||
                       number == kDigitalPhotoGuideCommand || number == kSamplePhotoGuideCommand ||
                       number == kAcquireSource4GuideCommand || number == kAcquireSource10GuideCommand ||
                       number == kAcquireSource1GuideCommand || number == kDriveFile5GuideCommand ||
                       number == kDriveFile4GuideCommand;
  if (opening) {
    if (BusyForOpening()) {
      GuideAlert(kBusyAlert);
      return true;
    }
    if (gApplication != nullptr && gApplication->Documents().GetSize() > 0) {
      GuideAlert(kCloseDocumentFirstAlert);
      return true;
    }
    // Open goes straight to the application, whereas SendMenuCommand would start at its current
    // target.
    if (number == kOpenPhotoGuideCommand) THandlerNode::HandleMenuCommand(gApplication, kOpenMenuCommand);
    else RunGuidedOpenSource(number);
    return true;
  }
  // Decorations need the opposite of the opening commands: a photo must already be open.
  if (number == kDecorationsGuideCommand) {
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
  // The range 10052 to 10056 takes in print preview, page setup, print, save as and the hold item,
  // so a number added between them would be claimed here too.
  const bool known = (number >= kPrintPreviewGuideCommand && number <= kHoldPhotoItemGuideCommand) ||
                     number == kPDFExportGuideCommand || number == kScreenSaverGuideCommand;
  // This comes before the view test, so that commands meant for other behaviours pass through
  // without an alert.
  if (!known) return false;
  if (GuideView() == nullptr) {
    GuideAlert(kDocumentNeededAlert);
    return true;
  }
  switch (number) {
    case kPrintPreviewGuideCommand: OpenPagePreview(); break;
    case kPageSetupGuideCommand: SendMenuCommand(176); break;
    case kPrintGuideCommand: SendMenuCommand(178); break;
    case kSaveAsGuideCommand: SendMenuCommand(32); break;
    case kHoldPhotoItemGuideCommand: PostGuideCommand(kHoldPhotoCommand); break;
    case kPDFExportGuideCommand: SendMenuCommand(20005); break;
    case kScreenSaverGuideCommand: RunScreenSaverExport(); break;
    default: break;
  }
  return true;
}
