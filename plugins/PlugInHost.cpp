#include "plugins/PlugInHost.h"

#include "framework/dialogs/TGDialog.h"
#include "plugins/FilterMenu.h"
#include "plugins/acquire/AcquirePlugIn.h"
#include "plugins/calls/PlugInRun.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/export/ExportPlugIn.h"
#include "plugins/extensions/ExtensionModule.h"
#include "plugins/filters/PlugInFilter.h"
#include "plugins/format/FormatPlugInFormat.h"
#include "plugins/host/ModuleSettingsDialog.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/resources/PseudoResourceLink.h"
#include "toolbox/ContextHelp.h"

namespace {

// Dialogs, modal tools and context help change what the plug-in menus may
// offer: their enabling is worked out again at the next menu set-up, and
// while a dialog runs they are greyed.
void InstallFilterMenuReactions() {
  TGDialogServices& dialogs = GetTGDialogServices();
  dialogs.invalidateFilterMenus = [] { InvalidateFilterMenus(false); };
  dialogs.disablePlugInFilterMenus = [](bool disabled) { InvalidateFilterMenus(disabled); };
  TheContextHelpServices().dropFilterMenuState = [] { InvalidateFilterMenus(false); };
}

}  // namespace

void InstallPlugInHost() {
  InstallExtensionKind();
  InstallFilterKind();
  InstallFormatKind();
  InstallExportKind();
  ThePlugInListUnit();
  InstallAcquireKinds();
  ThePlugInSuitesUnit();
  TheExtensionsUnit();
  TheExportUnit();
  InstallPseudoResourceLink();
  InstallPlugInRunTitles();
  InstallFilterMenuReactions();
  InstallSettingsDialog();
}
