#include "tools/ToolsStartup.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "framework/dialogs/TGDialog.h"
#include "imagedata/document/DocumentViews.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/EditorApplication.h"
#include "appframe/ModifierKeys.h"
#include "appframe/StatusText.h"
#include "tools/ColorSampleTrackers.h"
#include "tools/EyedropperTools.h"
#include "tools/HandZoomTools.h"
#include "editing/MouseSampler.h"
#include "tools/MoveNudge.h"
#include "tools/MoveTool.h"
#include "tools/OptionsPanel.h"
#include "editing/PaintTools.h"
#include "tools/BucketTool.h"
#include "tools/QuickMaskCommands.h"
#include "editing/SelectionCommands.h"
#include "tools/SelectionToolMenus.h"
#include "tools/SelectionTools.h"
#include "editing/TabletPressure.h"
#include "editing/Tool.h"
#include "tools/ToolReadouts.h"
#include "editing/ToolServices.h"
#include "tools/ToolsPalette.h"
#include "tools/ToolsPaletteSetup.h"
#include "tools/TypeTool.h"
#include "tools/WandTool.h"
#include "tools/ZoomCommands.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/RasterView.h"
#include "imageviews/SamplingDialogs.h"
#include "operations/PreviewFilterDialog.h"
#include "imageviews/ViewServices.h"
#include "imageviews/palettes/ScratchPanel.h"

namespace {

// Tells the selected tool that an event begins and ends, and takes the tool
// for the keys held (without a selected tool the kept one stays).
class ToolEventScope {
 public:
  explicit ToolEventScope(bool keysNow) : tool_(SelectedTool()) {
    if (tool_ == nullptr) return;
    tool_->BeforeEvent();
    ModifierState keys;
    if (keysNow)
      ReadModifierKeysNow(keys, nullptr);
    else
      ReadModifierKeys(keys);
    SetKeyedTool(tool_->ToolForKey(keys));
  }
  ~ToolEventScope() {
    if (tool_ != nullptr) tool_->AfterEvent();
  }
  ToolEventScope(const ToolEventScope&) = delete;
  ToolEventScope& operator=(const ToolEventScope&) = delete;

 private:
  TTool* tool_;
};

// The dialogs name tools by number: each tool they are given, from 1 in the
// order first given; 0 is none.
std::vector<TTool*>& NumberedTools() {
  static std::vector<TTool*> tools;
  return tools;
}

int32_t ToolNumber(TTool* tool) {
  if (tool == nullptr) return 0;
  std::vector<TTool*>& tools = NumberedTools();
  const auto at = std::find(tools.begin(), tools.end(), tool);
  if (at != tools.end()) return int32_t(at - tools.begin()) + 1;
  tools.push_back(tool);
  return int32_t(tools.size());
}

TTool* ToolOfNumber(int32_t number) {
  const std::vector<TTool*>& tools = NumberedTools();
  return number >= 1 && size_t(number) <= tools.size() ? tools[size_t(number) - 1] : nullptr;
}

// The status bar's help names tools by their place in the tools palette;
// the pointer, the move tool and the sharpen tool, which have no button,
// come after the buttons.
int32_t StatusHelpToolNumber(TTool* tool) {
  if (tool == nullptr) return -1;
  const ToolShortcuts& t = GetToolShortcuts();
  const TTool* const order[] = {t.marquee,  t.lasso,  t.wand,   t.layerMove,  t.hand,   t.zoom,    t.eyedropper,
                                t.crop,     t.bucket, t.gradient, t.line,     t.eraser, t.pencil,  t.paintbrush,
                                t.smudge,   t.type,   t.pointer,  t.move,     t.sharpen};
  for (size_t i = 0; i < std::size(order); ++i)
    if (order[i] == tool) return int32_t(i);
  return -1;
}

void ChooseEffectiveTool(TRasterView* view, LongPoint point) {
  TTool* keyed = KeyedTool();
  SetEffectiveTool(keyed != nullptr ? keyed->ToolForView(view, point) : nullptr);
}

}  // namespace

int32_t DialogToolNumber(TTool* tool) { return ToolNumber(tool); }

void InstallTools() {
  InstallPressureSuite();
  InstallMouseSampling();
  InstallSelectionCommands();
  InstallSelectionTools();
  InstallQuickMaskCommands();
  InstallZoomCommands();
  // The pen's end in use is part of every modifier snapshot.
  SetModifierStateRoutine([](bool) { return uint32_t(prss::PointerType::Call()); });
  RegisterToolReadouts();
  // The tool objects live for the whole run; each is also the preference
  // unit of its settings, so they exist before the preferences are read.
  InstallToolsUnit();
  ToolShortcuts& shortcuts = GetToolShortcuts();
  shortcuts.pointer = GetPointerTool();
  shortcuts.bucket = GetBucketTool();
  shortcuts.type = GetTypeTool();
  GetHandTool();
  GetZoomTool();
  GetZoomInTool();
  GetZoomOutTool();
  GetEyedropperTool();
  InstallColorSampling();
  for (int16_t target = 0; target < 3; ++target) GetPointTool(target);
  GetMoveTool();
  GetToolShortcuts().layerMove = GetLayerMoveTool();
  InstallArrowKeyNudge();
  InstallWandTool();
  InstallSelectionToolMenus();
  InstallToolViews();
  InstallToolsPaletteHooks();
  GetEditorViewHooks().toolShortcutKey = HandleToolShortcutKey;
  ImageViewServices& views = GetImageViewServices();
  views.endActivePaintStroke = EndActivePaintStroke;
  views.updateMaskModeForActiveView = UpdateMaskModeForActiveView;
  views.refreshToolTarget = NotifyToolOptionsTarget;
  views.isLockedScratchView = [](TView* view) {
    return view != nullptr && view == GetScratchView() && IsScratchPaletteLocked();
  };

  // The image views hand presses and cursor tracking to the tools: before
  // each, the selected tool names the tool for the keys held, and that tool
  // the one for the view under the pointer.
  ImageViewHooks& hooks = GetImageViewHooks();
  hooks.mouseDown = [](TRasterView* view, LongPoint point, void* event, int32_t) {
    ToolEventScope scope(true);
    ChooseEffectiveTool(view, point);
    if (TTool* tool = EffectiveTool()) tool->DispatchMouseDown(view, static_cast<const EventRecord*>(event), nullptr);
  };
  hooks.adjustCursor = [](TRasterView* view, LongPoint point) {
    ToolEventScope scope(false);
    ChooseEffectiveTool(view, point);
    RefreshToolCursor();
  };
  // The status bar shows the help of the selected tool.
  GetStatusSources().currentToolNumber = [] { return StatusHelpToolNumber(SelectedTool()); };
  // Windows and dialogs ask whether the tool for the keys held takes the
  // clicks for itself (then a window is not activated by a click).
  DialogServiceHooks& dialogHooks = GetDialogServiceHooks();
  dialogHooks.hasCurrentTool = [] { return SelectedTool() != nullptr; };
  dialogHooks.toolCapturesClicks = [](uint8_t) {
    TTool* tool = SelectedTool();
    if (tool == nullptr) return false;
    ModifierState keys;
    ReadModifierKeys(keys);
    TTool* keyed = tool->ToolForKey(keys);
    return keyed != nullptr && keyed->CapturesChildClicks();
  };
  // A sampling dialog makes the eyedropper the tool while it is up and
  // gives back the tool it found when it closes.
  TGDialogServices& dialogs = GetTGDialogServices();
  dialogs.currentTool = [] { return ToolNumber(SelectedTool()); };
  dialogs.eyedropperTool = [] { return ToolNumber(GetEyedropperTool()); };
  dialogs.selectTool = [](int32_t number) { SelectTool(ToolOfNumber(number)); };
  // While a modal dialog is up, the tool for the keys held takes the cursor
  // and the clicks over image windows when it works over them all (the hand
  // and zoom during a preview), or over the image a sampling dialog samples.
  GetEditorViewHooks().toolTakesClick = [](TWindow* window) {
    if (!IsImageWindow(window)) return false;
    ToolEventScope scope(true);
    TTool* keyed = KeyedTool();
    return keyed != nullptr && (keyed->WorksDuringPreview() || (keyed->WorksInDialog() && window == SamplingTarget()));
  };
  // The Info palette: the selected tool shows the point under the pointer,
  // trackers keep it current.
  GetImageWindowInfoHooks().selectedToolUpdate = [](TRasterView* view, LongPoint imagePoint) {
    TTool* tool = SelectedTool();
    if (tool == nullptr) return false;
    tool->UpdateInfoAt(view, imagePoint);
    return true;
  };
  ToolServices& services = GetToolServices();
  // The tools palette's mask-mode buttons.
  services.postEnterQuickMask = PostEnterQuickMask;
  services.postExitQuickMask = PostExitQuickMask;
  services.updateInfoFromPoint = [](TView* view, LongPoint point, TTool*) {
    UpdateInfoFromPoint(view, point, true, true, true);
  };
  services.updateInfoAtMouse = [](TImageWindow* window, uint8_t infoFlag) {
    if (window != nullptr) window->UpdateInfoAtMouse(infoFlag != 0);
  };
  services.infoPanelIsShown = InfoPanelIsShown;
  // Over the locked scratch image the tools pick colours; a drag from the
  // scratch image stays inside its own view while over it.
  services.isLockedScratchView = [](const TView* view) {
    return view != nullptr && view == GetScratchView() && IsScratchPaletteLocked();
  };
  services.scratchViewHitTest = [](const TView* view, ShortPoint screen) {
    return view != nullptr && view == GetScratchView() && ScratchViewHitTest(screen);
  };
  services.updateInfoWhileMarquee = [](TRasterView* view, LongPoint point, LongPoint anchor, LongPoint size) {
    UpdateInfoWhileMarquee(view, point, anchor, size, false);
  };
  services.showToolOptions = ShowToolOptions;
  // The preview dialogs select the hand, which works on their preview.
  GetPreviewDialogServices().handTool = [] { return DialogToolNumber(GetHandTool()); };
  // The Levels dialog's eyedroppers.
  services.eyedropperTool = []() -> TTool* { return GetEyedropperTool(); };
  services.pointTool = [](int16_t target) -> TTool* { return GetPointTool(target); };

  // The options shown follow the active image view and its channels; the
  // mask-mode buttons the active document's quick mask.
  for (auto* hook : {&hooks.activeViewChanged, &hooks.channelsChanged})
    *hook = [previous = *hook](TRasterView* view) {
      if (previous) previous(view);
      NotifyToolOptionsTarget();
      UpdateMaskModeForActiveView();
    };
}
