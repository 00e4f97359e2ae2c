/*
 * Decides which guided menu items can be chosen or checked, and carries out the commands they
 * send. The set-up applies its rules in two passes around the inherited one, each pass working
 * from its own snapshot of document, selection and modal level. Command handling answers 1 for
 * what it finished itself and hands the rest down the chain of attached handlers. Toggles and
 * selection commands change shared flags, the guided mode or the short-menus preference, and the
 * next set-up reads these back for check marks, item text and the menu bar. The mode numbers used
 * in both halves must therefore agree.
 */
#include "guided/GuideMenuBehavior.h"

#include <algorithm>
#include <array>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/streams/StreamWriter.h"
#include "framework/streams/StreamReader.h"
#include "guided/ClueCards.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuideCommand.h"
#include "guided/GuideEngine.h"
#include "guided/ScreenSaverExport.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "guided/ColorChooser.h"
#include "guided/GuidedSelectionModes.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/collections/HoldArea.h"
#include "guided/GuideCommandNumbers.h"
#include "tools/CropTool.h"
#include "operations/adjustments/HueSaturation.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tools/MarqueeTracker.h"
#include "tools/MoveTool.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "imageviews/PagePreview.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int16_t kShortMenusOnText = 126;
constexpr int16_t kShortMenusOffText = 127;

// Taken once per pass, so that all items of a pass are judged by the same facts. sel and
// wholeSelected are not tied to doc, so a rule that needs both has to test doc as well.
struct MenuState {
  bool doc = false;
  bool sel = false;
  bool wholeSelected = false;
  bool free = false;
};

MenuState CurrentState() {
  MenuState s;
  // Under a modal dialog the document's items stay grey.
  const auto& holds = GetApplicationServices().modalDialogHoldsMenus;
  // The callback may be empty, so it is tested before it is called. While a dialog holds the menus
  // doc is false even with a view open, and free then depends on the modal level alone.
  s.doc = GuideView() != nullptr && !(holds && holds());
  s.sel = GuideHasSelection();
  s.wholeSelected = GuideSelectionCoversAll();
  // No document, and no guided palette running modally.
  s.free = !s.doc && (gApplication == nullptr || gApplication->ModalLevel() <= 1);
  return s;
}

// These follow doc alone, in the first pass. The element type is deduced, so each entry must have
// the same type as the first.
constexpr std::array kNeedDocument{
    kPrintPreviewGuideCommand, kPDFExportGuideCommand, kHoldPhotoItemGuideCommand, kScreenSaverGuideCommand,
    kSelectionToolsGuideCommand, kTrimGuideCommand, kBackgroundColorGuideCommand, kArtisticEffectsGuideCommand,
    kBlurEffectsGuideCommand, kFunEffectsGuideCommand, kFindEdgesGuideCommand, kCrystallizeGuideCommand,
    kMezzotintGuideCommand, kMosaicGuideCommand, kPointillizeGuideCommand, kPosterizeGuideCommand,
    kPinchGuideCommand, kRippleGuideCommand, kShearGuideCommand, kSphereGuideCommand, kTwirlGuideCommand,
    kPondRippleGuideCommand, kSoftenGuideCommand, kNoiseGuideCommand, kCircularGuideCommand, kWindGuideCommand,
    kDuplicateLayerGuideCommand, 1803, kSharpenGuideCommand, kRemoveDustGuideCommand,
    kColorToBlackWhiteGuideCommand, kZoomInGuideCommand, kZoomOutGuideCommand};
// The items whose rules apply after the engine's own set-up.
constexpr std::array kAfterEngineNeedDocument{2204, 2201, kFreeResizeGuideCommand, 1600, 33, 2900};
constexpr std::array kAfterEngineFree{10, 20, 21};

// A tool that does not exist counts as not selected, even when SelectedTool() is null too.
bool IsTool(TTool* tool) { return tool != nullptr && SelectedTool() == tool; }

constexpr int16_t kFileMenu = 2;
constexpr int16_t kOpenSpecialMenu = 48;

// The File menu's item that opens the Open Special menu has no command of
// its own: it is usable while its commands are.
void EnableOpenSpecialHolder(bool enabled) {
  MenuRecord* file = MenuById(kFileMenu);
  if (file == nullptr) return;
  // Menu items are counted from 1 and the vector from 0, so a holder at items[3] is switched as
  // item 4. The loop does not stop at a match: each item that opens the menu is switched.
  for (size_t i = 0; i < file->items.size(); ++i) {
    if (file->items[i].submenuId != kOpenSpecialMenu) continue;
    if (enabled) MenuEnableItem(file, int(i + 1));
    else MenuDisableItem(file, int(i + 1));
  }
}

// Goes by the menu bar in use, not by the stored flag, and then sets the flag to match: bar 129
// becomes 128 and shortMenus becomes false. ApplySetupRules picks the bar from the flag, so a flag
// left behind would bring the old bar back at the next set-up.
void ToggleShortMenus() {
  if (gApplication == nullptr) return;
  TShortMenusUnit& unit = ShortMenusUnit();
  if (gApplication->MenuBarId() == kShortMenuBar) {
    gApplication->SetMenuBarId(kFullMenuBar);
    unit.shortMenus = false;
  } else {
    gApplication->SetMenuBarId(kShortMenuBar);
    unit.shortMenus = true;
  }
  gApplication->SetupMenus();
}

// Does nothing when no help opener is set; the menu command still counts as handled.
void OpenHelp() {
  if (const auto& open = GetCommandEntryServices().openHelpContents) open();
}

}  // namespace

void TGuideMenuBehavior::ApplySetupRules(bool afterEngine) {
  const MenuState s = CurrentState();
  if (afterEngine) {
    for (int32_t item : kAfterEngineNeedDocument) SetCommandEnabledAndChecked(item, s.doc, false);
    for (int32_t item : kAfterEngineFree) SetCommandEnabledAndChecked(item, s.free, false);
    SetCommandEnabledAndChecked(1042, s.doc && s.sel, false);
    // The holder uses the same condition as commands 10, 20 and 21.
    EnableOpenSpecialHolder(s.free);
    return;
  }
  const bool shortMenus = ShortMenusUnit().shortMenus;
  SetCommandEnabledAndChecked(kShortMenusGuideCommand, true, false);
  // The wording follows the stored choice: string 126 while short menus are on, 127 while they are
  // off.
  SetCommandTextFromList(kShortMenusGuideCommand, kGuideStringList,
                         uint16_t(shortMenus ? kShortMenusOnText : kShortMenusOffText));
  if (gApplication != nullptr) gApplication->SetMenuBarId(shortMenus ? kShortMenuBar : kFullMenuBar);
  for (int32_t item : {10600, kClueCardsOnCommand, kClueCardsOffCommand})
    SetCommandEnabledAndChecked(item, true, false);
  // This item and the next can be chosen without a document; their check marks show the flags that
  // HandleMenuCommand flips.
  SetCommandEnabledAndChecked(kSecondToggleCommand, true, SecondGuidedToggleFlag());
  SetCommandEnabledAndChecked(kExportClipboardGuideCommand, true, ExportClipboardFlag());
  for (int32_t item : kNeedDocument) SetCommandEnabledAndChecked(item, s.doc, false);
  const int16_t mode = GetGuidedSelectionMode();
  // A mode item is checked only while the current tool answers a mode other than 0 and the guided
  // mode is the item's own. With mode 4 and such a tool only the oval item of these six is
  // checked; with a tool that answers 0 none is.
  const bool selecting = ModeOfCurrentTool() != 0;
  // Each number must equal the one HandleMenuCommand passes to SetGuidedSelectionMode for the same
  // command, or the check mark lands on the wrong item.
  const std::array<std::pair<int32_t, int16_t>, 6> modeItems{
      {{kTraceSelectionGuideCommand, 2},
       {kPolygonSelectionGuideCommand, 1},
       {kOvalSelectionGuideCommand, 4},
       {kCircleSelectionGuideCommand, 6},
       {kSquareSelectionGuideCommand, 5},
       {kColorWandGuideCommand, 7}}};
  for (const auto& [item, itemMode] : modeItems) SetCommandEnabledAndChecked(item, s.doc, selecting && mode == itemMode);
  // Mode 3 is checked against the marquee tool itself instead of ModeOfCurrentTool().
  SetCommandEnabledAndChecked(kRectangleSelectionGuideCommand, s.doc, mode == 3 && IsTool(GetMarqueeTool()));
  SetCommandEnabledAndChecked(kMoveSelectionGuideCommand, s.doc, false);
  const ToolShortcuts& tools = GetToolShortcuts();
  SetCommandEnabledAndChecked(kBrushGuideCommand, s.doc, IsTool(tools.paintbrush));
  SetCommandEnabledAndChecked(kLineGuideCommand, s.doc, IsTool(tools.line));
  SetCommandEnabledAndChecked(kSmudgeGuideCommand, s.doc, IsTool(tools.smudge));
  SetCommandEnabledAndChecked(kEraserGuideCommand, s.doc, IsTool(tools.eraser));
  SetCommandEnabledAndChecked(kPaintBucketGuideCommand, s.doc, IsTool(tools.bucket));
  SetCommandEnabledAndChecked(kTextGuideCommand, s.doc, false);
  // These need a selection that leaves part of the image out, so selecting everything disables
  // them.
  for (int32_t item : {kDeleteBackgroundGuideCommand, 1018})
    SetCommandEnabledAndChecked(item, s.doc && s.sel && !s.wholeSelected, false);
  for (int32_t item : {kGradientFillGuideCommand, kDropShadowGuideCommand, kFeatherGuideCommand})
    SetCommandEnabledAndChecked(item, s.doc && s.sel, false);
  // Tests doc and not free, so a deeper modal level does not disable this item as it does the
  // photo sources below.
  SetCommandEnabledAndChecked(9990, !s.doc, false);
  for (int32_t item : {kScanPhotoGuideCommand, kDigitalPhotoGuideCommand, kSamplePhotoGuideCommand})
    SetCommandEnabledAndChecked(item, s.free, false);
  // Also disabled while FrontDecorationPanel() finds a panel, even with a document open.
  SetCommandEnabledAndChecked(kDecorationsGuideCommand, s.doc && FrontDecorationPanel() == nullptr, false);
}

// The order matters: items of the second pass set any earlier could be overruled by the inherited
// set-up.
void TGuideMenuBehavior::HandleSetupMenus() {
  ApplySetupRules(false);
  TAttachedHandler::HandleSetupMenus();
  ApplySetupRules(true);
}

namespace {

// The menu commands delivered at once to the editing behaviour.
bool DeliveredToLayerBehaviour(int32_t command) {
  // The range test takes in every number from the brush to the paint bucket, so a new command
  // numbered between them would be delivered here too.
  return command == kDuplicateLayerGuideCommand || command == kDeleteBackgroundGuideCommand ||
         (command >= kBrushGuideCommand && command <= kPaintBucketGuideCommand) || command == kFreeResizeGuideCommand;
}

void DeliverToLayerBehaviour(int32_t command) {
  // One behaviour object serves all calls, so whatever it keeps lasts from one command to the
  // next.
  static TGuideLayerBehavior layer;
  layer.DoGuideCommand(command, GuideShellNode());
}

}  // namespace

int32_t TGuideMenuBehavior::HandleMenuCommand(CommandNumber command) {
  switch (command) {
    case 2201:
    case 2204:
      // The hint closes and the card shows (13 for 2201, 14 for 2204) before the command travels
      // on; the chain does the actual work and its result is returned.
      TGuideLayerBehavior::CloseHintPanel();
      ShowClueCard(command == 2201 ? 13 : 14);
      return TAttachedHandler::HandleMenuCommand(command);
    case kScanPhotoGuideCommand:
    case kDigitalPhotoGuideCommand:
    case kSamplePhotoGuideCommand:
      RunGuidedOpenSource(command);
      return 1;
    case kFeatherGuideCommand:
    case kDropShadowGuideCommand:
    case kGradientFillGuideCommand:
      RunGuidedSelectionDialog(command);
      return 1;
    case kScreenSaverGuideCommand: RunScreenSaverExport(); return 1;
    case kGuideString4FilterGuideCommand: RunFilterByGuideString(4); return 1;
    // The filter is found by its place in the name list, here 8 and below 30, so reordering that
    // list changes what these commands run.
    case kSharpenGuideCommand: RunFilterByListItem(8); return 1;
    case kRemoveDustGuideCommand: RunFilterByListItem(30); return 1;
    case kTrimGuideCommand: SelectTool(GetCropTool()); return 1;
    case kPrintPreviewGuideCommand:
      // Without a document nothing runs, yet the command counts as handled and goes no further.
      if (TImageDocument* document = GuideDocument()) RunPagePreview(document);
      return 1;
    case kHoldPhotoItemGuideCommand: PostGuideCommand(kHoldPhotoCommand); return 1;
    case kZoomInGuideCommand: GuideZoomIn(); return 1;
    case kZoomOutGuideCommand: GuideZoomOut(); return 1;
    case kPosterizeGuideCommand: SendMenuCommand(1704); return 1;
    case kColorToBlackWhiteGuideCommand:
      if (TRasterView* view = GuideView()) PostHueSaturationCommand(view);
      return 1;
    case kPDFExportGuideCommand: SendMenuCommand(20005); return 1;
    case kTraceSelectionGuideCommand: SetGuidedSelectionMode(2, 0); return 1;
    case kPolygonSelectionGuideCommand: SetGuidedSelectionMode(1, 0); return 1;
    case kOvalSelectionGuideCommand: SetGuidedSelectionMode(4, 0); return 1;
    case kCircleSelectionGuideCommand: SetGuidedSelectionMode(6, 0); return 1;
    case kRectangleSelectionGuideCommand: SetGuidedSelectionMode(3, 0); return 1;
    case kSquareSelectionGuideCommand: SetGuidedSelectionMode(5, 0); return 1;
    case kColorWandGuideCommand: SetGuidedSelectionMode(7, 0); return 1;
    case kMoveSelectionGuideCommand: SelectTool(GetMoveTool()); return 1;
    case kBackgroundColorGuideCommand: {
      TColorValue colour;
      RunColorChooser(colour, 0);
      return 1;
    }
    case kExportClipboardGuideCommand: ExportClipboardFlag() = !ExportClipboardFlag(); return 1;
    case kDecorationsGuideCommand:
      // The selection stays: a decoration may be meant for it.
      RunGuidedOpenSource(command);
      return 1;
    case kHelpGuideCommand: OpenHelp(); return 1;
    case kShortMenusGuideCommand: ToggleShortMenus(); return 1;
    case kClueCardsOnCommand: GetClueCardHolder().AllOn(); return 1;
    case kClueCardsOffCommand: GetClueCardHolder().AllOff(); return 1;
    case kSecondToggleCommand: SecondGuidedToggleFlag() = !SecondGuidedToggleFlag(); return 1;
    default:
      // The filter commands are tried first, as the call both tests and runs; then the editing
      // behaviour, and only what neither takes reaches the chain.
      if (RunGuideFilterCommand(command)) return 1;
      if (DeliveredToLayerBehaviour(command)) {
        DeliverToLayerBehaviour(command);
        return 1;
      }
      return TAttachedHandler::HandleMenuCommand(command);
  }
}

TShortMenusUnit::TShortMenusUnit() : TPrefsUnit(FourCC("vxlm"), 1) {}

// The block is a single byte. Without a reader the choice falls back to full menus, and a byte
// other than 0 counts as on.
void TShortMenusUnit::ReadBlock(TStreamReader* reader) { shortMenus = reader != nullptr && reader->ReadByte() != 0; }

void TShortMenusUnit::WriteBlock(TStreamWriter& writer) { writer.WriteByte(shortMenus ? 1 : 0); }

// Built at the first call and shared, so the toggle and the set-up work on the same flag.
TShortMenusUnit& ShortMenusUnit() {
  static TShortMenusUnit unit;
  return unit;
}
