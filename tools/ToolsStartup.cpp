#include "tools/ToolsStartup.h"

#include "imagedata/document/DocumentViews.h"
#include "shell/EditorApplication.h"
#include "shell/ModifierKeys.h"
#include "tools/PaintTools.h"
#include "tools/SelectionCommands.h"
#include "tools/TabletPressure.h"
#include "tools/ToolServices.h"
#include "tools/Tool.h"
#include "tools/ToolReadouts.h"
#include "views/RasterView.h"
#include "views/ViewServices.h"

void InstallTools() {
  InstallPressureSuite();
  InstallSelectionCommands();
  // The pen's end in use is part of every modifier snapshot.
  SetModifierStateRoutine([](bool) { return uint32_t(prss::PointerType::Call()); });
  RegisterToolReadouts();
  ToolShortcuts& shortcuts = GetToolShortcuts();
  static TPointerTool pointer;
  shortcuts.pointer = &pointer;
  shortcuts.bucket = GetBucketTool();
  GetEditorViewHooks().toolShortcutKey = HandleToolShortcutKey;
  GetImageViewServices().endActivePaintStroke = EndActivePaintStroke;

  // The image views hand presses and cursor tracking to the tools.
  ImageViewHooks& hooks = GetImageViewHooks();
  hooks.mouseDown = [](TRasterView* view, LongPoint, void* event, int32_t) {
    if (TTool* tool = EffectiveTool()) tool->DispatchMouseDown(view, static_cast<const EventRecord*>(event), nullptr);
  };
  hooks.adjustCursor = [](TRasterView* view, LongPoint point) {
    TTool* keyed = KeyedTool();
    SetEffectiveTool(keyed != nullptr ? keyed->ToolForView(view, point) : nullptr);
    RefreshToolCursor();
  };
}
