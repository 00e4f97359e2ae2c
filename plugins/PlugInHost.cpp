#include "plugins/PlugInHost.h"

#include "plugins/calls/PlugInRun.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/resources/PseudoResourceLink.h"

void InstallPlugInHost() {
  ThePlugInListUnit();
  ThePlugInSuitesUnit();
  InstallPseudoResourceLink();
  InstallPlugInRunTitles();
}
