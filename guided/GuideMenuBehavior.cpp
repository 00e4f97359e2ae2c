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
#include "guided/GuideCommandNumbers.h"
#include "operations/CropTool.h"
#include "operations/adjustments/HueSaturation.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "tools/MarqueeTracker.h"
#include "tools/MoveTool.h"
#include "tools/SelectionTools.h"
#include "tools/Tool.h"
#include "imageviews/PagePreview.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int16_t kShortMenusOnText = 126;
constexpr int16_t kShortMenusOffText = 127;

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
  s.doc = GuideView() != nullptr && !(holds && holds());
  s.sel = GuideHasSelection();
  s.wholeSelected = GuideSelectionCoversAll();
  // No document, and no guided palette running modally.
  s.free = !s.doc && (gApplication == nullptr || gApplication->ModalLevel() <= 1);
  return s;
}

constexpr std::array kNeedDocument{10052, 10078, 10056, 10079, 10151, 10044, 10180, 10160, 10161, 10162, 10061,
                                   10062, 10063, 10064, 10065, 10066, 10067, 10068, 10069, 10070, 10071, 10072,
                                   10073, 10074, 10075, 10076, kDuplicateLayerGuideCommand, 1803,  10036, 10037, 10077, 10057, 10058};
// The items whose rules apply after the engine's own set-up.
constexpr std::array kAfterEngineNeedDocument{2204, 2201, 10874, 1600, 33, 2900};
constexpr std::array kAfterEngineFree{10, 20, 21};

bool IsTool(TTool* tool) { return tool != nullptr && SelectedTool() == tool; }

constexpr int16_t kFileMenu = 2;
constexpr int16_t kOpenSpecialMenu = 48;

// The File menu's item that opens the Open Special menu has no command of
// its own: it is usable while its commands are.
void EnableOpenSpecialHolder(bool enabled) {
  MenuRecord* file = MenuById(kFileMenu);
  if (file == nullptr) return;
  for (size_t i = 0; i < file->items.size(); ++i) {
    if (file->items[i].submenuId != kOpenSpecialMenu) continue;
    if (enabled) MenuEnableItem(file, int(i + 1));
    else MenuDisableItem(file, int(i + 1));
  }
}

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
    EnableOpenSpecialHolder(s.free);
    return;
  }
  const bool shortMenus = ShortMenusUnit().shortMenus;
  SetCommandEnabledAndChecked(10150, true, false);
  SetCommandTextFromList(10150, kGuideStringList, uint16_t(shortMenus ? kShortMenusOnText : kShortMenusOffText));
  if (gApplication != nullptr) gApplication->SetMenuBarId(shortMenus ? kShortMenuBar : kFullMenuBar);
  for (int32_t item : {10600, 23000, 23001}) SetCommandEnabledAndChecked(item, true, false);
  SetCommandEnabledAndChecked(23002, true, SecondGuidedToggleFlag());
  SetCommandEnabledAndChecked(10181, true, ExportClipboardFlag());
  for (int32_t item : kNeedDocument) SetCommandEnabledAndChecked(item, s.doc, false);
  const int16_t mode = GetGuidedSelectionMode();
  const bool selecting = ModeOfCurrentTool() != 0;
  const std::array<std::pair<int32_t, int16_t>, 6> modeItems{
      {{10152, 2}, {10153, 1}, {10154, 4}, {10155, 6}, {10157, 5}, {10158, 7}}};
  for (const auto& [item, itemMode] : modeItems) SetCommandEnabledAndChecked(item, s.doc, selecting && mode == itemMode);
  SetCommandEnabledAndChecked(10156, s.doc, mode == 3 && IsTool(GetMarqueeTool()));
  SetCommandEnabledAndChecked(10159, s.doc, false);
  const ToolShortcuts& tools = GetToolShortcuts();
  SetCommandEnabledAndChecked(10046, s.doc, IsTool(tools.paintbrush));
  SetCommandEnabledAndChecked(10048, s.doc, IsTool(tools.line));
  SetCommandEnabledAndChecked(10049, s.doc, IsTool(tools.smudge));
  SetCommandEnabledAndChecked(10050, s.doc, IsTool(tools.eraser));
  SetCommandEnabledAndChecked(10051, s.doc, IsTool(tools.bucket));
  SetCommandEnabledAndChecked(10047, s.doc, false);
  for (int32_t item : {10024, 1018}) SetCommandEnabledAndChecked(item, s.doc && s.sel && !s.wholeSelected, false);
  for (int32_t item : {10029, 10028, 10025}) SetCommandEnabledAndChecked(item, s.doc && s.sel, false);
  SetCommandEnabledAndChecked(9990, !s.doc, false);
  for (int32_t item : {10015, 10016, 10017}) SetCommandEnabledAndChecked(item, s.free, false);
  SetCommandEnabledAndChecked(10758, s.doc && FrontDecorationPanel() == nullptr, false);
}

void TGuideMenuBehavior::HandleSetupMenus() {
  ApplySetupRules(false);
  TAttachedHandler::HandleSetupMenus();
  ApplySetupRules(true);
}

namespace {

// The menu commands delivered at once to the editing behaviour.
bool DeliveredToLayerBehaviour(int32_t command) {
  return command == kDuplicateLayerGuideCommand || command == kDeleteBackgroundGuideCommand ||
         (command >= kBrushGuideCommand && command <= kPaintBucketGuideCommand) || command == kFreeResizeGuideCommand;
}

void DeliverToLayerBehaviour(int32_t command) {
  static TGuideLayerBehavior layer;
  layer.DoGuideCommand(command, GuideShellNode());
}

}  // namespace

int32_t TGuideMenuBehavior::HandleMenuCommand(CommandNumber command) {
  switch (command) {
    case 2201:
    case 2204:
      TGuideLayerBehavior::CloseHintPanel();
      ShowClueCard(command == 2201 ? 13 : 14);
      return TAttachedHandler::HandleMenuCommand(command);
    case 10015:
    case 10016:
    case 10017:
      RunGuidedOpenSource(command);
      return 1;
    case 10025:
    case 10028:
    case 10029:
      RunGuidedSelectionDialog(command);
      return 1;
    case 10079: RunScreenSaverExport(); return 1;
    case 10034: RunFilterByGuideString(4); return 1;
    case 10062: RunFilterByGuideString(5); return 1;
    case 10063: RunFilterByGuideString(6); return 1;
    case 10065: RunFilterByGuideString(7); return 1;
    case 10067: case 10068: case 10069: case 10070: case 10071: case 10072:
      RunFilterByGuideString(int16_t(9 + (command - 10067)));
      return 1;
    case 10075: RunFilterByGuideString(15); return 1;
    case 10076: RunFilterByGuideString(16); return 1;
    case 10036: RunFilterByListItem(8); return 1;
    case 10037: RunFilterByListItem(30); return 1;
    case 10061: RunFilterByListItem(13); return 1;
    case 10064: RunFilterByListItem(25); return 1;
    case 10073: RunFilterByListItem(18); return 1;
    case 10074: RunFilterByListItem(22); return 1;
    case 10044: SelectTool(GetCropTool()); return 1;
    case 10052:
      if (TImageDocument* document = GuideDocument()) RunPagePreview(document);
      return 1;
    case 10056: PostGuideCommand(10099); return 1;
    case 10057: GuideZoomIn(); return 1;
    case 10058: GuideZoomOut(); return 1;
    case 10066: SendMenuCommand(1704); return 1;
    case 10077:
      if (TRasterView* view = GuideView()) PostHueSaturationCommand(view);
      return 1;
    case 10078: SendMenuCommand(20005); return 1;
    case 10152: SetGuidedSelectionMode(2, 0); return 1;
    case 10153: SetGuidedSelectionMode(1, 0); return 1;
    case 10154: SetGuidedSelectionMode(4, 0); return 1;
    case 10155: SetGuidedSelectionMode(6, 0); return 1;
    case 10156: SetGuidedSelectionMode(3, 0); return 1;
    case 10157: SetGuidedSelectionMode(5, 0); return 1;
    case 10158: SetGuidedSelectionMode(7, 0); return 1;
    case 10159: SelectTool(GetMoveTool()); return 1;
    case 10180: {
      TColorValue colour;
      RunColorChooser(colour, 0);
      return 1;
    }
    case 10181: ExportClipboardFlag() = !ExportClipboardFlag(); return 1;
    case 10758:
      // The selection stays: a decoration may be meant for it.
      RunGuidedOpenSource(command);
      return 1;
    case 10801: OpenHelp(); return 1;
    case 10150: ToggleShortMenus(); return 1;
    case 23000: GetClueCardHolder().AllOn(); return 1;
    case 23001: GetClueCardHolder().AllOff(); return 1;
    case 23002: SecondGuidedToggleFlag() = !SecondGuidedToggleFlag(); return 1;
    default:
      if (DeliveredToLayerBehaviour(command)) {
        DeliverToLayerBehaviour(command);
        return 1;
      }
      return TAttachedHandler::HandleMenuCommand(command);
  }
}

TShortMenusUnit::TShortMenusUnit() : TPrefsUnit(FourCC("vxlm"), 1) {}

void TShortMenusUnit::ReadBlock(TStreamReader* reader) { shortMenus = reader != nullptr && reader->ReadByte() != 0; }

void TShortMenusUnit::WriteBlock(TStreamWriter& writer) { writer.WriteByte(shortMenus ? 1 : 0); }

TShortMenusUnit& ShortMenusUnit() {
  static TShortMenusUnit unit;
  return unit;
}
