#include "tools/ToolsStartup.h"

#include "shell/ModifierKeys.h"
#include "tools/PaintTools.h"
#include "tools/TabletPressure.h"
#include "tools/Tool.h"
#include "tools/ToolReadouts.h"

void InstallTools() {
  InstallPressureSuite();
  // The pen's end in use is part of every modifier snapshot.
  SetModifierStateRoutine([](bool) { return uint32_t(prss::PointerType::Call()); });
  RegisterToolReadouts();
  ToolShortcuts& shortcuts = GetToolShortcuts();
  static TPointerTool pointer;
  shortcuts.pointer = &pointer;
  shortcuts.bucket = GetBucketTool();
}
