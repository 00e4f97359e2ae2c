#include "plugins/PlugInHost.h"

#include "plugins/calls/PlugInRun.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/extensions/ExtensionModule.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/resources/PseudoResourceLink.h"

void InstallPlugInHost() {
  InstallExtensionKind();
  ThePlugInListUnit();
  ThePlugInSuitesUnit();
  TheExtensionsUnit();
  InstallPseudoResourceLink();
  InstallPlugInRunTitles();
}
